/*
 * Folds the game record, field by field in a fixed order, into one 64-bit number. gameDigest
 * covers the state of play; stateDigest starts from that value and folds in further state, while
 * pathBanksDigest stands apart and hashes only the path banks. The order of the fields and the
 * width each is fed at are part of the result, so changing either alters the digest of the same
 * game, and digests recorded earlier no longer match.
 */
#include "session/digest.h"

#include <cstring>
#include <initializer_list>

namespace {

// 64-bit FNV-1a, fed field by field so padding bytes never count.
class Hasher {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ULL;
        }
    }
    void i32(int v) { bytes(&v, sizeof v); }
    void u64(uint64_t v) { bytes(&v, sizeof v); }
    // Large tables go a word at a time.
    template <size_t N>
    void ints(const int (&a)[N]) {
        // One step per int, where i32() takes one per byte, so the two give different digests for
        // the same values. The cast keeps a negative number from being sign-extended over the
        // upper half of the hash: -1 flips only the low 32 bits before the multiply.
        for (int v : a) hash_ = (hash_ ^ static_cast<uint32_t>(v)) * 0x100000001b3ULL;
    }
    template <size_t N, size_t M>
    void ints(const int (&a)[N][M]) {
        for (const auto& row : a) ints(row);
    }
    // Bit patterns, so a replay on the same build must match exactly.
    void f32(float v) {
        // 0.0f and -0.0f compare equal but hash differently, as their sign bits differ.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void grid(const TileGrid& g) {
        for (const auto& column : g)
            for (int cell : column) i32(cell);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Which player a reference points at: 0 none, 1 player 1, 2 player 2, 3 the idol.
int whichPlayer(const App* app, const Player* p) {
    // Addresses can change from run to run, so a pointer enters the digest as a small number.
    if (!p) return 0;
    if (p == &app->player1) return 1;
    if (p == &app->player2) return 2;
    if (p == &app->head) return 3;
    return -1;
}

void hashBody(Hasher& h, const Body& b) {
    h.f32(b.x);
    h.f32(b.y);
    h.i32(b.state);
    h.f32(b.angle);
    h.f32(b.frame);
    h.f32(b.turnRate);
    h.f32(b.baseSpeed);
    h.f32(b.speed);
    h.f32(b.life);
    h.f32(b.bounty);
    h.i32(b.kills);
    h.f32(b.damage);
}

void hashPlayer(Hasher& h, const Player& p) {
    hashBody(h, p.body);
    hashBody(h, p.special);
    h.i32(p.charge);
    h.i32(p.carrying);
    h.i32(p.lastBittenTime);
    h.i32(p.homeX);
    h.i32(p.homeY);
}

}  // namespace

uint64_t gameDigest(const App* app) {
    Hasher h;
    h.i32(app->mode);
    h.i32(app->menuSelection);
    h.i32(app->creditsPage);
    hashPlayer(h, app->player1);
    hashPlayer(h, app->player2);
    hashPlayer(h, app->head);
    h.i32(whichPlayer(app, app->winner));
    // Inactive slots are hashed as well, so the values left behind in one must match too.
    for (const Enemy& e : app->enemies) {
        h.i32(e.active);
        hashBody(h, e.body);
        h.i32(e.pathSlot);
        h.i32(e.otherPath1);
        h.i32(e.otherPath2);
        h.i32(whichPlayer(app, e.target));
        h.i32(e.variant);
        h.i32(e.lastPlanTime);
    }
    h.i32(app->planCursor);
    for (const TileGrid* g : {&app->obstacleGrid, &app->wallGrid, &app->solidGrid, &app->occupantGrid,
                              &app->dangerGrid, &app->bloodGrid})
        h.grid(*g);
    h.i32(app->dangerDiffuseTime);
    h.i32(app->bloodDiffuseTime);
    h.i32(app->waveCount);
    // The count is hashed as it stands; the second bound stops the loop at kMaxWaves entries
    // should the count be larger.
    for (int i = 0; i < app->waveCount && i < kMaxWaves; ++i) {
        const Wave& w = app->waves[i];
        for (int v : {w.duration, w.spawnInterval, w.batchSize, w.maxAlive, w.maxSpawned}) h.i32(v);
    }
    h.i32(app->currentWave);
    h.i32(app->nextWaveTime);
    h.i32(app->gameStartTime);
    h.i32(app->nextSpawnTime);
    h.i32(app->waveSpawned);
    h.i32(app->waveAlive);
    return h.value();
}

uint64_t stateDigest(const App* app) {
    Hasher h;
    h.u64(gameDigest(app));
    for (int32_t v : app->rng.table) h.i32(v);
    h.i32(app->rng.next);
    const PathTables& t = app->paths;
    h.ints(t.walkability);
    h.ints(t.whichList);
    h.i32(t.onClosedList);
    h.ints(t.Gcost);
    h.ints(t.parentX);
    h.ints(t.parentY);
    h.ints(t.openList);
    h.ints(t.openX);
    h.ints(t.openY);
    h.ints(t.Fcost);
    h.ints(t.Hcost);
    h.ints(t.pathStatus);
    h.ints(t.pathLength);
    h.ints(t.pathLocation);
    h.ints(t.xPath);
    h.ints(t.yPath);
    for (uint64_t sum : t.bankSums) h.u64(sum);
    for (const PadHold& p : app->pads) {
        h.i32(p.hat);
        h.i32(p.stickX);
        h.i32(p.stickY);
        h.i32(static_cast<int>(p.face));
    }
    h.i32(static_cast<int>(app->blood.total));
    // total goes on counting while the slots are reused: the newest splat is at (total - 1) modulo
    // kBloodSplats, so splat number kBloodSplats + 1 is in slot 0. With none fallen there is no
    // newest one to read.
    if (app->blood.total > 0) h.i32(static_cast<int>(app->blood.splats[(app->blood.total - 1) % kBloodSplats].trail));
    for (const Player* p : {&app->player1, &app->player2}) h.i32(p->screamed);
    return h.value();
}

uint64_t pathBanksDigest(const App* app) {
    Hasher h;
    for (const auto& bank : app->paths.pathBank) h.u64(pathBankChecksum(bank));
    return h.value();
}
