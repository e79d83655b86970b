// Inside network play: the records the units of net share, and what each of
// them offers the others. The game sees only net.h.
//
//   net_transport  ENet: sending, receiving, letting go, finding the host
//   net_handshake  listening, joining, agreeing on a match
//   net_match      the game's side of a match: this machine's input, the
//                  frames run, the waiting, the start and end of a match
//   net_peer       the match itself (guessing, correcting, confirming, the
//                  digests), knowing nothing of ENet or the window
//   net_screens    the waiting screens and the notices over the menus
#pragma once

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "app.h"
#include "config.h"
#include "platform/gamepad.h"
#include "session/net.h"
#include "session/net_find.h"
#include "session/net_line.h"
#include "session/net_peer.h"
#include "session/net_protocol.h"
#include "session/replay_format.h"

namespace net {

using Clock = std::chrono::steady_clock;

constexpr int kWaitShownMs = 500;         // a frame waits this long before saying so
constexpr int kSilenceMs = 5000;          // the other player is gone after this long unheard
constexpr int kPings = 5;
constexpr int kLingerMs = 3000;          // the longest a leaving side waits for its last input to arrive
// The host's ENet slots: the other player's, and one more, so that a third
// player who tries meanwhile hears why not.
constexpr size_t kHostSlots = 2;
constexpr const char* kBusy = "the host is in a match with another player";
constexpr const char* kInOwnGame = "the host is playing a game of its own; join again once it is back at its main menu";
// ENet channels: the match's order of business, and the inputs.
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kInputChannel = 1;
constexpr size_t kChannels = 2;

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// ENet as the match's line: the reliable channel for the order of business,
// the unreliable one for the inputs.
class EnetLine : public NetLine {
public:
    void send(const std::string& bytes, bool reliable) override;
    bool receive(std::string* bytes, double* arrivedMs) override;
    // Takes in what ENet has, waiting up to timeoutMs for the first of it.
    // False when the network failed.
    bool pump(Uint32 timeoutMs);
    bool closed = false;  // the other side's connection went
    Clock::time_point origin;  // arrival times count from here
    void clear(Clock::time_point from) {
        arrived.clear();
        next = 0;
        closed = false;
        origin = from;
    }

private:
    struct Arrival {
        std::string bytes;
        double atMs = 0;
    };
    std::vector<Arrival> arrived;
    size_t next = 0;
};

// This side, for the whole run: a host listens from start-up until it quits
// and may play one match after another; a joiner plays one.
struct Side {
    bool networked = false;    // --host or --join was given
    bool isHost = false;
    ENetHost* host = nullptr;  // the host's listening socket, or the joiner's
    ENetPeer* peer = nullptr;  // the other player, while there is one
    uint16_t port = 0;         // where the host listens
    std::string joinName;      // where the joiner joins, as HOST:PORT
    ENetAddress joinAddress{};
    std::array<int, kKeyCount> localKeys{};  // this machine's keys.ini
    std::string recordPath;    // --record, if given
    int matches = 0;           // begun so far
    int exitStatus = 0;        // 1 when joining failed once the window was up
    bool leaving = false;      // this player closed the window: the game ends too
    // The pads as this machine has them, for playing alone between matches.
    int localPadCount = 0;
    std::array<int, kMaxPads> localStartButtons{};
    App* app = nullptr;
    NetStats stats;
    // Finding each other on the local network: the host answers searches
    // while it waits at its menu; a joiner without an address searches.
    FindResponder responder;
    bool searching = false;
    // Why joining failed, and what the player could check: the screen's lines.
    std::vector<std::string> joinFailure;
    // The host's request to the router (net_upnp), and the frames (or
    // waiting screen turns) that ran while it was out, to show none waited.
    bool askedRouter = false;
    bool routerAnswered = false;
    Clock::time_point lastTurn;
    double longestTurnMs = 0;
    int turnsMeanwhile = 0;
};

// Why a joiner could not get in, each with its own advice.
enum class JoinTrouble { NoAnswer, NoHostFound, Busy, HostInOwnGame, Version, Lost, Network };
// The lines the joiner's screen shows for a trouble: the reason, then what to check.
std::vector<std::string> joinTroubleLines(JoinTrouble trouble, const std::string& why, uint16_t port);
// The trouble a host's refusal names.
JoinTrouble refusalTrouble(const std::string& text);
// Test aids: how long the joiner's failure screen stays up at most (ms), and
// where searches go and a host answers them (empty, 0: the local network and kFindPort).
extern int failureHoldMs;
extern std::vector<sockaddr_in> searchTargets;
extern uint32_t findAddress;
extern uint16_t findPort;

// One match, from the handshake to its end; the next starts afresh.
struct Match {
    bool active = false;       // under way
    uint32_t seed = 0;
    int delay = kNetMinDelay;
    uint32_t clockStart = 0;   // frame n's clock reads clockStart + 33 ms x n
    std::array<int, kKeyCount> sessionKeys{};
    bool haveSessionKeys = false;
    NetPeer peer;
    EnetLine line;
    Clock::time_point start;   // the peer's time is ms since then
    // The host's first frame waits for its welcome to cross, so the two
    // sides start level: half the round trip measured at the start.
    double startHoldMs = 0;
    std::string myRecording;
    std::string theirRecording;
    bool scratchRecording = false;  // recorded only in case of a desync
    bool keepRecording = false;
};
extern Side side;
extern Match m;
extern std::string notice;  // why the last match ended, shown on the menus

// A screen shown while this side waits for the network (net_screens): the
// window stays alive (drawn again now and then, F11 switches it) and Escape
// or closing the window gives up.
struct WaitScreen {
    App* app = nullptr;
    void (*draw)(App*) = nullptr;
    Clock::time_point lastDrawn = Clock::now() - std::chrono::seconds(1);
    bool gaveUp = false;
    // Handles this machine's events and draws when due; false once the
    // player gave up.
    bool turn();
};

// ---- net_transport ----

// Sends a packet on the reliable channel.
void send(const NetPacket& p);
// Says no to a player who connected, with the reason, and lets them go
// politely so the goodbye reaches them.
void turnAway(ENetPeer* peer, const std::string& why);
// Lets the other player go (politely: what is queued, a goodbye included,
// goes out first, for up to a second). A host keeps listening.
void dropPeer(bool politely);
// Closes ENet altogether; the wire figures are kept for netStats.
void closeTransport(bool politely);
void tuneConnection();
// Waits for one packet from the peer for up to kSilenceMs; false on silence,
// a disconnection, garbage or, with a screen, this player giving up (*why
// says which).
bool receiveOne(NetPacket* p, std::string* why, WaitScreen* screen = nullptr);
bool resolveIPv4(const std::string& name, ENetAddress* address, std::string* why);

// ---- net_handshake ----

// The host, between matches: takes a player who connects while the game is
// at its main menu and begins the match; anyone else is turned away.
void lookForPlayer(App* app);
// The host answers searches while it waits for a player at its main menu
// (and reads and drops them otherwise).
void answerFinders(App* app);
// The host passes on what the router said (net_upnp), once a frame.
void reportRouter();

// ---- net_match ----

std::string overBecause(const std::string& what);
// Begins the agreed match: the game starts afresh from the host's seed and
// keys, exactly as on the other side.
void beginMatch(App* app);
void endMatch(const std::string& why, bool desync = false, bool silent = false, const std::string& detail = "");

// ---- net_screens ----

void drawWaiting(App* app);
void drawWaitingForJoiner(App* app);
void drawConnecting(App* app);
void drawSearching(App* app);
void drawJoinFailure(App* app, int secondsLeft);
void drawHostChoice(App* app, const std::vector<FoundHost>& hosts, int selected);
// Moves the choice among n hosts for a key pressed; *chosen on the
// menu's confirm keys, *gaveUp on Escape.
int moveHostChoice(int selected, int n, int key, bool* chosen, bool* gaveUp);

}  // namespace net
