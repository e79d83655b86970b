// The waiting screens and the notices drawn over the menus, in the game's
// own text.
#include <string>

#include "font.h"
#include "session/net.h"
#include "session/net_session.h"

namespace net {

std::string notice;  // why the last match ended, shown on the menus

// Over a frame held up for the other player's input.
void drawWaiting(App* app) {
    if (!app || !app->screen) return;
    SDL_Rect box{312, 350, 400, 60};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 330, 362, "waiting for the other player", white, 28);
    SDL_Flip(app->screen);
}

// The host's window until someone joins.
void drawWaitingForJoiner(App* app) {
    if (!app || !app->screen) return;
    SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 300, 330, "waiting for the other player to join", white, 28);
    const std::string where = "on UDP port " + std::to_string(s.port) + "; Escape gives up";
    text_write_raw(app->screen, 360, 380, where.c_str(), white, 20);
    SDL_Flip(app->screen);
}

}  // namespace net

using namespace net;

void netDrawNotice(App* app) {
    if (notice.empty() || !app->screen) return;
    if (inPlay(app)) {
        notice.clear();  // a new game has started
        return;
    }
    SDL_Rect box{0, 728, 1024, 40};
    SDL_FillRect(app->screen, &box, SDL_MapRGB(app->screen->format, 0, 0, 0));
    text_write_raw(app->screen, 12, 736, notice.c_str(), white, 20);
}
