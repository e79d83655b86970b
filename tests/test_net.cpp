/*
 * Checks the packet encoder and decoder, the parsers for join addresses and ports, and the rule
 * that turns a round trip into an input delay. Small builders make valid packets; the first test
 * sends them through encode, decode and encode again, and the second spoils them, first as bytes
 * and then field by field. Which side sent a packet travels beside the bytes as fromHost, because
 * the same bytes can be good from one side and refused from the other. The last two tests are
 * plain tables that use no packets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "session/net_protocol.h"

namespace {

ReplayEvent key(uint8_t type, int code) {
    ReplayEvent e;
    e.type = type;
    e.value = code;
    return e;
}

// Two frames of the host's input: one with events, one quiet.
NetPacket hostInput() {
    NetPacket p;
    p.type = NetType::Input;
    // The three frame numbers differ, so a decoder that mixed up two of these fields would fail
    // the checks by value in the first test.
    p.frame = 1234;
    p.ack = 1230;
    p.runFrame = 1233;
    // The top bit is set, so this only survives as an unsigned 32-bit number.
    p.stamp = 0xFEDCBA98;
    p.echo = 55555;
    p.echoHeldMs = 12;
    ReplayFrame busy;
    busy.events = {key(SDL_KEYDOWN, SDLK_d), key(SDL_KEYUP, SDLK_ESCAPE)};
    busy.heldRead = true;
    // Bits 0 and 5. The host may hold keys only from its own part of the mask: the next test sets
    // bit 6 (0x0040) in a host packet and expects a refusal.
    busy.held = 0x0021;
    ReplayFrame quiet;
    // A frame with nothing held must still say that the keys were read; clearing this flag makes
    // the packet invalid.
    quiet.heldRead = true;
    p.inputs = {busy, quiet};
    return p;
}

NetPacket welcome() {
    NetPacket p;
    p.type = NetType::Welcome;
    p.gameVersion = "1.1.0";
    p.seed = 0xDEADBEEF;
    // 2 is the longest delay the decoder takes and the longest netInputDelay gives.
    p.delay = 2;
    // Above 2147483647, so a signed 32-bit clock would not bring it back.
    p.clockStart = 4000000000u;
    p.recordPath = "/tmp/host.vxr";
    return p;
}

NetPacket hostKeys() {
    NetPacket p;
    p.type = NetType::Keys;
    // The default bindings pass the decoder's check, so the case that sets entry 4 to 400 fails
    // for that entry alone.
    for (int i = 0; i < kKeyCount; ++i) p.keys[i] = keybindDefaults[i];
    return p;
}

// The length comes from the string, not from a terminator, so zero bytes inside a packet reach the
// decoder.
bool decodes(const std::string& bytes, bool fromHost, NetPacket* out, std::string* error) {
    return decodeNetPacket(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fromHost, out, error);
}

}  // namespace

// Comparing the bytes of a second encoding covers whatever the encoder writes without comparing
// packets field by field. A field the encoder left out would go unnoticed that way, so the host's
// input is also checked by value at the end.
TEST(NetProtocol, EveryPacketComesBackAsSent) {
    NetPacket hello;
    hello.type = NetType::Hello;
    hello.gameVersion = "1.1.0";
    hello.recordPath = "join.vxr";
    NetPacket ping;
    ping.type = NetType::Ping;
    ping.stamp = 0xFFFFFFFF;
    NetPacket joinInput;
    joinInput.type = NetType::Input;
    joinInput.frame = 7;
    // The largest count a packet may carry; the next test adds one more and expects a refusal.
    joinInput.inputs.resize(kNetMaxInputFrames);
    for (ReplayFrame& f : joinInput.inputs) {
        f.heldRead = true;
        // Bits 6 to 11, the joiner's part of the mask, which does not overlap the host's 0x0021.
        f.held = 0x0FC0;
    }
    NetPacket digest;
    digest.type = NetType::Digest;
    digest.frame = 90;
    digest.digest = 0x0123456789ABCDEFull;
    NetPacket bye;
    bye.type = NetType::Bye;
    bye.reason = NetByeReason::Desync;
    bye.frame = 60;
    bye.recordPath = "/tmp/x.vxr";

    const struct {
        NetPacket packet;
        bool fromHost;
    } cases[] = {{hello, false}, {ping, true}, {hostInput(), true}, {joinInput, false},
                 {welcome(), true}, {hostKeys(), true}, {digest, false}, {bye, true}};
    for (const auto& c : cases) {
        NetPacket back;
        std::string error;
        const std::string bytes = encodeNetPacket(c.packet);
        ASSERT_TRUE(decodes(bytes, c.fromHost, &back, &error)) << static_cast<int>(c.packet.type) << ": " << error;
        EXPECT_EQ(encodeNetPacket(back), bytes) << static_cast<int>(c.packet.type);
    }
    NetPacket back;
    std::string error;
    ASSERT_TRUE(decodes(encodeNetPacket(hostInput()), true, &back, &error));
    EXPECT_EQ(back.frame, 1234u);
    EXPECT_EQ(back.ack, 1230u);
    EXPECT_EQ(back.runFrame, 1233u);
    EXPECT_EQ(back.stamp, 0xFEDCBA98u);
    EXPECT_EQ(back.echo, 55555u);
    EXPECT_EQ(back.echoHeldMs, 12u);
    ASSERT_EQ(back.inputs.size(), 2u);
    EXPECT_EQ(back.inputs[0].events, hostInput().inputs[0].events);
    EXPECT_EQ(back.inputs[0].held, 0x0021);
    EXPECT_TRUE(back.inputs[1].events.empty());
    // The same packet object is decoded into again, now with a different type.
    ASSERT_TRUE(decodes(encodeNetPacket(welcome()), true, &back, &error));
    EXPECT_EQ(back.clockStart, 4000000000u);
}

TEST(NetProtocol, RefusesWhatIsNotAValidPacket) {
    using Change = std::function<void(NetPacket*)>;
    const std::string input = encodeNetPacket(hostInput());
    const struct {
        const char* what;
        std::string bytes;
        bool fromHost;
    } cases[] = {
        {"empty", "", true},
        {"another program's", "GET / HTTP/1.0", true},
        {"another protocol version", std::string("VX\x01") + input.substr(3), true},
        {"unknown type", std::string("VX\x01\x63", 4), true},
        {"bytes after the end", input + "x", true},
        {"too large", input + std::string(kNetMaxPacket, '\0'), true},
        {"host input from the joiner (player 1's keys)", input, false},
        {"a greeting from the host", encodeNetPacket([] { NetPacket p; p.type = NetType::Hello; return p; }()), true},
        {"a welcome from the joiner", encodeNetPacket(welcome()), false},
        {"the host's keys from the joiner", encodeNetPacket(hostKeys()), false},
        {"a pong from the host", encodeNetPacket([] { NetPacket p; p.type = NetType::Pong; return p; }()), true},
    };
    // A refusal must also explain itself: the error text may not stay empty.
    for (const auto& c : cases) {
        NetPacket p;
        std::string error;
        EXPECT_FALSE(decodes(c.bytes, c.fromHost, &p, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Every cut of a valid packet is refused.
    for (size_t n = 0; n < input.size(); ++n) {
        // n stops one short of the full size, so the cuts run from no bytes at all to all but the
        // last one.
        NetPacket p;
        std::string error;
        EXPECT_FALSE(decodes(input.substr(0, n), true, &p, &error)) << "cut at " << n;
    }

    // Packets that encode well but say what the game must not take.
    const struct {
        // The bases from hostInput, welcome and hostKeys are accepted from the host in the first
        // test, so here a refusal comes from the change and not from the base.
        const char* what;
        NetPacket base;
        Change change;
    } fields[] = {
        // (the faults are in the second frame: every frame carried is checked)
        {"player 2's keys in the host's input", hostInput(), [](NetPacket* p) { p->inputs[1].held = 0x0040; }},
        {"no held keys", hostInput(), [](NetPacket* p) { p->inputs[1].heldRead = false; }},
        {"a clock reading (both sides know every frame's)", hostInput(), [](NetPacket* p) { p->inputs[1].ticks = {1}; }},
        {"a key no keyboard has", hostInput(), [](NetPacket* p) { p->inputs[1].events = {key(SDL_KEYDOWN, 5000)}; }},
        {"quitting the other game", hostInput(), [](NetPacket* p) { p->inputs[1].events = {key(SDL_QUIT, 0)}; }},
        {"an event type the game has not", hostInput(), [](NetPacket* p) { p->inputs[1].events = {key(99, 0)}; }},
        {"too many events", hostInput(),
         [](NetPacket* p) { p->inputs[1].events.assign(kNetMaxEventsPerFrame + 1, key(SDL_KEYDOWN, SDLK_d)); }},
        {"no frames", hostInput(), [](NetPacket* p) { p->inputs.clear(); }},
        {"more frames than a packet may carry", hostInput(),
         [](NetPacket* p) { p->inputs.resize(kNetMaxInputFrames + 1, p->inputs[1]); }},
        {"frames past the last frame number", hostInput(), [](NetPacket* p) { p->frame = 0xFFFFFFFF; }},
        {"a delay of three frames", welcome(), [](NetPacket* p) { p->delay = 3; }},
        {"a delay of 255 frames", welcome(), [](NetPacket* p) { p->delay = 255; }},
        {"a binding no key has", hostKeys(), [](NetPacket* p) { p->keys[4] = 400; }},
        {"a version that is not a name", welcome(), [](NetPacket* p) { p->gameVersion = std::string(40, 'v'); }},
        {"a control character in a path", welcome(), [](NetPacket* p) { p->recordPath = "a\nb"; }},
        {"a goodbye for no reason", [] { NetPacket p; p.type = NetType::Bye; return p; }(),
         [](NetPacket* p) { p->reason = static_cast<NetByeReason>(9); }},
    };
    for (const auto& f : fields) {
        // The change works on a copy, since the table is const.
        NetPacket bad = f.base;
        f.change(&bad);
        NetPacket p;
        std::string error;
        // The bad value goes through the encoder as it is; the decoder is the one expected to
        // refuse it.
        EXPECT_FALSE(decodes(encodeNetPacket(bad), true, &p, &error)) << f.what;
    }
}

// One colon separates host and port, while several colons without brackets make the whole text an
// IPv6 address: 2001:db8::1 gets the default port, not port 1. Brackets are the way to give such
// an address a port.
TEST(NetProtocol, JoinTargetsAndPorts) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"example.org", true, "example.org", kNetDefaultPort},
        {"example.org:7000", true, "example.org", 7000},
        {"192.0.2.7:1", true, "192.0.2.7", 1},
        {"[2001:db8::1]:7000", true, "2001:db8::1", 7000},
        {"[::1]", true, "::1", kNetDefaultPort},
        {"2001:db8::1", true, "2001:db8::1", kNetDefaultPort},
        {"", false, "", 0},
        {":7000", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:70a", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]7000", false, "", 0},
        {"[]:7000", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host, error;
        uint16_t port = 0;
        EXPECT_EQ(parseJoinTarget(c.text, &host, &port, &error), c.ok) << c.text << " " << error;
        // After a refusal host and port are not looked at, only the verdict counts.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    // Starts at 1 so that the 0 expected below must have been written by the parser.
    uint16_t port = 1;
    // Port 0 is good on its own but refused in a join target such as host:0, because nobody can
    // connect to it.
    EXPECT_TRUE(parseNetPort("0", &port));
    EXPECT_EQ(port, 0);
    EXPECT_TRUE(parseNetPort("65535", &port));
    EXPECT_FALSE(parseNetPort("65536", &port));
    EXPECT_FALSE(parseNetPort("-1", &port));
    EXPECT_FALSE(parseNetPort("save.vxr", &port));
}

TEST(NetProtocol, InputDelayFollowsTheRoundTrip) {
    const struct {
        double roundTripMs;
        int frames;
    } cases[] = {{0, 0}, {39.9, 0}, {40, 1}, {200, 1}, {349.9, 1}, {350, 2}, {5000, 2}, {-5, 0}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(netInputDelay(c.roundTripMs), c.frames) << c.roundTripMs;
}
