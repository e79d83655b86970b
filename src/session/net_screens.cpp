// The waiting screens and the notices drawn over the menus, in the game's
// own text, white on black.
#include <string>
#include <vector>

#include "font.h"
#include "platform/desktop.h"
#include "session/net.h"
#include "session/net_session.h"

namespace net {

std::string notice;  // why the last match ended, shown on the menus

namespace {

constexpr int kRedrawMs = 250;  // a waiting screen is drawn again this often: the window may have been covered

std::string roundTripText(double ms) { return "round trip " + std::to_string(static_cast<int>(ms + 0.5)) + " ms"; }

// A whole black screen with a line of news and a smaller one below it.
void drawScreen(App* app, const std::string& news, const std::string& below) {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 300, 330, news.c_str(), white, 28);
    text_write_raw(app->screen, 360, 380, below.c_str(), white, 20);
    SDL_Flip(app->screen);
}

}  // namespace

bool WaitScreen::turn() {
    if (gaveUp) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
        if (event.type == SDL_QUIT || escape) {
            gaveUp = true;
            return false;
        }
        if (event.type == SDL_KEYDOWN && isScreenToggleKey(event.key.keysym.sym)) {
            toggleScreenMode(app);
            lastDrawn = Clock::now() - std::chrono::seconds(1);
        }
    }
    if (draw && msSince(lastDrawn) > kRedrawMs) {
        draw(app);
        lastDrawn = Clock::now();
    }
    return true;
}

// Over a frame held up for the other player's input.
void drawWaiting(App* app) {
    if (!app || !app->screen) return;
    SDL_Rect box{312, 350, 400, 90};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 330, 362, "waiting for the other player", white, 28);
    const double trip = roundTripQuantile(m.peer.trips, 0.5);
    if (trip > 0) text_write_raw(app->screen, 330, 402, roundTripText(trip).c_str(), white, 20);
    SDL_Flip(app->screen);
}

// The host's window until someone joins.
void drawWaitingForJoiner(App* app) {
    drawScreen(app, "waiting for the other player to join",
               "on UDP port " + std::to_string(side.port) + "; Escape gives up");
}

// The joiner's window until the match is agreed. Three dots: the game's text
// is Latin-1, which has no ellipsis.
void drawConnecting(App* app) { drawScreen(app, "connecting to " + side.joinName + "...", "Escape gives up"); }

}  // namespace net

using namespace net;

std::vector<std::string> netMenuNotices(const App* app) {
    std::vector<std::string> lines;
    if (!side.networked || inPlay(app)) return lines;
    if (!notice.empty()) lines.push_back(notice);
    // The joiner's menu keys do nothing in a match: say whose turn it is.
    if (m.active && !side.isHost && inMenus(app)) {
        const double trip = roundTripQuantile(m.peer.trips, 0.5);
        lines.push_back(trip > 0 ? "the host chooses; " + roundTripText(trip) : "the host chooses");
    }
    // Between matches a host takes the next player at its main menu.
    if (!m.active && side.isHost && side.host && app->mode == kModeMainMenu)
        lines.push_back("waiting for a player to join on UDP port " + std::to_string(side.port));
    return lines;
}

void netDrawNotice(App* app) {
    if (!app->screen) return;
    if (inPlay(app)) notice.clear();  // a new game has started
    const std::vector<std::string> lines = netMenuNotices(app);
    if (lines.empty()) return;
    // At the bottom of the screen, one line above the other, over the
    // menu's footer line (which starts at 720) so no sliver of it shows.
    constexpr int kLine = 28;
    const int extra = kLine * static_cast<int>(lines.size() - 1);
    SDL_Rect box{0, static_cast<Sint16>(720 - extra), 1024, static_cast<Uint16>(48 + extra)};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    for (size_t i = 0; i < lines.size(); ++i)
        text_write_raw(app->screen, 12, 736 - extra + kLine * static_cast<int>(i), lines[i].c_str(), white, 20);
}
