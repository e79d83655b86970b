// The waiting screens and the notices drawn over the menus, in the game's
// own text, white on black.
#include <string>
#include <vector>

#include "config.h"
#include "font.h"
#include "platform/desktop.h"
#include "session/net.h"
#include "session/net_session.h"
#include "session/net_upnp.h"

namespace net {

std::string notice;  // why the last match ended, shown on the menus

namespace {

constexpr int kRedrawMs = 250;  // a waiting screen is drawn again this often: the window may have been covered

std::string roundTripText(double ms) { return "round trip " + std::to_string(static_cast<int>(ms + 0.5)) + " ms"; }

// A whole black screen with a line of news and a smaller one or two below it.
void drawScreen(App* app, const std::string& news, const std::string& below, const std::string& more = "") {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 300, 330, news.c_str(), white, 28);
    text_write_raw(app->screen, 360, 380, below.c_str(), white, 20);
    if (!more.empty()) text_write_raw(app->screen, 60, 440, more.c_str(), white, 20);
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
               "on UDP port " + std::to_string(side.port) + "; Escape gives up", upnpNotice());
}

// The joiner's window until the match is agreed. Three dots: the game's text
// is Latin-1, which has no ellipsis.
void drawConnecting(App* app) { drawScreen(app, "connecting to " + side.joinName + "...", "Escape gives up"); }

void drawSearching(App* app) {
    drawScreen(app, "searching the local network for a host...",
               "at most " + std::to_string(static_cast<int>(kSearchMs / 1000)) + " seconds; Escape gives up");
}

// The reason in large type, what to check below it, and how to close.
void drawJoinFailure(App* app, int secondsLeft) {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 60, 240, "cannot join the match", white, 28);
    int y = 300;
    for (size_t i = 0; i < side.joinFailure.size(); ++i, y += 30)
        text_write_raw(app->screen, 60, y + (i > 0 ? 20 : 0), side.joinFailure[i].c_str(), white, 20);
    const std::string closing = "any key closes the game (it closes by itself in " +
                                std::to_string(secondsLeft > 0 ? secondsLeft : 0) + " s)";
    text_write_raw(app->screen, 60, y + 60, closing.c_str(), white, 20);
    SDL_Flip(app->screen);
}

// The hosts a search found, one a line, the chosen one marked.
void drawHostChoice(App* app, const std::vector<FoundHost>& hosts, int selected) {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 60, 140, "hosts waiting on the local network", white, 28);
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string line = (static_cast<int>(i) == selected ? "> " : "   ") + describeFoundHost(hosts[i]);
        text_write_raw(app->screen, 60, 200 + 30 * static_cast<int>(i), line.c_str(), white, 20);
    }
    text_write_raw(app->screen, 60, 700, "up and down choose, Return joins, Escape gives up", white, 20);
    SDL_Flip(app->screen);
}

// The main menu's keys: either player's up and down and the cursor keys
// move, either player's attack, Return and Space choose.
int moveHostChoice(int selected, int n, int key, bool* chosen, bool* gaveUp) {
    *chosen = *gaveUp = false;
    if (n <= 0) return 0;
    if (key == SDLK_ESCAPE) *gaveUp = true;
    else if (key == keybind[1] || key == keybind[7] || key == SDLK_UP) selected = (selected + n - 1) % n;
    else if (key == keybind[2] || key == keybind[8] || key == SDLK_DOWN) selected = (selected + 1) % n;
    else if (key == keybind[5] || key == keybind[11] || key == SDLK_RETURN || key == SDLK_SPACE) *chosen = true;
    return selected;
}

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
    if (!m.active && side.isHost && side.host && app->mode == kModeMainMenu) {
        lines.push_back("waiting for a player to join on UDP port " + std::to_string(side.port));
        const std::string router = upnpNotice();
        if (!router.empty()) lines.push_back(router);
    }
    return lines;
}

std::vector<std::string> netJoinFailureLines() { return side.joinFailure; }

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
