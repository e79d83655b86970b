#include "session/net_peer.h"

#include <algorithm>
#include <cmath>

#include "session/digest.h"
#include "session/fresh_start.h"
#include "state/frame_input.h"
#include "vexhollow.h"

namespace {

PeerDoors* openDoors = nullptr;

PeerInput& localAt(NetPeer* p, uint32_t f) { return p->local[f % kPeerRing]; }
PeerInput& remoteAt(NetPeer* p, uint32_t f) { return p->remote[f % kPeerRing]; }
PeerRan& ranAt(NetPeer* p, uint32_t f) { return p->ran[f % kPeerRing]; }

uint32_t stampOf(double nowMs) { return static_cast<uint32_t>(static_cast<uint64_t>(nowMs) + 1); }

void send(NetPeer* p, const NetPacket& packet, bool reliable) {
    const std::string bytes = encodeNetPacket(packet);
    if (!reliable) p->stats.bytesSent += bytes.size();
    p->setup.line->send(bytes, reliable);
}

void endMatch(NetPeer* p, PeerEnd why, uint32_t frame, const std::string& detail = "") {
    // Only a side that chose "exit" may still hear of something worse while it says goodbye.
    if (p->end != PeerEnd::None && !(p->end == PeerEnd::Quit && why != PeerEnd::Left)) return;
    p->end = why;
    p->endFrame = frame;
    p->endDetail = detail;
}

// ---- the input of a frame -------------------------------------------------------

// The other side's input for a frame not yet in: the keys it held last, and
// nothing newly pressed.
uint16_t guessedHeld(const NetPeer* p) {
    const uint32_t last = p->remoteNext - 1;
    return last >= 1 ? p->remote[last % kPeerRing].frame.held : 0;
}

// Puts the doors on frame f's input: the host's events first, then the joiner's.
void setDoors(NetPeer* p, uint32_t f) {
    PeerDoors& d = p->doors;
    const PeerInput& mine = localAt(p, f);
    const PeerInput& theirs = remoteAt(p, f);
    const bool real = f < p->remoteNext;
    PeerRan& ran = ranAt(p, f);
    ran.guessed = !real;
    if (real) {
        ran.otherHeld = theirs.frame.held;
    } else {
        d.guess.clear();
        d.guess.heldRead = true;
        d.guess.held = guessedHeld(p);
        ran.otherHeld = d.guess.held;
    }
    const ReplayFrame* other = real ? &theirs.frame : &d.guess;
    d.first = p->setup.isHost ? &mine.frame : other;
    d.second = p->setup.isHost ? other : &mine.frame;
    d.next = 0;
    d.held = static_cast<uint16_t>(mine.frame.held | ran.otherHeld);
    d.clock = p->setup.clockStart + static_cast<Uint32>(kFrameMs) * f;
    openDoors = &d;
}

// Steps frame f (the doors already on it) and keeps what it read.
void keepWhatRan(NetPeer* p, uint32_t f) {
    if (p->setup.stepped) p->setup.stepped(p->setup.recordContext, p->setup.game, f);
    PeerRan& ran = ranAt(p, f);
    ran.read = capturedStepInput();
    if (f % kPeerDigestEvery == 0) ran.digest = stateDigest(p->setup.game);
    if (p->setup.game->mode == kModeQuit && p->quitAt == 0) p->quitAt = f;
}

// ---- confirming -----------------------------------------------------------------

void compareDigests(NetPeer* p) {
    for (const PeerDigest& ours : p->mine)
        for (const PeerDigest& their : p->theirs)
            if (ours.frame != 0 && ours.frame == their.frame && ours.digest != their.digest) {
                NetPacket bye;
                bye.type = NetType::Bye;
                bye.reason = NetByeReason::Desync;
                bye.frame = ours.frame;
                bye.recordPath = p->setup.recordPath;
                send(p, bye, true);
                endMatch(p, PeerEnd::OutOfStep, ours.frame);
                return;
            }
}

// Frames that have now run on both sides' real input, in order: recorded,
// and every 30th has its digest sent.
void confirmFrames(NetPeer* p) {
    uint32_t upTo = std::min(p->remoteNext - 1, p->frame - 1);
    if (p->wrongFrom != 0) upTo = std::min(upTo, p->wrongFrom - 1);
    if (p->quitAt != 0) upTo = std::min(upTo, p->quitAt);
    if (p->otherLeft) upTo = std::min(upTo, p->otherLeftAfter);
    while (p->confirmed < upTo && p->end == PeerEnd::None) {
        const uint32_t f = ++p->confirmed;
        const PeerRan& ran = ranAt(p, f);
        if (p->setup.record && f == 1) {
            ReplayFrame first = ran.read;
            first.ticks.insert(first.ticks.begin(), p->setup.startReadings.begin(), p->setup.startReadings.end());
            p->setup.record(p->setup.recordContext, first);
        } else if (p->setup.record) {
            p->setup.record(p->setup.recordContext, ran.read);
        }
        if (f % kPeerDigestEvery == 0) {
            p->mine[(f / kPeerDigestEvery) % kPeerDigestSlots] = PeerDigest{f, ran.digest};
            NetPacket d;
            d.type = NetType::Digest;
            d.frame = f;
            d.digest = ran.digest;
            send(p, d, true);
            compareDigests(p);
        }
    }
    // The game chose "exit" in a frame that is final: the match ends there.
    if (p->quitAt != 0 && p->confirmed >= p->quitAt) endMatch(p, PeerEnd::Quit, p->quitAt);
    if (p->otherLeft && p->confirmed >= p->otherLeftAfter && p->frame == p->otherLeftAfter + 1)
        endMatch(p, PeerEnd::OtherLeft, p->otherLeftAfter);
}

// ---- the line ---------------------------------------------------------------------

void sendInputs(NetPeer* p, double nowMs) {
    if (p->localLast <= p->theirAck && p->lastSentMs > nowMs - kPeerResendMs) return;
    NetPacket packet;
    packet.type = NetType::Input;
    packet.frame = p->theirAck + 1;
    packet.ack = p->remoteNext - 1;
    packet.runFrame = p->frame;
    packet.stamp = stampOf(nowMs);
    packet.echo = p->lastStampIn;
    packet.echoHeldMs = p->lastStampIn ? static_cast<uint32_t>(std::max(0.0, nowMs - p->lastStampInAt)) : 0;
    for (uint32_t f = packet.frame; f <= p->localLast && packet.inputs.size() < kNetMaxInputFrames; ++f)
        packet.inputs.push_back(localAt(p, f).frame);
    if (packet.inputs.empty()) {
        // Nothing unconfirmed: the newest input again, which keeps the stamps and acks going.
        if (p->localLast == 0) return;
        packet.frame = p->localLast;
        packet.inputs.push_back(localAt(p, p->localLast).frame);
    }
    std::string bytes = encodeNetPacket(packet);
    // Only frames full of events make it too large: the newest wait for the next packet.
    while (bytes.size() > kNetMaxPacket && packet.inputs.size() > 1) {
        packet.inputs.pop_back();
        bytes = encodeNetPacket(packet);
    }
    p->stats.bytesSent += bytes.size();
    p->setup.line->send(bytes, false);
    p->lastSentMs = nowMs;
}

// The round trip from the stamps, timed from when the packet arrived; and
// how far this side runs ahead of the other: where each stood in frames when
// the packet left the other side, half a round trip before it arrived. The
// other side sends as it starts the frame it is about to run; this side
// stands that far into the frames since it last started one, at most a frame
// (it may be waiting).
void noteTiming(NetPeer* p, const NetPacket& packet, double arrivedMs) {
    if (packet.echo != 0) {
        const double trip = static_cast<double>(stampOf(arrivedMs) - packet.echo) - packet.echoHeldMs;
        if (trip >= 0 && trip < 60000) addRoundTrip(&p->trips, trip);
    }
    if (packet.stamp != 0) {
        p->lastStampIn = packet.stamp;
        p->lastStampInAt = arrivedMs;
    }
    if (p->readFrame == 0) return;
    const double sentAtMs = arrivedMs - recentRoundTrip(p->trips) / 2;
    const double mine = p->readFrame + std::min(1.0, (sentAtMs - p->readAtMs) / kFrameMs);
    const double sample = mine - static_cast<double>(packet.runFrame);
    p->ahead = p->aheadKnown ? p->ahead + (sample - p->ahead) * 0.1 : sample;
    p->aheadKnown = true;
}

void takeInputs(NetPeer* p, NetPacket& packet, double arrivedMs) {
    // A run of frames that starts at or before the one due (it repeats what
    // may have been lost), never further ahead than the other side can be,
    // and confirming only input this side has sent.
    const uint32_t last = packet.frame + static_cast<uint32_t>(packet.inputs.size()) - 1;
    const uint32_t furthest = p->frame + 2 * kNetMaxDelay + kMaxGuessedFrames + 2;
    if (packet.frame > p->remoteNext || last > furthest) {
        endMatch(p, PeerEnd::Invalid, p->frame - 1,
                 "the input for frames " + std::to_string(packet.frame) + " to " + std::to_string(last) +
                     " where frame " + std::to_string(p->remoteNext) + " was due");
        return;
    }
    if (packet.ack > p->localLast) {
        endMatch(p, PeerEnd::Invalid, p->frame - 1,
                 "a confirmation of input for frame " + std::to_string(packet.ack) + ", which was never sent");
        return;
    }
    p->theirAck = std::max(p->theirAck, packet.ack);
    noteTiming(p, packet, arrivedMs);
    if (p->otherLeft) return;  // nothing after the goodbye counts
    for (uint32_t f = p->remoteNext; f <= last; ++f) {
        ReplayFrame& input = packet.inputs[f - packet.frame];
        // A frame that ran on a guess that turns out wrong runs again.
        if (f < p->frame) {
            const PeerRan& ran = ranAt(p, f);
            if (ran.guessed && (!input.events.empty() || input.held != ran.otherHeld) &&
                (p->wrongFrom == 0 || f < p->wrongFrom))
                p->wrongFrom = f;
        }
        PeerInput& slot = remoteAt(p, f);
        slot.in = true;
        slot.frame = std::move(input);
        ++p->remoteNext;
    }
}

void handlePacket(NetPeer* p, const std::string& bytes, double arrivedMs) {
    NetPacket packet;
    std::string why;
    if (!decodeNetPacket(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), !p->setup.isHost, &packet,
                         &why)) {
        endMatch(p, PeerEnd::Invalid, p->frame - 1, "something that is not a valid packet (" + why + ")");
        return;
    }
    p->stats.bytesReceived += bytes.size();
    switch (packet.type) {
    case NetType::Input: takeInputs(p, packet, arrivedMs); break;
    case NetType::Digest:
        if (packet.frame % kPeerDigestEvery != 0 || packet.frame > p->frame + kPeerRing) {
            endMatch(p, PeerEnd::Invalid, p->frame - 1, "a digest for frame " + std::to_string(packet.frame));
            return;
        }
        // One held up on a bad line may come after this side's own digest
        // for that frame is gone; the next one is compared instead.
        if (packet.frame + kPeerDigestSlots * kPeerDigestEvery <= p->confirmed) break;
        p->theirs[(packet.frame / kPeerDigestEvery) % kPeerDigestSlots] = PeerDigest{packet.frame, packet.digest};
        compareDigests(p);
        break;
    case NetType::Bye:
        if (packet.reason == NetByeReason::Desync) {
            p->otherRecording = packet.recordPath;
            endMatch(p, PeerEnd::OutOfStep, packet.frame);
            return;
        }
        // It ran up to packet.frame, with input from here that this side
        // has, and this side holds all of its input: run (or go back) to
        // exactly there.
        if (packet.frame + kMaxGuessedFrames + 2 * kNetMaxDelay < p->frame || packet.frame >= p->remoteNext) {
            endMatch(p, PeerEnd::Invalid, p->frame - 1, "a goodbye after frame " + std::to_string(packet.frame));
            return;
        }
        p->otherLeft = true;
        p->otherLeftAfter = packet.frame;
        p->remoteNext = std::min(p->remoteNext, packet.frame + 1);
        break;
    default:
        endMatch(p, PeerEnd::Invalid, p->frame - 1, "a greeting in the middle of the match");
        break;
    }
}

// A goodbye after a frame this side has already run past: back to the save
// before the frame after it.
void goBackToGoodbye(NetPeer* p) {
    if (!p->otherLeft) return;
    if (p->wrongFrom > p->otherLeftAfter) p->wrongFrom = 0;  // a frame that will never count
    if (p->frame <= p->otherLeftAfter + 1 || p->wrongFrom != 0) return;
    const uint32_t after = p->otherLeftAfter + 1;
    if (!restoreGame(p->saves, ranAt(p, after).save)) {
        endMatch(p, PeerEnd::Invalid, p->frame - 1, "a goodbye after a frame too long ago");
        return;
    }
    p->frame = after;
    if (p->quitAt >= after) p->quitAt = 0;
}

}  // namespace

// ---- round trips ------------------------------------------------------------------------

void addRoundTrip(RoundTrips* trips, double ms) {
    const int bucket = std::max(0, std::min(RoundTrips::kBuckets - 1, static_cast<int>(ms)));
    ++trips->count[bucket];
    ++trips->samples;
    trips->recent[trips->recentCount++ % 32] = ms;
}

double roundTripQuantile(const RoundTrips& trips, double q) {
    if (trips.samples == 0) return 0;
    const double want = q * trips.samples;
    double seen = 0;
    for (int i = 0; i < RoundTrips::kBuckets; ++i) {
        seen += trips.count[i];
        if (seen >= want && trips.count[i] > 0) return i + 0.5;
    }
    return RoundTrips::kBuckets;
}

double recentRoundTrip(const RoundTrips& trips) {
    const uint32_t n = std::min<uint32_t>(trips.recentCount, 32);
    if (n == 0) return 0;
    double sorted[32];
    std::copy(trips.recent, trips.recent + n, sorted);
    std::sort(sorted, sorted + n);
    return sorted[n / 2];
}

// ---- the peer -----------------------------------------------------------------------------

void peerStart(NetPeer* p, const PeerSetup& setup, unsigned seed, double nowMs) {
    *p = NetPeer{};
    p->setup = setup;
    // The fresh start reads the clock (at 0) like a frame: what it read goes
    // in front of the first frame's readings in the recording, as a replay's
    // start-up reads them there.
    p->doors = PeerDoors{};
    openDoors = &p->doors;
    beginStepInput(nullptr);
    freshStart(setup.game, seed);
    endStepInput();
    p->setup.startReadings = capturedStepInput().ticks;
    p->saves = openSaves(setup.game, kMaxGuessedFrames + 2 * kNetMaxDelay + 4);
    for (uint32_t f = 1; f <= static_cast<uint32_t>(setup.delay); ++f) {
        for (PeerInput* slot : {&localAt(p, f), &remoteAt(p, f)}) {
            slot->in = true;
            slot->frame.clear();
            slot->frame.heldRead = true;
        }
    }
    p->remoteNext = static_cast<uint32_t>(setup.delay) + 1;
    p->localLast = p->theirAck = static_cast<uint32_t>(setup.delay);
    p->lastHeardMs = nowMs;
}

void peerFinish(NetPeer* p) {
    if (openDoors == &p->doors) openDoors = nullptr;
    closeSaves(p->saves);
    p->saves = nullptr;
}

void peerReceive(NetPeer* p, double nowMs) {
    // After "exit" the other side's acknowledgements still matter: this side must say goodbye.
    auto listening = [p] { return p->end == PeerEnd::None || p->end == PeerEnd::Quit; };
    std::string bytes;
    double arrivedMs = 0;
    while (listening() && p->setup.line->receive(&bytes, &arrivedMs)) {
        p->lastHeardMs = nowMs;
        handlePacket(p, bytes, std::min(arrivedMs, nowMs));
    }
    if (listening() && nowMs - p->lastHeardMs > kPeerSilenceMs) {
        p->end = PeerEnd::None;
        endMatch(p, PeerEnd::Silent, p->frame - 1);
    }
    goBackToGoodbye(p);
    confirmFrames(p);
}

bool peerWantsInput(const NetPeer* p) {
    return !p->stopReading && p->end == PeerEnd::None && !p->otherLeft &&
           p->localLast < p->frame + static_cast<uint32_t>(p->setup.delay);
}

void peerAddInput(NetPeer* p, const ReplayFrame& input, double nowMs) {
    p->readFrame = p->frame;
    p->readAtMs = nowMs;
    PeerInput& slot = localAt(p, ++p->localLast);
    slot.in = true;
    slot.frame = input;
    slot.frame.ticks.clear();  // both sides know every frame's clock
    slot.frame.heldRead = true;
    sendInputs(p, nowMs);
}

void peerKeepSending(NetPeer* p, double nowMs) {
    const bool going = p->end == PeerEnd::None || p->end == PeerEnd::Quit;
    if (going && !p->otherLeft && nowMs - p->lastSentMs >= kPeerResendMs) sendInputs(p, nowMs);
}

int peerCorrect(NetPeer* p) {
    if (p->wrongFrom == 0 || p->end != PeerEnd::None) return 0;
    const uint32_t from = p->wrongFrom;
    const uint32_t to = p->frame - 1;
    p->wrongFrom = 0;
    if (!restoreGame(p->saves, ranAt(p, from).save)) {
        endMatch(p, PeerEnd::Invalid, to, "a correction further back than the saves reach");
        return 0;
    }
    if (p->quitAt >= from) p->quitAt = 0;
    int stepped = 0;
    for (uint32_t f = from; f <= to; ++f) {
        ranAt(p, f).save = saveGame(p->saves);
        setDoors(p, f);
        stepFrame(p->setup.game);
        keepWhatRan(p, f);
        ++stepped;
        // The game chose "exit": nothing after it happened.
        if (p->quitAt == f) {
            p->frame = f + 1;
            break;
        }
    }
    ++p->stats.corrections;
    p->stats.framesStepped += static_cast<uint32_t>(stepped);
    p->stats.deepest = std::max(p->stats.deepest, stepped);
    goBackToGoodbye(p);
    confirmFrames(p);
    return stepped;
}

bool peerMayRun(const NetPeer* p) {
    if (p->end != PeerEnd::None || p->quitAt != 0 || p->wrongFrom != 0) return false;
    if (p->frame > p->localLast) return false;  // this side's own input is not read yet
    if (p->otherLeft) return p->frame <= p->otherLeftAfter;
    return p->frame - p->confirmed <= static_cast<uint32_t>(kMaxGuessedFrames);
}

void peerOpenFrame(NetPeer* p) {
    ranAt(p, p->frame).save = saveGame(p->saves);
    setDoors(p, p->frame);
}

void peerCloseFrame(NetPeer* p) {
    keepWhatRan(p, p->frame);
    ++p->frame;
    confirmFrames(p);
}

double peerSlowdownMs(NetPeer* p) {
    if (!p->aheadKnown) return 0;
    // On a line slower one way than the other both sides misjudge by the same
    // amount, the other way round, and settle where each guesses as many of
    // the other's frames: what rollback wants.
    if (p->ahead < kLevelFrames) return 0;
    // Gently: a frame longer by more than a few ms would show as a hitch.
    const double ms = std::min(kMostSlowingMs, p->ahead * kMostSlowingMs);
    p->stats.slowedMs += ms;
    return ms;
}

bool peerLeave(NetPeer* p, double nowMs) {
    p->stopReading = true;
    if (p->end != PeerEnd::None && p->end != PeerEnd::Quit) return true;
    peerCorrect(p);
    // Every frame this side has input for runs once the other side's is in.
    while (p->end == PeerEnd::None && p->quitAt == 0 && p->wrongFrom == 0 && p->frame <= p->localLast &&
           p->frame < p->remoteNext)
        peerStepUnseen(p);
    if (p->end != PeerEnd::None && p->end != PeerEnd::Quit) return true;
    peerKeepSending(p, nowMs);
    const uint32_t last = p->quitAt != 0 ? p->quitAt : p->localLast;
    if (p->confirmed < last || p->theirAck < last) return false;
    NetPacket bye;
    bye.type = NetType::Bye;
    bye.reason = NetByeReason::Left;
    bye.frame = last;
    send(p, bye, true);
    endMatch(p, PeerEnd::Left, last);
    return true;
}

void peerStepUnseen(NetPeer* p) {
    peerOpenFrame(p);
    stepFrame(p->setup.game);
    peerCloseFrame(p);
}

PeerDoors* peerDoorsOpen() { return openDoors; }

void peerShutDoors() { openDoors = nullptr; }
