// Finding a host on the local network and joining it, and what a joiner who
// cannot get in is shown: the packets and rules as values, a whole search
// over loopback on a clock the test turns, and the game's own host and
// joiner against a stand-in on a thread. Nothing here leaves this machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "session/net.h"
#include "session/net_discovery.h"
#include "session/net_find.h"
#include "session/net_session.h"
#include "support.h"

namespace {

// Also checks that an error text comes back exactly when decoding fails, so callers need only look
// at the result.
bool decodesReply(const std::string& bytes, FindReply* reply) {
    std::string error;
    const bool ok = decodeFindReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reply, &error);
    EXPECT_EQ(ok, error.empty()) << error;
    return ok;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A stand-in host on a thread: answers searches on loopback for its ENet
// port, and turns away whoever connects with `refusal`, as a busy host does.
class RefusingHost {
public:
    // Opens the ENet host and the responder on ports the system picks, and starts the thread last,
    // when everything serve uses is in place.
    explicit RefusingHost(const std::string& refusal) {
        ENetAddress address{};
        address.host = htonl(INADDR_LOOPBACK);
        address.port = 0;
        host_ = enet_host_create(&address, 2, 2, 0, 0);
        // Port 0 asked for any free port; this reads back the real one, which the responder must
        // announce and the test must join.
        enet_socket_get_address(host_->socket, &address);
        port = address.port;
        std::string why;
        responder_.name = "stand-in";
        responder_.gamePort = port;
        openResponder(&responder_, htonl(INADDR_LOOPBACK), 0, &why);
        findPort = responderPort(responder_);
        // The lambda takes its own copy of the text: the caller's string may be a temporary that
        // is gone once the constructor returns, while the thread still needs it.
        thread_ = std::thread([this, refusal] { serve(refusal); });
    }
    // The thread uses the responder and the ENet host on every turn, so it must be joined before
    // either is closed.
    ~RefusingHost() {
        stop_ = true;
        thread_.join();
        closeResponder(&responder_);
        enet_host_destroy(host_);
    }
    uint16_t port = 0;
    uint16_t findPort = 0;

private:
    // Each turn answers waiting searches, then handles connections until 5 ms pass with no event.
    // The time given to answerQueries is counted in steps of 5, not read from a clock, and its
    // limit of 20000 ends the thread after 4000 turns even if nobody stops it.
    void serve(const std::string& refusal) {
        for (int ms = 0; !stop_ && ms < 20000; ms += 5) {
            answerQueries(&responder_, ms, true);
            ENetEvent e;
            while (enet_host_service(host_, &e, 5) > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                if (e.type != ENET_EVENT_TYPE_CONNECT) continue;
                NetPacket bye;
                bye.type = NetType::Bye;
                bye.reason = NetByeReason::Refused;
                bye.text = refusal;
                const std::string bytes = encodeNetPacket(bye);
                // ENet copies the bytes here, so the string may go out of scope. The disconnect
                // below must be the later kind, which waits until queued packets are sent; a plain
                // one would drop the refusal.
                enet_peer_send(e.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
                enet_peer_disconnect_later(e.peer, 0);
            }
        }
    }
    ENetHost* host_ = nullptr;
    FindResponder responder_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// Runs the joiner's start against whoever listens, and puts the test aids back.
void joinAndFail(App* app, const Options& joining) {
    net::failureHoldMs = 0;  // the screen is drawn, then the game ends
    ASSERT_TRUE(netStart(joining));
    // netStart succeeds even though the host will refuse; the failure comes out in this call,
    // which has the app to draw on.
    netAfterStartUp(app);
    net::failureHoldMs = 10000;
    net::searchTargets.clear();
}

bool anyLitPixel(SDL_Surface* s, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Uint8 r, g, b;
            readPixel(s, x, y, &r, &g, &b);
            if (r > 128 && g > 128 && b > 128) return true;
        }
    return false;
}

}  // namespace

TEST(FindPackets, ARepliesRoundTripAndIsNeverLargerThanTheQuery) {
    const std::string query = encodeFindQuery(0xA1B2C3D4);
    ASSERT_EQ(query.size(), kFindQuerySize);
    uint32_t nonce = 0;
    ASSERT_TRUE(decodeFindQuery(reinterpret_cast<const uint8_t*>(query.data()), query.size(), &nonce));
    EXPECT_EQ(nonce, 0xA1B2C3D4u);
    // A short query is not answered: the padding is what keeps replies smaller.
    EXPECT_FALSE(decodeFindQuery(reinterpret_cast<const uint8_t*>(query.data()), 8, &nonce));

    // Every field at its largest: if this reply fits within a query's size, so does any shorter
    // one.
    FindReply longest;
    longest.nonce = nonce;
    longest.port = 65535;
    longest.token = 0xFFFFFFFF;
    longest.name = std::string(kHostNameMax, '~');
    const std::string bytes = encodeFindReply(longest);
    EXPECT_LE(bytes.size(), query.size());
    FindReply back;
    ASSERT_TRUE(decodesReply(bytes, &back));
    EXPECT_EQ(back.nonce, longest.nonce);
    EXPECT_EQ(back.port, 65535);
    EXPECT_EQ(back.token, 0xFFFFFFFFu);
    EXPECT_EQ(back.name, longest.name);
}

TEST(FindPackets, AnythingElseIsNotAReply) {
    FindReply good;
    good.nonce = 7;
    good.port = 24680;
    good.name = "Den PC";
    const std::string bytes = encodeFindReply(good);
    // Each copy of the good reply is spoilt in one place. Bytes 8 and 9 hold the port, byte 14 the
    // name's length and the name starts at 15, so a length of 5 leaves the last letter of "Den PC"
    // over and byte 16 falls inside the name.
    std::string noPort = bytes, badName = bytes, shortName = bytes, otherVersion = bytes, query = bytes;
    noPort[8] = noPort[9] = 0;
    badName[16] = '\n';
    shortName[14] = 5;
    otherVersion[3] = static_cast<char>(kNetProtocolVersion + 1);
    query[2] = 'Q';
    const std::vector<std::string> bad = {
        "", "VXR", bytes.substr(0, 10), bytes + "x", noPort, badName, shortName, otherVersion, query,
        encodeFindQuery(7), std::string(kFindQuerySize + 1, 'V')};
    for (const std::string& b : bad) {
        FindReply r;
        EXPECT_FALSE(decodesReply(b, &r)) << "[" << b << "]";
    }
}

TEST(FindPackets, HostNamesArePrintableAndShort) {
    EXPECT_TRUE(validHostName("Den PC"));
    EXPECT_TRUE(validHostName(std::string(24, 'x')));
    for (const std::string& bad : {std::string(), std::string(25, 'x'), std::string("a\tb"), std::string("caf\xc3\xa9")})
        EXPECT_FALSE(validHostName(bad)) << bad;
    EXPECT_TRUE(validHostName(defaultHostName()));
}

TEST(FindRules, AHostRepliesToOneAddressRarelyAndToAllWithinABudget) {
    ReplyLimiter limiter;
    EXPECT_TRUE(replyAllowed(&limiter, 1, 100, 0));
    EXPECT_FALSE(replyAllowed(&limiter, 1, 100, kReplyGapMs - 1));  // the same asker, too soon
    EXPECT_TRUE(replyAllowed(&limiter, 1, 101, 1));                 // another port is another asker
    // The gap runs from the last reply granted: the refusal one ms earlier did not start it anew.
    EXPECT_TRUE(replyAllowed(&limiter, 1, 100, kReplyGapMs));
    // A flood of forged askers within one ms gets at most a second's budget...
    int replies = 0;
    // 498 new addresses in the same ms: the gap per asker never applies, so what stops the replies
    // is the shared budget.
    for (uint32_t a = 2; a < 500; ++a) replies += replyAllowed(&limiter, a, 100, 1000);
    EXPECT_LE(replies, kRepliesPerSecond);
    // The three replies granted above may still weigh on the budget, so slightly fewer than a full
    // one is accepted.
    EXPECT_GE(replies, kRepliesPerSecond - 4);
    EXPECT_FALSE(replyAllowed(&limiter, 9999, 100, 1000));
    // ...which comes back with time, one reply per 1/kRepliesPerSecond s.
    EXPECT_TRUE(replyAllowed(&limiter, 9999, 100, 1000 + 1000.0 / kRepliesPerSecond));
}

TEST(FindRules, ASearchAsksAgainAndEndsSoonAfterTheFirstReplyOrAtTwoSeconds) {
    Search lonely;
    std::vector<double> asked;
    // The clock moves in steps of 10 ms with no reply at all, so the queries fall due at exact
    // times and the loop ends by the two-second limit.
    for (double t = 0; !searchOver(lonely, t); t += 10) {
        uint32_t nonce = 0;
        if (searchQueryDue(&lonely, t, &nonce)) asked.push_back(t);
    }
    EXPECT_EQ(asked, (std::vector<double>{0, 250, 750, 1500}));
    EXPECT_FALSE(searchOver(lonely, kSearchMs - 1));
    EXPECT_TRUE(searchOver(lonely, kSearchMs));

    Search s;
    s.nonce = 1000;
    uint32_t nonce = 0;
    ASSERT_TRUE(searchQueryDue(&s, 0, &nonce));
    ASSERT_TRUE(searchQueryDue(&s, 250, &nonce));
    // Queries are numbered upward from the search's nonce: 1000 at 0 ms, 1001 at 250 ms. A reply
    // carries the number it answers, which tells when its query left.
    EXPECT_EQ(nonce, 1001u);
    FindReply r;
    r.port = 24680;
    r.name = "a";
    r.token = 77;
    r.nonce = 1000;  // answers the first query
    std::string bytes = encodeFindReply(r);
    searchTakeReply(&s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x0100000A, 300);
    searchTakeReply(&s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x0100000A, 301);  // again
    // The same token marks the same host, so this second address adds no entry and the first one
    // stays.
    searchTakeReply(&s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x0100007F, 301);  // elsewhere
    r.token = 78;
    r.nonce = 1002;  // a query never sent: another search's
    bytes = encodeFindReply(r);
    searchTakeReply(&s, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x0200000A, 302);
    ASSERT_EQ(s.found.size(), 1u);
    // Measured from query 1000, sent at 0, to the reply at 300; counting from the latest query
    // would give 50.
    EXPECT_DOUBLE_EQ(s.found[0].roundTripMs, 300);
    // 0x0100000A is in network order: on a little-endian machine its bytes lie as 10, 0, 0, 1.
    EXPECT_EQ(describeFoundHost(s.found[0]), "a  10.0.0.1:24680  round trip 300 ms");
    EXPECT_FALSE(searchOver(s, 300 + kSearchSettleMs - 1));
    // Repeats at 301 did not push the end back; the wait runs from the first reply at 300.
    EXPECT_TRUE(searchOver(s, 300 + kSearchSettleMs));
}

TEST(FindOverLoopback, ASearchFindsTheHostsThatWaitAndNotTheOthers) {
    std::string why;
    FindResponder waiting, playing;
    waiting.name = "waits";
    waiting.gamePort = 5001;
    playing.name = "plays";
    playing.gamePort = 5002;
    ASSERT_TRUE(openResponder(&waiting, htonl(INADDR_LOOPBACK), 0, &why)) << why;
    ASSERT_TRUE(openResponder(&playing, htonl(INADDR_LOOPBACK), 0, &why)) << why;
    Searcher searcher;
    ASSERT_TRUE(openSearcher(&searcher, {loopback(responderPort(waiting)), loopback(responderPort(playing))}, &why));
    // The clock is the test's: the datagrams cross loopback at once.
    EXPECT_TRUE(searchTurn(&searcher, 0));
    // The order matters: the turn above sends the queries, the waiting host answers here, and the
    // next turn collects what came back.
    answerQueries(&waiting, 0, true);
    answerQueries(&playing, 0, false);
    EXPECT_TRUE(searchTurn(&searcher, 4));
    ASSERT_EQ(searcher.search.found.size(), 1u);
    EXPECT_EQ(searcher.search.found[0].name, "waits");
    EXPECT_EQ(searcher.search.found[0].port, 5001);
    EXPECT_DOUBLE_EQ(searcher.search.found[0].roundTripMs, 4);
    // False means the search is over: the first reply came at 4 ms and the settling time has run
    // out.
    EXPECT_FALSE(searchTurn(&searcher, 4 + kSearchSettleMs));
    closeSearcher(&searcher);
    closeResponder(&waiting);
    closeResponder(&playing);
}

TEST(FindTheGame, AHostAnswersOnlyWhileItWaitsAtItsMainMenu) {
    App* app = testApp();
    const int mode = app->mode;
    Options hosting;
    hosting.host = true;
    hosting.noUpnp = true;  // nothing leaves this machine
    hosting.port = 0;
    hosting.hostName = "Den PC";
    net::findAddress = htonl(INADDR_LOOPBACK);
    net::findPort = 0;
    ASSERT_TRUE(netStart(hosting));
    // With findPort 0 the system picks the port, so the search below has to be told where to ask.
    const uint16_t at = responderPort(net::side.responder);
    ASSERT_NE(at, 0);
    // One search as the game would meet it: the query goes out, netBeginFrame runs one frame of
    // the host, and the second turn picks up a reply if there was one.
    auto searchOnce = [&](int inMode) {
        app->mode = inMode;
        Searcher searcher;
        std::string why;
        EXPECT_TRUE(openSearcher(&searcher, {loopback(at)}, &why));
        searchTurn(&searcher, 0);
        netBeginFrame(app);
        searchTurn(&searcher, 1);
        closeSearcher(&searcher);
        return searcher.search.found;
    };
    for (int elsewhere : {kModePlaying, kModePausedMenu}) EXPECT_TRUE(searchOnce(elsewhere).empty()) << elsewhere;
    const std::vector<FoundHost> found = searchOnce(kModeMainMenu);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Den PC");
    EXPECT_EQ(found[0].port, net::side.port);
    netFinish();
    EXPECT_TRUE(searchOnce(kModeMainMenu).empty());  // no longer hosting
    net::findAddress = 0;
    app->mode = mode;
}

TEST(JoinFailure, AJoinerTurnedAwaySeesWhyAndWhatToDoOnItsScreen) {
    // Needed before RefusingHost, whose constructor already creates an ENet host.
    enet_initialize();
    RefusingHost busy(net::kBusy);
    App* app = testApp();
    const int mode = app->mode;
    Options joining;
    joining.join = true;
    joining.joinHost = "127.0.0.1";
    joining.port = busy.port;
    joinAndFail(app, joining);
    EXPECT_EQ(app->mode, kModeQuit);
    EXPECT_EQ(netExitStatus(), 1);  // as before: a failed start
    const std::vector<std::string> lines = netJoinFailureLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "the host turned us away: the host is in a match with another player");
    EXPECT_NE(lines[1].find("join again once their match is over"), std::string::npos) << lines[1];
    // Drawn: the title and the reason in white on black.
    EXPECT_TRUE(anyLitPixel(app->screen, 60, 400, 240, 270));
    EXPECT_TRUE(anyLitPixel(app->screen, 60, 400, 300, 325));
    netFinish();
    app->mode = mode;
}

TEST(JoinFailure, EachReasonSaysWhatToCheck) {
    struct Case {
        net::JoinTrouble trouble;
        const char* advice;
    };
    const Case cases[] = {
        {net::JoinTrouble::NoAnswer, "UDP port 4321"},
        {net::JoinTrouble::NoHostFound, "vexhollow --join ADDRESS"},
        {net::JoinTrouble::HostInOwnGame, "back to the main menu"},
        {net::JoinTrouble::Version, "same version"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = net::joinTroubleLines(c.trouble, "why", 4321);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "why");
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        EXPECT_NE(all.find(c.advice), std::string::npos) << all;
    }
    // The cause is worked out from the refusal's text alone, so the wording a host sends decides
    // which advice the joiner sees.
    EXPECT_EQ(net::refusalTrouble(net::kInOwnGame), net::JoinTrouble::HostInOwnGame);
    EXPECT_EQ(net::refusalTrouble("the host runs Vexhollow 0.9, you run 1.1.0"), net::JoinTrouble::Version);
}

TEST(FindTheGame, AJoinerWithoutAnAddressJoinsTheOneHostItFinds) {
    enet_initialize();
    RefusingHost host(net::kInOwnGame);
    App* app = testApp();
    const int mode = app->mode;
    Options joining;
    joining.join = true;  // and no address
    net::searchTargets = {loopback(host.findPort)};
    joinAndFail(app, joining);
    // It found the stand-in and tried its game port, which turned it away.
    EXPECT_EQ(net::side.joinName, "127.0.0.1:" + std::to_string(host.port));
    const std::vector<std::string> lines = netJoinFailureLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("the host turned us away: ") + net::kInOwnGame);
    netFinish();
    app->mode = mode;
}

TEST(FindTheGame, TheMenuKeysChooseAmongTheHostsFound) {
    struct Step {
        int key;
        int selected;
        bool chosen, gaveUp;
    };
    // Three hosts, from the first: down, down, down wraps, up wraps, confirm.
    const Step steps[] = {{SDLK_DOWN, 1, false, false}, {keybind[2], 2, false, false},
                          {keybind[8], 0, false, false}, {SDLK_UP, 2, false, false},
                          {keybind[5], 2, true, false},  {SDLK_RETURN, 2, true, false},
                          {SDLK_a + 25, 2, false, false}, {SDLK_ESCAPE, 2, false, true}};
    // Carried from step to step, so the rows depend on their order: 0, 1, 2, round to 0, back
    // round to 2, then unchanged.
    int selected = 0;
    for (const Step& s : steps) {
        // Both start as true so that a call that fails to write false is caught.
        bool chosen = true, gaveUp = true;
        selected = net::moveHostChoice(selected, 3, s.key, &chosen, &gaveUp);
        EXPECT_EQ(selected, s.selected) << s.key;
        EXPECT_EQ(chosen, s.chosen) << s.key;
        EXPECT_EQ(gaveUp, s.gaveUp) << s.key;
    }
}
