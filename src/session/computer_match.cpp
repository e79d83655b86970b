/*
 * Drives a whole game through the ordinary frame loop: a Return press is queued for the menu, then
 * each turn runs one frame and moves the clock on by one frame's time, until the game is decided,
 * play is left or the frame limit is reached. The outcome is read from the game record after the
 * loop, so it shows the state the last frame left.
 */
#include "session/computer_match.h"

#include <cstdio>

#include "session/digest.h"
#include "session/replay.h"
#include "vexhollow.h"

namespace {

bool isDecided(const App* app) { return app->winner != nullptr || app->head.body.life <= 0; }

void queueKeyPress(int sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = e.type;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    queueFrontEvent(e);
}

}  // namespace

MatchOutcome playComputerMatch(App* app, uint32_t maxFrames) {
    MatchOutcome out;
    // "new game", as a person would choose it from the main menu.
    app->menuSelection = 1;
    queueKeyPress(SDLK_RETURN);
    bool wasDown[2] = {false, false};
    bool started = false;
    while (out.frames < maxFrames) {
        runFrameUnseen(app);
        clockAdvance(kFrameMs);
        ++out.frames;
        // Menu frames before play count towards maxFrames too, so the loop ends even if play never
        // begins.
        if (!inPlay(app)) {
            if (started) break;  // left play (a pause, a quit): the match is over
            continue;
        }
        started = true;
        if (isDecided(app)) break;
        const Player* players[2] = {&app->player1, &app->player2};
        for (int i = 0; i < 2; ++i) {
            const bool down = players[i]->body.state == kStateDown;
            // Only the step into the down state counts: a player down for 40 frames in a row adds
            // one.
            if (down && !wasDown[i]) ++out.downs[i];
            wasDown[i] = down;
        }
    }
    out.digest = gameDigest(app);
    out.winner = app->winner == &app->player1 ? 1 : app->winner == &app->player2 ? 2 : 0;
    out.idolAlive = app->head.body.life > 0;
    out.kills[0] = app->player1.body.kills;
    out.kills[1] = app->player2.body.kills;
    return out;
}

std::string describeMatch(const MatchOutcome& o) {
    char line[200];
    snprintf(line, sizeof line, "frames %u digest %016llx winner %d idol %s kills %d %d downs %d %d", o.frames,
             static_cast<unsigned long long>(o.digest), o.winner, o.idolAlive ? "alive" : "destroyed", o.kills[0],
             o.kills[1], o.downs[0], o.downs[1]);
    return line;
}
