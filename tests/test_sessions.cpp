// What surrounds network matches, without a second game: a game put back as
// a fresh start (a host's next match, a replay of it), and the two sides'
// screens before and between matches. Two real games play in tests/net.sh.
#include <enet/enet.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config.h"
#include "gameplay.h"
#include "session/digest.h"
#include "session/fresh_start.h"
#include "session/net.h"
#include "session/net_protocol.h"
#include "support.h"

namespace {

// A few seconds whose outcome hangs on hidden history: a new game, both
// players walking and whipping while the first wave comes out and plans its
// paths. The wide digest every 30 frames, then the next random number.
std::vector<uint64_t> playFromFreshStart(App* app) {
    clockPin(0);
    freshStart(app, 2024);
    std::vector<uint64_t> seen{stateDigest(app)};
    pushKeyEvent(SDLK_RETURN, true);
    pushKeyEvent(SDLK_RETURN, false);
    for (int f = 1; f <= 300; ++f) {
        holdKey(keybind[4], f % 80 < 40);  // player 1 right, now and then
        holdKey(keybind[9], f % 60 < 30);  // player 2 left
        for (int attack : {keybind[5], keybind[11]}) {
            if (f % 20 == 0 || f % 20 == 10) {
                holdKey(attack, f % 20 == 0);
                pushKeyEvent(attack, f % 20 == 0);
            }
        }
        runFrames(app, 1);
        if (f % 30 == 0) seen.push_back(stateDigest(app));
    }
    seen.push_back(static_cast<uint64_t>(gameRand(app)));
    releaseAllKeys();
    return seen;
}

// Another history: wave 3 at full strength, the players charging specials
// and whipping, blood everywhere, then the paused menu.
void playSomethingElse(App* app) {
    freshGame(app, 555555, 99);
    setWave(app, 2);
    for (int f = 1; f <= 240; ++f) {
        holdKey(keybind[1], f % 50 < 25);
        holdKey(keybind[3], f % 70 < 35);
        holdKey(keybind[8], true);
        holdKey(keybind[5], f % 120 < 110);
        if (f % 120 == 110) pushKeyEvent(keybind[5], false);
        runFrames(app, 1);
    }
    pushKeyEvent(SDLK_ESCAPE, true);
    runFrames(app, 1);
    releaseAllKeys();
}

int activeZombies(const App* app) {
    int n = 0;
    for (const Enemy& e : app->enemies) n += e.active;
    return n;
}

// A UDP port on this machine that is taken but never answers.
class SilentPort {
public:
    SilentPort() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    uint16_t port() const { return port_; }

private:
    int fd_;
    uint16_t port_ = 0;
};

}  // namespace

TEST(FreshStart, APlayedGamePutBackPlaysOnExactlyAsAFreshOne) {
    App* app = testApp();
    const std::vector<uint64_t> first = playFromFreshStart(app);
    ASSERT_GT(activeZombies(app), 0);  // the paths were planned
    playSomethingElse(app);
    ASSERT_GE(activeZombies(app), 100);
    const std::vector<uint64_t> second = playFromFreshStart(app);
    EXPECT_EQ(first, second);
    // And the record is what start-up leaves: the main menu, "new game".
    clockPin(0);
    freshStart(app, 1);
    EXPECT_EQ(app->mode, kModeMainMenu);
    EXPECT_EQ(app->menuSelection, 1);
    EXPECT_EQ(activeZombies(app), 0);
    // The pictures stay, and each body is drawn with its own sheet.
    EXPECT_EQ(app->player1.body.sprite, &app->player1.sprite);
    EXPECT_EQ(app->player2.special.sprite, &app->player2.specialSprite);
    EXPECT_EQ(app->head.body.sprite, &app->head.sprite);
    EXPECT_NE(app->enemySprite.sheet, nullptr);
    EXPECT_NE(app->mapImage, nullptr);
}

TEST(NetSession, EscapeOnTheConnectingScreenGivesUp) {
    SilentPort nobody;
    App* app = testApp();
    const int mode = app->mode;
    Options joining;
    joining.join = true;
    joining.joinHost = "127.0.0.1";
    joining.port = nobody.port();
    ASSERT_TRUE(netStart(joining));
    pushKeyEvent(SDLK_ESCAPE, true);
    netAfterStartUp(app);  // would wait 5 s for an answer without the Escape
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_FALSE(netActive());
    EXPECT_EQ(netExitStatus(), 0);  // giving up is no failure
    netFinish();
    app->mode = mode;
}

TEST(NetSession, AHostBetweenMatchesSaysItWaitsOnlyWhereItTakesAPlayer) {
    App* app = testApp();
    const int mode = app->mode;
    Options hosting;
    hosting.host = true;
    hosting.noUpnp = true;  // nothing leaves this machine
    hosting.port = 0;
    ASSERT_TRUE(netStart(hosting));
    app->mode = kModeMainMenu;
    const std::vector<std::string> atMenu = netMenuNotices(app);
    ASSERT_EQ(atMenu.size(), 1u);
    EXPECT_EQ(atMenu[0].rfind("waiting for a player to join on UDP port ", 0), 0u) << atMenu[0];
    // In a game of its own (paused or played) a joiner would be turned away.
    for (int elsewhere : {kModePausedMenu, kModePlaying}) {
        app->mode = elsewhere;
        EXPECT_TRUE(netMenuNotices(app).empty()) << "mode " << elsewhere;
    }
    netFinish();
    app->mode = kModeMainMenu;
    EXPECT_TRUE(netMenuNotices(app).empty());  // no longer hosting
    app->mode = mode;
}

TEST(NetSession, AHostInAGameOfItsOwnTurnsAJoinerAwaySayingWhy) {
    App* app = testApp();
    const int mode = app->mode;
    Options hosting;
    hosting.host = true;
    hosting.noUpnp = true;  // nothing leaves this machine
    hosting.port = 0;
    ASSERT_TRUE(netStart(hosting));
    const std::vector<std::string> atMenu = netMenuNotices(app);
    ASSERT_EQ(atMenu.size(), 1u);
    const uint16_t port = static_cast<uint16_t>(std::stoi(atMenu[0].substr(atMenu[0].rfind(' ') + 1)));
    app->mode = kModePlaying;
    // A bare ENet client stands for the joiner; both sides take turns on loopback.
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(client, nullptr);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    enet_host_connect(client, &address, 2, 0);
    std::string said;
    for (int turn = 0; turn < 200 && said.empty(); ++turn) {
        ENetEvent e;
        while (enet_host_service(client, &e, 5) > 0) {
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            NetPacket p;
            std::string error;
            if (decodeNetPacket(e.packet->data, e.packet->dataLength, true, &p, &error) && p.type == NetType::Bye)
                said = p.text;
            enet_packet_destroy(e.packet);
        }
        netBeginFrame(app);
    }
    EXPECT_EQ(said, "the host is playing a game of its own; join again once it is back at its main menu");
    EXPECT_FALSE(netActive());
    EXPECT_EQ(app->mode, kModePlaying);  // its game goes on
    enet_host_destroy(client);
    netFinish();
    app->mode = mode;
}
