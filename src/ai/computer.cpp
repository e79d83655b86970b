#include "ai/computer.h"

#include <cmath>
#include <cstring>

#include "ai/route.h"
#include "movement.h"
#include "platform/gamepad.h"
#include "session/replay.h"
#include "state/same_maths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- what a person can see and do ---------------------------------------------------
//
// The numbers below are what a player learns by playing: how far the whip
// reaches, how long the attack button must be held to pick the idol up, how
// fast zombies come. None of them is read from the rules' code.
constexpr float kWhipReach = 38.4f;
constexpr int kPickUpHoldFrames = 31;  // charge climbs 3 a frame; the idol needs more than 90
constexpr int kSafeHoldFrames = 33;    // let go after this many frames, a release is still a plain whip
constexpr float kPickUpReach = 31.0f;
constexpr float kSpecialSafeDistance = 320.0f;  // a special let go farther than this from a partner cannot reach it
constexpr float kHomeReach = 14.0f;
constexpr float kCarryOffset = 16.0f;
constexpr float kLowLife = 3.0f;  // of 9: three or four more bites and the carrier is down
constexpr float kRivalNear = 250.0f;     // a rival this close takes a dropped idol before it is picked up again
constexpr float kFarFromHome = 400.0f;
constexpr int kHoundingWhips = 2;  // whips at a carrier, not at zombies, that show a rival contests every carry
// While one player is down every zombie goes for the other, and with both
// down they rush the idol, which forty bites destroy: a computer left standing
// alone keeps out of reach (a player walks twice as fast as a zombie) rather
// than be bitten down too.
constexpr float kCrowdedNear = 44.0f;
constexpr float kOutlastLife = 6.0f;
constexpr float kOutlastCarrierLife = 4.5f;
constexpr float kNearlyHome = 200.0f;
constexpr int kIdleFrames = 600;  // a player that has not moved for 20 seconds is not playing
// After three minutes a rival stops running from the crowd while the other
// is down: the other's fall is its chance, and running for ever decides nothing.
constexpr int kLateFrames = 5400;
// After a minute and a half a hard rival that has been whipped while carrying
// chases a carrier only near the carrier's home: two such rivals chasing each
// other's every carry trade falls until the time runs out.
constexpr int kStopChasingFrames = 2700;
// A rival that gives way keeps this far off a lying idol its rival is nearer
// to, once that rival is this close to it.
constexpr float kGiveWayDistance = 160.0f;
constexpr float kRivalAtIdol = 200.0f;

// A small generator of the computer's own (the rules' generator is never touched).
struct Rng {
    uint64_t state = 1;
    void seed(uint64_t s) { state = s * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL; next(); }
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }
    bool percent(int p) { return below(100) < p; }
};

// How the skills differ: how soon they react, how fast and how well they whip,
// and how well they choose. None sees or does more than a person can.
struct SkillTraits {
    int thinkEvery;      // frames between fresh looks at the field (reaction time)
    int whipEvery;       // fewest frames between two whips (how fast the thumb is)
    int whipChance;      // percent of the chances to whip a zombie in reach that it takes
    int strayWhips;      // percent of looks on which it whips at nothing nearby
    int dropNear;        // a carrier puts the idol down to fight when this many zombies are this close (0: never)
    float dropRadius;
    int crowdCost;       // extra route cost of a tile holding a zombie (0: walks through crowds)
    float guardRadius;   // how far from the one it guards a partner goes after zombies
    float harryNear;     // a rival carrier this close to its home is chased and whipped
    bool harryAnywhere;  // chases a rival carrier wherever it is, unless that rival hounds carriers too
    bool keepUnderRival; // with the rival up and near, keeps carrying through zombies unless nearly down
    bool beginner;       // plays as a newcomer does: straight for the idol, straight home, no plans
    bool whipsRival;     // whips a rival standing in reach, wherever it is
    bool givesWay;       // never races its rival for the idol nor takes it out of the rival's hands
};

constexpr SkillTraits kTraits[4] = {
    // novice: a newcomer's play, the stand-in for a beginner at the keyboard
    {8, 5, 85, 10, 0, 0.0f, 0, 60.0f, 0.0f, false, false, true, true, false},
    // easy: wasteful whips, a little care for crowds, never whips nor chases its
    // rival, and leaves the idol to a rival that reaches it first
    {1, 5, 75, 4, 2, 44.0f, 45, 100.0f, 0.0f, false, false, false, false, true},
    // normal: sure, walks round crowds, whips a rival in reach, keeps carrying
    // through zombies while its rival is near
    {1, 4, 85, 1, 2, 44.0f, 60, 150.0f, 200.0f, false, true, false, true, false},
    // hard: quick, sure, walks round crowds, drops the idol to fight only
    // where the rival cannot take it, and contests every carry
    {1, 3, 100, 0, 2, 44.0f, 80, 170.0f, 400.0f, true, true, false, true, false},
};

struct Zombie {
    float x, y;
    float dist;  // from the thinker
};
constexpr int kMaxSeen = 64;

}  // namespace

struct ComputerMind {
    int seat = 0;
    ComputerSeat cfg;
    Rng rng;
    PadInput held;      // what it held after its last frame
    PadInput aim;       // the directions of its last fresh look
    int frame = 0;      // frames of play it has seen
    int nextLook = 0;   // the frame of its next fresh look
    int lastWhip = -100;
    int pressedAt = -1;  // the frame it pressed attack, -1 when not held
    bool whipPress = false;  // attack was pressed only to be let go next frame
    int gameStart = -1;
    int gameFirstFrame = 0;  // its frame count when this game began
    float otherX = 0, otherY = 0;
    int otherStill = 0;  // frames the other player has not moved
    bool otherWasWhipping = false;
    float lifeAtLastLook = 9.0f;
    int fightUntil = -1;  // a beginner fights back until this frame before it goes for the idol again
    bool friendInTheWay = false;  // its last look wanted a whip that could have reached its partner
    int houndedWhips = 0;  // whips the rival threw at it, not at zombies, while it carried far from home
    // How the other player is doing, as a partner judges it.
    bool otherWasDown = false;
    bool otherHeldIdol = false;
    int otherDowns = 0;      // times it went down
    int otherLostIdol = 0;   // carries that ended without a win
    int otherAwayFrames = 0; // frames it stayed far from the lying idol while it was free to fetch it
    // Thinking space, kept here so a frame allocates nothing.
    RouteField field;
    RouteCosts costs;
    Zombie seen[kMaxSeen];
    int seenCount = 0;
};

namespace {

ComputerSeat seatsInUse[2];
ComputerMind minds[2];
bool playing = false;

const SkillTraits& traits(const ComputerMind* m) { return kTraits[static_cast<int>(m->cfg.skill)]; }

const Player* mine(const App* app, int seat) { return seat == 1 ? &app->player1 : &app->player2; }
const Player* theirs(const App* app, int seat) { return seat == 1 ? &app->player2 : &app->player1; }

int tileOf(float v) { return v < 0 ? 0 : static_cast<int>(v) / kTileSize; }
float centreOf(int t) { return static_cast<float>(t * kTileSize + kTileSize / 2); }

float distance(float ax, float ay, float bx, float by) { return pixelDistance(ax - bx, ay - by); }

bool isDown(const Player* p) { return p->body.state == kStateDown; }

// Whether the player holds the idol now, as the screen shows it: up, with the
// idol riding in front of it. The idol's own picture row is no guide: it stays
// "held" after a carrier is bitten down, until someone picks it up again.
bool holdsIdol(const App* app, const Player* p) {
    return p->carrying && !isDown(p) &&
           distance(p->body.x, p->body.y, app->head.body.x, app->head.body.y) < kCarryOffset + 8.0f;
}

bool anyoneCarries(const App* app) { return holdsIdol(app, &app->player1) || holdsIdol(app, &app->player2); }

bool decided(const App* app) { return app->winner != nullptr || app->head.body.life <= 0; }

// Whether the other seat is this computer's partner, whom it never hurts.
bool otherIsFriend(const ComputerMind* m) {
    if (m->cfg.role == ComputerRole::Partner) return true;
    const ComputerSeat& other = seatsInUse[2 - m->seat];
    return other.on && other.role == ComputerRole::Partner;
}

// ---- looking at the field --------------------------------------------------------------

void lookAtZombies(ComputerMind* m, const App* app, float x, float y, float radius) {
    m->seenCount = 0;
    for (const Enemy& e : app->enemies) {
        if (!e.active || e.body.life <= 0 || e.body.state == kStateDown) continue;
        const float d = distance(x, y, e.body.x, e.body.y);
        if (d > radius) continue;
        if (m->seenCount < kMaxSeen) {
            m->seen[m->seenCount++] = Zombie{e.body.x, e.body.y, d};
        } else {
            // Full: keep the nearest.
            int far = 0;
            for (int i = 1; i < kMaxSeen; ++i)
                if (m->seen[i].dist > m->seen[far].dist) far = i;
            if (d < m->seen[far].dist) m->seen[far] = Zombie{e.body.x, e.body.y, d};
        }
    }
}

int zombiesWithin(const ComputerMind* m, float x, float y, float radius) {
    int n = 0;
    for (int i = 0; i < m->seenCount; ++i)
        if (distance(x, y, m->seen[i].x, m->seen[i].y) <= radius) ++n;
    return n;
}

const Zombie* nearestTo(const ComputerMind* m, float x, float y, float radius) {
    const Zombie* best = nullptr;
    float bestD = radius;
    for (int i = 0; i < m->seenCount; ++i) {
        const float d = distance(x, y, m->seen[i].x, m->seen[i].y);
        if (d <= bestD) {
            bestD = d;
            best = &m->seen[i];
        }
    }
    return best;
}

// What a whip thrown now would meet: each of its 36 strokes walked over the
// field as it stands (walls, bodies), the strokes `spread` degrees off their
// line. Counts the zombies it would cut down and the strokes that would reach
// the other player.
struct WhipForecast {
    int zombies = 0;
    int strokesOnOther = 0;
};

void forecastWhip(const App* app, const Body& me, int otherCode, int spread, WhipForecast* out) {
    bool counted[kEnemySlots / 32 + 1][32] = {};
    const int x0 = static_cast<int>(me.x), y0 = static_cast<int>(me.y);
    const int ownX = x0 / kTileSize, ownY = y0 / kTileSize;
    for (int i = 0; i < 36; ++i) {
        const int offset = i * 10;
        const float length = static_cast<float>(std::abs(offset - 180) / 180.0 * 32 * 1.2);
        const int a = static_cast<int>(static_cast<float>(offset) + me.angle + spread);
        const int dx = static_cast<int>(degreeCos(a % 360) * length);
        const int dy = static_cast<int>(-degreeSin(a % 360) * length);
        const int steps = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        const int sx = static_cast<int>(x0 - 0.2 * dx), sy = static_cast<int>(y0 - 0.2 * dy);
        const int ex = x0 + dx, ey = y0 + dy;
        for (int s = 0; s <= steps; ++s) {
            const int px = steps ? sx + (ex - sx) * s / steps : sx;
            const int py = steps ? sy + (ey - sy) * s / steps : sy;
            const int tx = px / kTileSize, ty = py / kTileSize;
            if (px < 0 || py < 0 || tx >= kTilesX || ty >= kTilesY) break;
            if (tx == ownX && ty == ownY) continue;
            const int code = app->occupantGrid[tx][ty];
            if (code == 0) continue;
            if (code == otherCode) ++out->strokesOnOther;
            if (code >= 4 && code - 4 < kEnemySlots) {
                const int slot = code - 4;
                if (app->enemies[slot].body.life > 0 && !counted[slot / 32][slot % 32]) {
                    counted[slot / 32][slot % 32] = true;
                    ++out->zombies;
                }
            }
            break;
        }
    }
}

// Whether any stroke of a whip now could reach the other player, over the
// whole random spread of a stroke.
bool whipCouldReachOther(const App* app, const Body& me, const Body& other, int otherCode) {
    if (other.state == kStateDown) return false;
    if (distance(me.x, me.y, other.x, other.y) > kWhipReach + 2 * kTileSize) return false;
    for (int spread = -10; spread <= 10; ++spread) {
        WhipForecast f;
        forecastWhip(app, me, otherCode, spread, &f);
        if (f.strokesOnOther > 0) return true;
    }
    return false;
}

// ---- moving -------------------------------------------------------------------------------

PadInput keysToward(float fromX, float fromY, float toX, float toY) {
    PadInput in;
    const double dx = toX - fromX, dy = fromY - toY;  // up the screen is positive
    if (std::fabs(dx) < 0.5 && std::fabs(dy) < 0.5) return in;
    double deg = std::atan2(dy, dx) * 180.0 / kPi;
    if (deg < 0) deg += 360.0;
    const int octant = static_cast<int>(std::lround(deg / 45.0)) % 8;
    static constexpr bool kR[8] = {1, 1, 0, 0, 0, 0, 0, 1};
    static constexpr bool kU[8] = {0, 1, 1, 1, 0, 0, 0, 0};
    static constexpr bool kL[8] = {0, 0, 0, 1, 1, 1, 0, 0};
    static constexpr bool kD[8] = {0, 0, 0, 0, 0, 1, 1, 1};
    in.right = kR[octant];
    in.up = kU[octant];
    in.left = kL[octant];
    in.down = kD[octant];
    return in;
}

bool straightOpen(const App* app, float ax, float ay, float bx, float by) {
    const float d = distance(ax, ay, bx, by);
    const int steps = static_cast<int>(d / 8.0f) + 1;
    for (int s = 0; s <= steps; ++s) {
        const float x = ax + (bx - ax) * s / steps, y = ay + (by - ay) * s / steps;
        const int tx = tileOf(x), ty = tileOf(y);
        if (tx >= kTilesX || ty >= kTilesY || app->obstacleGrid[tx][ty]) return false;
    }
    return true;
}

// The tile the other player stands or lies in: nobody walks through it.
void otherPlayersTile(const ComputerMind* m, const App* app, int* tx, int* ty) {
    const Body& o = theirs(app, m->seat)->body;
    *tx = tileOf(o.x);
    *ty = tileOf(o.y);
}

bool lineCrossesTile(float ax, float ay, float bx, float by, int tx, int ty) {
    const float d = distance(ax, ay, bx, by);
    const int steps = static_cast<int>(d / 8.0f) + 1;
    for (int s = 0; s <= steps; ++s)
        if (tileOf(ax + (bx - ax) * s / steps) == tx && tileOf(ay + (by - ay) * s / steps) == ty) return true;
    return false;
}

constexpr int kOtherPlayerCost = 400;

void fillCosts(ComputerMind* m, const App* app, int crowdCost) {
    std::memset(m->costs, 0, sizeof(m->costs));
    int ox = 0, oy = 0;
    otherPlayersTile(m, app, &ox, &oy);
    if (ox < kTilesX && oy < kTilesY) m->costs[ox][oy] += kOtherPlayerCost;
    if (crowdCost <= 0) return;
    for (const Enemy& e : app->enemies) {
        if (!e.active || e.body.life <= 0 || e.body.state == kStateDown) continue;
        const int tx = tileOf(e.body.x), ty = tileOf(e.body.y);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = tx + dx, y = ty + dy;
                if (x < 0 || y < 0 || x >= kTilesX || y >= kTilesY) continue;
                m->costs[x][y] += (dx == 0 && dy == 0) ? crowdCost : crowdCost / 3;
            }
    }
}

// Directions that take the body toward (gx, gy) round the arena's obstacles.
PadInput walkTo(ComputerMind* m, const App* app, const Body& me, float gx, float gy, int crowdCost) {
    int ox = 0, oy = 0;
    otherPlayersTile(m, app, &ox, &oy);
    const bool otherInTheWay = (ox != tileOf(me.x) || oy != tileOf(me.y)) && (ox != tileOf(gx) || oy != tileOf(gy)) &&
                               lineCrossesTile(me.x, me.y, gx, gy, ox, oy);
    if (!otherInTheWay && straightOpen(app, me.x, me.y, gx, gy) && distance(me.x, me.y, gx, gy) < 3 * kTileSize)
        return keysToward(me.x, me.y, gx, gy);
    fillCosts(m, app, crowdCost);
    routeFill(app, &m->costs, tileOf(gx), tileOf(gy), &m->field);
    int nx = 0, ny = 0;
    const int tx = tileOf(me.x), ty = tileOf(me.y);
    if (!routeNext(app, &m->field, tx, ty, &nx, &ny)) return keysToward(me.x, me.y, gx, gy);
    // Look one tile further when the way there is straight, to cut corners cleanly.
    int nnx = 0, nny = 0;
    if (routeNext(app, &m->field, nx, ny, &nnx, &nny) &&
        straightOpen(app, me.x, me.y, centreOf(nnx), centreOf(nny)))
        return keysToward(me.x, me.y, centreOf(nnx), centreOf(nny));
    return keysToward(me.x, me.y, centreOf(nx), centreOf(ny));
}

// A carrier's last steps: the directions that bring the idol, which rides in
// front, closest to home after this frame's step.
PadInput carryOnto(const Body& me, float homeX, float homeY) {
    PadInput best;
    float bestD = 1e9f;
    for (int octant = 0; octant < 8; ++octant) {
        const float heading = octant * 45.0f;
        float angle = me.angle;
        angle_rotate(&angle, heading, me.turnRate);
        const double h = std::round(angle / 15.0f) * 15.0;
        const float x = me.x + static_cast<float>(degreeCos(h) * 1.0);
        const float y = me.y - static_cast<float>(degreeSin(h) * 1.0);
        const float hx = x + static_cast<float>(degreeCos(angle) * kCarryOffset);
        const float hy = y - static_cast<float>(degreeSin(angle) * kCarryOffset);
        const float d = distance(hx, hy, homeX, homeY);
        if (d < bestD) {
            bestD = d;
            best = keysToward(0, 0, static_cast<float>(degreeCos(heading) * 10),
                              static_cast<float>(-degreeSin(heading) * 10));
        }
    }
    return best;
}

// ---- deciding ------------------------------------------------------------------------------

struct Choice {
    PadInput dirs;
    enum Attack { Keep, Hold, Release, Whip } attack = Keep;
};

int frameHeld(const ComputerMind* m) { return m->pressedAt < 0 ? 0 : m->frame - m->pressedAt; }

// Whips the zombies in reach when the whip would meet some, the thumb is
// ready, and no stroke could reach a friend.
bool wantsWhip(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    const SkillTraits& t = traits(m);
    if (m->frame - m->lastWhip < t.whipEvery) return false;
    const int otherCode = m->seat == 1 ? 3 : 2;
    WhipForecast f;
    forecastWhip(app, me, otherCode, 0, &f);
    bool want = f.zombies > 0 && m->rng.percent(t.whipChance);
    if (!want && m->rng.percent(t.strayWhips)) want = true;
    // A rival also whips the other player when it stands in reach.
    if (!otherIsFriend(m) && t.whipsRival && f.strokesOnOther >= 4) want = true;
    if (!want) return false;
    if (otherIsFriend(m) && whipCouldReachOther(app, me, other->body, otherCode)) {
        m->friendInTheWay = true;
        return false;
    }
    return true;
}

// Fighting where it stands: toward the nearest zombie, whipping when it can.
Choice fight(ComputerMind* m, const App* app, const Body& me, const Player* other, const Zombie* z) {
    Choice c;
    if (z) c.dirs = keysToward(me.x, me.y, z->x, z->y);
    if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
    return c;
}

// Where to stand to pick the idol up: the point nearest the idol, within
// reach, of a tile beside it (or its own) that no body or wall fills, the
// nearest such point to the walker. A fallen carrier lies in the idol's own
// tile, and nobody can step into that tile while it lies there.
void pickUpSpot(const App* app, const Body& me, float* sx, float* sy) {
    const Body& head = app->head.body;
    const int hx = tileOf(head.x), hy = tileOf(head.y);
    const int ownX = tileOf(me.x), ownY = tileOf(me.y);
    float best = 1e9f;
    *sx = head.x;
    *sy = head.y;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int tx = hx + dx, ty = hy + dy;
            if (tx < 0 || ty < 0 || tx >= kTilesX || ty >= kTilesY) continue;
            if (app->solidGrid[tx][ty] != 0 && !(tx == ownX && ty == ownY)) continue;
            const float lo = 3.0f, hi = kTileSize - 3.0f;
            const float x = std::fmin(std::fmax(head.x, tx * kTileSize + lo), tx * kTileSize + hi);
            const float y = std::fmin(std::fmax(head.y, ty * kTileSize + lo), ty * kTileSize + hi);
            if (distance(x, y, head.x, head.y) > kPickUpReach - 5.0f) continue;
            const float d = distance(me.x, me.y, x, y);
            if (d < best) {
                best = d;
                *sx = x;
                *sy = y;
            }
        }
}

// Going for the idol: held attack so the charge is up on arrival.
Choice fetchIdol(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    const SkillTraits& t = traits(m);
    const Body& head = app->head.body;
    Choice c;
    float sx, sy;
    pickUpSpot(app, me, &sx, &sy);
    c.dirs = walkTo(m, app, me, sx, sy, t.crowdCost);
    const float d = distance(me.x, me.y, head.x, head.y);
    const int framesAway = static_cast<int>((d - kPickUpReach) / 4.0f);
    const Zombie* z = nearestTo(m, me.x, me.y, 48.0f);
    if (z && frameHeld(m) < kPickUpHoldFrames - 8) {
        // Too busy to charge: clear the way first.
        Choice f = fight(m, app, me, other, z);
        if (m->pressedAt >= 0 && f.attack != Choice::Whip) f.attack = Choice::Release;
        return f;
    }
    if (framesAway <= kPickUpHoldFrames + 2 || m->pressedAt >= 0) {
        c.attack = Choice::Hold;
        // Standing at the idol while the charge climbs: stay put.
        if (d < kPickUpReach - 1.0f) c.dirs = PadInput{};
    } else if (wantsWhip(m, app, me, other)) {
        c.attack = Choice::Whip;
    }
    return c;
}

// Whether a rival stands up near enough to take the idol if it were put down.
bool rivalNear(const ComputerMind* m, const App* app, const Body& me) {
    const Player* other = theirs(app, m->seat);
    return !otherIsFriend(m) && !isDown(other) && distance(me.x, me.y, other->body.x, other->body.y) < kRivalNear;
}

// Carrying home, or putting the idol down to clear the way.
Choice carryHome(ComputerMind* m, const App* app, const Body& me, const Player* self) {
    const SkillTraits& t = traits(m);
    Choice c;
    c.attack = Choice::Hold;
    const float hx = static_cast<float>(self->homeX), hy = static_cast<float>(self->homeY);
    int dropNear = t.dropNear;
    if (t.keepUnderRival && rivalNear(m, app, me)) dropNear = self->body.life < kLowLife ? t.dropNear : 0;
    // Beside a friend who fights for it, a carrier keeps going unless nearly down.
    const Player* other = theirs(app, m->seat);
    if (otherIsFriend(m) && !isDown(other) && distance(me.x, me.y, other->body.x, other->body.y) < 160.0f &&
        self->body.life >= kLowLife)
        dropNear = 0;
    if (dropNear > 0 && zombiesWithin(m, me.x, me.y, t.dropRadius) >= dropNear) {
        c.attack = Choice::Release;  // drops the idol; the next looks fight
        return c;
    }
    if (distance(me.x, me.y, hx, hy) < 3.0f * kTileSize && straightOpen(app, me.x, me.y, hx, hy))
        c.dirs = carryOnto(me, hx, hy);
    else
        c.dirs = walkTo(m, app, me, hx, hy, t.crowdCost * 2);
    return c;
}

// Chasing the other player to make it drop the idol.
Choice harry(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    Choice c;
    c.dirs = walkTo(m, app, me, other->body.x, other->body.y, 0);
    if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
    return c;
}

// A partner's escort: after the zombies nearest the one it guards, else at
// its side, a little ahead of it toward its home when it carries.
Choice escort(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    const SkillTraits& t = traits(m);
    const Body& ward = isDown(other) ? app->head.body : other->body;
    lookAtZombies(m, app, ward.x, ward.y, t.guardRadius);
    const Zombie* z = nearestTo(m, ward.x, ward.y, t.guardRadius);
    Choice c;
    if (!isDown(other) && distance(me.x, me.y, ward.x, ward.y) < kTileSize) {
        // Standing on its partner blocks them both: step off first.
        c.dirs = keysToward(me.x, me.y, me.x + (me.x - ward.x), me.y + (me.y - ward.y));
    } else if (z) {
        c.dirs = walkTo(m, app, me, z->x, z->y, 0);
        if (distance(me.x, me.y, z->x, z->y) < 2 * kTileSize) c.dirs = keysToward(me.x, me.y, z->x, z->y);
    } else {
        float gx = ward.x, gy = ward.y;
        if (other->carrying) {
            const float hx = static_cast<float>(other->homeX), hy = static_cast<float>(other->homeY);
            const float d = distance(ward.x, ward.y, hx, hy);
            if (d > 1) {
                gx += (hx - ward.x) / d * 56.0f;
                gy += (hy - ward.y) / d * 56.0f;
            }
        }
        if (distance(me.x, me.y, gx, gy) > 40.0f) c.dirs = walkTo(m, app, me, gx, gy, 0);
    }
    m->friendInTheWay = false;
    if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
    else if (m->friendInTheWay && !isDown(other))
        // Its partner stands where the whip would land: a step away from it
        // opens the way for the next whip.
        c.dirs = keysToward(me.x, me.y, me.x + (me.x - ward.x), me.y + (me.y - ward.y));
    return c;
}

// Watching the rival while carrying: a whip it throws at the carrier with no
// zombie beside it, far from the carrier's home, is a rival that contests
// every carry.
void watchRival(ComputerMind* m, const App* app) {
    const Player* self = mine(app, m->seat);
    const Body& other = theirs(app, m->seat)->body;
    const bool whipping = other.state == kStateAttack;
    if (whipping && !m->otherWasWhipping && self->carrying && !otherIsFriend(m) &&
        distance(self->body.x, self->body.y, other.x, other.y) < kWhipReach + 16.0f &&
        !nearestTo(m, other.x, other.y, 56.0f) &&
        distance(self->body.x, self->body.y, static_cast<float>(self->homeX), static_cast<float>(self->homeY)) >
            kFarFromHome)
        ++m->houndedWhips;
    m->otherWasWhipping = whipping;
}

// Whether to chase the rival carrier. Near its home, always. A hard one
// chases it anywhere, since a carrier cannot whip back; but against a rival
// that does the same, chasing every carry only trades falls for ever, so
// it lets the rival carry and takes the idol back nearer the rival's home,
// and so too after a minute and a half once that rival has whipped it at all.
bool wantsToHarry(const ComputerMind* m, const Player* other) {
    const SkillTraits& t = traits(m);
    if (isDown(other)) return false;
    const float fromHome =
        distance(other->body.x, other->body.y, static_cast<float>(other->homeX), static_cast<float>(other->homeY));
    if (fromHome < t.harryNear) return true;
    if (m->frame - m->gameFirstFrame > kStopChasingFrames && m->houndedWhips >= 1) return false;
    return t.harryAnywhere && m->houndedWhips < kHoundingWhips;
}

// Leaving the rival its carry: it keeps within a few tiles of the carrier,
// its charge let go so that it never takes the idol out of the carrier's
// hands, and fights the zombies at hand until the idol is put down.
Choice waitForDrop(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    const Zombie* z = nearestTo(m, me.x, me.y, 2 * kTileSize);
    Choice c = fight(m, app, me, other, z);
    if (!z && distance(me.x, me.y, other->body.x, other->body.y) > 3 * kTileSize)
        c.dirs = walkTo(m, app, me, other->body.x, other->body.y, traits(m).crowdCost);
    if (m->pressedAt >= 0 && c.attack != Choice::Whip) c.attack = Choice::Release;
    return c;
}

// Whether it gives its rival the lying idol: the rival is up, nearer to the
// idol and nearly there. Racing it there only brings both into one scrum.
bool givesWayAtIdol(const ComputerMind* m, const App* app, const Body& me, const Player* other) {
    if (!traits(m).givesWay || isDown(other) || anyoneCarries(app)) return false;
    const Body& head = app->head.body;
    const float theirs = distance(other->body.x, other->body.y, head.x, head.y);
    return theirs < kRivalAtIdol && theirs < distance(me.x, me.y, head.x, head.y);
}

// Giving way: it keeps its distance from the idol, fighting the zombies
// that come to it, its charge let go.
Choice keepOffIdol(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    const Body& head = app->head.body;
    const Zombie* z = nearestTo(m, me.x, me.y, 2 * kTileSize);
    Choice c = fight(m, app, me, other, z);
    const float d = distance(me.x, me.y, head.x, head.y);
    if (!z && d < kGiveWayDistance && d > 1.0f)
        c.dirs = walkTo(m, app, me, head.x + (me.x - head.x) / d * kGiveWayDistance,
                        head.y + (me.y - head.y) / d * kGiveWayDistance, traits(m).crowdCost);
    if (m->pressedAt >= 0 && c.attack != Choice::Whip) c.attack = Choice::Release;
    return c;
}

// A beginner's play: straight for the idol by the shortest way, the attack
// key held once beside it, straight home with it; otherwise after whoever
// holds the idol, whipping at whatever is in reach now and then.
Choice playAsBeginner(ComputerMind* m, const App* app, const Body& me, const Player* self, const Player* other) {
    const bool bitten = me.life < m->lifeAtLastLook - 0.5f;
    m->lifeAtLastLook = me.life;
    const Zombie* z = nearestTo(m, me.x, me.y, kWhipReach + 8.0f);
    Choice c;
    if (self->carrying) {
        // Bitten while carrying, a beginner lets go of the key to whip back,
        // and so puts the idol down.
        if (bitten && z) {
            m->fightUntil = m->frame + 90;
            c.attack = Choice::Release;
            return c;
        }
        return carryHome(m, app, me, self);
    }
    if (m->frame < m->fightUntil) {
        if (z) c.dirs = keysToward(me.x, me.y, z->x, z->y);
        if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
        else if (m->pressedAt >= 0) c.attack = Choice::Release;
        return c;
    }
    const Body& head = app->head.body;
    if (anyoneCarries(app)) {
        // Follows the carrier, a little off it when it is a friend.
        if (!otherIsFriend(m) || distance(me.x, me.y, other->body.x, other->body.y) > 56.0f)
            c.dirs = walkTo(m, app, me, other->body.x, other->body.y, 0);
        if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
        else if (m->pressedAt >= 0) c.attack = Choice::Release;
        return c;
    }
    float sx, sy;
    pickUpSpot(app, me, &sx, &sy);
    c.dirs = walkTo(m, app, me, sx, sy, 0);
    const float d = distance(me.x, me.y, head.x, head.y);
    if (d < 56.0f || m->pressedAt >= 0) {
        c.attack = Choice::Hold;
        if (d < kPickUpReach - 4.0f) c.dirs = PadInput{};
    } else if (wantsWhip(m, app, me, other)) {
        c.attack = Choice::Whip;
    }
    return c;
}

// Whether its player is going to pick the idol up: up beside it with the
// key held (its charge bar filling). A partner then leaves the idol to it,
// since two full charges beside the idol both take it.
bool playerAboutToTakeIdol(const App* app, const Player* other) {
    if (isDown(other) || anyoneCarries(app)) return false;
    const float d = distance(other->body.x, other->body.y, app->head.body.x, app->head.body.y);
    return d < kPickUpReach + 32.0f && other->charge > 0;
}

// A partner judges its player: it carries the idol home itself when the
// player is down, idle, far from the idol while free to fetch it, or has
// already lost the idol or gone down often; a player who carries, or goes
// for the idol and has not failed, keeps the carrier's role.
bool partnerCarriesItself(const ComputerMind* m, const App* app, const Body& me, const Player* other) {
    if (anyoneCarries(app)) return false;
    if (playerAboutToTakeIdol(app, other)) return false;
    if (isDown(other)) return true;
    if (m->otherStill > 45) return true;
    if (m->otherLostIdol >= 1 || m->otherDowns >= 2) return true;
    const Body& head = app->head.body;
    const float mine = distance(me.x, me.y, head.x, head.y);
    const float theirs = distance(other->body.x, other->body.y, head.x, head.y);
    if (theirs > 160.0f && m->otherAwayFrames > 150) return true;
    // Otherwise whoever is nearer: a player that has not failed yet keeps a
    // clear lead; a computer carries as well as most players.
    return mine < theirs + 40.0f;
}

// Running from the zombies at hand: the open direction, of eight, that
// leaves the nearest of them furthest behind; whipping those in reach.
Choice runFromZombies(ComputerMind* m, const App* app, const Body& me, const Player* other) {
    Choice c;
    float best = -1.0f;
    for (int i = 0; i < 8; ++i) {
        const float x = me.x + static_cast<float>(degreeCos(i * 45.0) * 40.0);
        const float y = me.y - static_cast<float>(degreeSin(i * 45.0) * 40.0);
        if (!straightOpen(app, me.x, me.y, x, y)) continue;
        float nearest = 1e9f;
        for (int z = 0; z < m->seenCount; ++z)
            nearest = std::fmin(nearest, distance(x, y, m->seen[z].x, m->seen[z].y));
        if (nearest > best) {
            best = nearest;
            c.dirs = keysToward(me.x, me.y, x, y);
        }
    }
    if (wantsWhip(m, app, me, other)) c.attack = Choice::Whip;
    else if (m->pressedAt >= 0) c.attack = Choice::Release;
    return c;
}

// Whether it is left standing alone with the crowd upon it. A rival runs
// only when low on life, and not late in a match: the other one down is its chance. A partner also
// keeps out of a crowd at full life, since its player will be back to help;
// beside a player who never moves, running for ever would decide nothing.
bool mustOutlast(const ComputerMind* m, const Body& me, const Player* other) {
    if (!isDown(other)) return false;
    const bool partner = m->cfg.role == ComputerRole::Partner;
    if (partner && m->otherStill >= kIdleFrames) return false;
    if (!partner && m->frame - m->gameFirstFrame > kLateFrames) return false;
    const int crowd = me.life < kOutlastLife ? 1 : partner ? 3 : kMaxSeen + 1;
    return zombiesWithin(m, me.x, me.y, kCrowdedNear) >= crowd;
}

Choice decide(ComputerMind* m, const App* app) {
    const Player* self = mine(app, m->seat);
    const Player* other = theirs(app, m->seat);
    const Body& me = self->body;
    lookAtZombies(m, app, me.x, me.y, 200.0f);
    watchRival(m, app);
    if (traits(m).beginner) return playAsBeginner(m, app, me, self, other);
    if (mustOutlast(m, me, other)) {
        if (!self->carrying) return runFromZombies(m, app, me, other);
        // A carrier runs only when nearly down and still far from home: it
        // puts the idol down to run at full speed.
        const float home = distance(me.x, me.y, static_cast<float>(self->homeX), static_cast<float>(self->homeY));
        if (me.life < kOutlastCarrierLife && home > kNearlyHome) {
            Choice c;
            c.attack = Choice::Release;
            return c;
        }
    }
    if (self->carrying) return carryHome(m, app, me, self);
    const bool friendCarries = other->carrying && otherIsFriend(m);
    if (other->carrying && !friendCarries && wantsToHarry(m, other)) return harry(m, app, me, other);
    if (other->carrying && !friendCarries && traits(m).givesWay) return waitForDrop(m, app, me, other);
    const bool escorting = friendCarries || (m->cfg.role == ComputerRole::Partner && !partnerCarriesItself(m, app, me, other));
    if (escorting) {
        Choice c = escort(m, app, me, other);
        if (m->pressedAt >= 0 && c.attack != Choice::Whip) c.attack = Choice::Release;
        return c;
    }
    if (!otherIsFriend(m) && givesWayAtIdol(m, app, me, other)) return keepOffIdol(m, app, me, other);
    return fetchIdol(m, app, me, other);
}

// ---- the hands ------------------------------------------------------------------------------

PadInput act(ComputerMind* m, const App* app, const Choice& c) {
    PadInput in = c.dirs;
    in.attack = m->held.attack;
    switch (c.attack) {
    case Choice::Keep: break;
    case Choice::Hold: in.attack = true; break;
    case Choice::Release: in.attack = false; break;
    case Choice::Whip:
        if (m->held.attack) {
            in.attack = false;  // let go of what it held: that is the whip
        } else {
            in.attack = true;   // press now, let go on the next frame
            m->whipPress = true;
        }
        break;
    }
    (void)app;
    return in;
}

void noteOther(ComputerMind* m, const App* app) {
    const Body& o = theirs(app, m->seat)->body;
    if (std::fabs(o.x - m->otherX) < 0.01f && std::fabs(o.y - m->otherY) < 0.01f)
        ++m->otherStill;
    else
        m->otherStill = 0;
    m->otherX = o.x;
    m->otherY = o.y;
    const Player* other = theirs(app, m->seat);
    const bool down = isDown(other);
    const bool holds = holdsIdol(app, other);
    if (down && !m->otherWasDown) ++m->otherDowns;
    if (m->otherHeldIdol && !holds && !app->winner) ++m->otherLostIdol;
    if (!down && !anyoneCarries(app) && distance(o.x, o.y, app->head.body.x, app->head.body.y) > 160.0f)
        ++m->otherAwayFrames;
    m->otherWasDown = down;
    m->otherHeldIdol = holds;
}

void forgetGame(ComputerMind* m, const App* app) {
    m->gameStart = app->gameStartTime;
    m->gameFirstFrame = m->frame;
    m->nextLook = m->frame;
    m->lastWhip = -100;
    m->otherStill = 0;
    m->otherWasWhipping = false;
    m->houndedWhips = 0;
    m->otherWasDown = m->otherHeldIdol = false;
    m->otherDowns = m->otherLostIdol = m->otherAwayFrames = 0;
    m->lifeAtLastLook = 9.0f;
    m->fightUntil = -1;
}

}  // namespace

// ---- names ---------------------------------------------------------------------------------------

bool parseComputerRole(const std::string& word, ComputerRole* role) {
    if (word == "rival") *role = ComputerRole::Rival;
    else if (word == "partner") *role = ComputerRole::Partner;
    else return false;
    return true;
}

bool parseComputerSkill(const std::string& word, ComputerSkill* skill) {
    if (word == "novice") *skill = ComputerSkill::Novice;
    else if (word == "easy") *skill = ComputerSkill::Easy;
    else if (word == "normal") *skill = ComputerSkill::Normal;
    else if (word == "hard") *skill = ComputerSkill::Hard;
    else return false;
    return true;
}

const char* computerRoleName(ComputerRole role) { return role == ComputerRole::Rival ? "rival" : "partner"; }

const char* computerSkillName(ComputerSkill skill) {
    switch (skill) {
    case ComputerSkill::Novice: return "novice";
    case ComputerSkill::Easy: return "easy";
    case ComputerSkill::Normal: return "normal";
    case ComputerSkill::Hard: return "hard";
    }
    return "normal";
}

std::string computerFooterLine(const ComputerSeat seats[2]) {
    auto who = [](const ComputerSeat& s) {
        return std::string("the computer, ") + computerRoleName(s.role) + ", " + computerSkillName(s.skill);
    };
    if (seats[0].on && seats[1].on) return "player 1: " + who(seats[0]) + "; player 2: " + who(seats[1]);
    if (seats[1].on) return "player 2: " + who(seats[1]);
    if (seats[0].on) return "player 1: " + who(seats[0]);
    return "";
}

int computerFooterX(const std::string& line) {
    const int x = 512 - static_cast<int>(line.size()) * 5;
    return x < 8 ? 8 : x;
}

// ---- the players ---------------------------------------------------------------------------------

void computerStart(const ComputerSeat seats[2], uint32_t matchSeed) {
    int bits = 0;
    for (int i = 0; i < 2; ++i) {
        seatsInUse[i] = seats[i];
        minds[i] = ComputerMind{};
        minds[i].seat = i + 1;
        minds[i].cfg = seats[i];
        minds[i].rng.seed(static_cast<uint64_t>(matchSeed) * 2 + static_cast<uint64_t>(i));
        if (seats[i].on) bits |= 1 << i;
    }
    playing = bits != 0;
    setComputerSeats(bits);
}

void computerStop() {
    const ComputerSeat none[2];
    computerStart(none, 0);
}

bool computerPlaying() { return playing; }

const ComputerSeat* computerSeatsInUse() { return seatsInUse; }

ComputerMind* computerMind(int seat) {
    if (seat != 1 && seat != 2) return nullptr;
    ComputerMind* m = &minds[seat - 1];
    m->seat = seat;
    return m;
}

PadInput computerThink(ComputerMind* m, const App* app) {
    if (m->gameStart != app->gameStartTime) forgetGame(m, app);
    const Player* self = mine(app, m->seat);
    noteOther(m, app);
    PadInput in = m->held;
    if (isDown(self) || decided(app)) {
        in = PadInput{};
    } else if (m->whipPress) {
        // Pressed last frame only to whip: let go now.
        m->whipPress = false;
        in.attack = false;
    } else if (m->frame >= m->nextLook) {
        m->nextLook = m->frame + traits(m).thinkEvery;
        const Choice c = decide(m, app);
        in = act(m, app, c);
        m->aim = c.dirs;
    }
    // Beside a partner it lets go before the charge turns a whip into the
    // special, whose flight it cannot steer clear of its partner.
    const Body& friendBody = theirs(app, m->seat)->body;
    // The special flies straight ahead to the first wall: only far off and
    // well aside of that line is a partner out of its way.
    // atan2 of floats (atan2f): mingw-w64's is a last bit off glibc's for about
    // one offset in six, which matters only within 1e-5 degrees of the 60.
    const double toFriend = std::atan2(self->body.y - friendBody.y, friendBody.x - self->body.x) * 180.0 / kPi;
    const double off = std::fabs(std::remainder(toFriend - self->body.angle, 360.0));
    const bool specialCouldReachFriend =
        off < 60.0 || distance(self->body.x, self->body.y, friendBody.x, friendBody.y) < kSpecialSafeDistance;
    if (in.attack && m->held.attack && otherIsFriend(m) && specialCouldReachFriend && !self->carrying &&
        frameHeld(m) >= kSafeHoldFrames)
        in.attack = false;
    // Two full charges beside the idol both take it: while its partner holds
    // the idol, or is about to take it, it never brings a full charge near.
    if (in.attack && otherIsFriend(m) && !self->carrying && frameHeld(m) >= kPickUpHoldFrames - 4) {
        const Player* other = theirs(app, m->seat);
        const bool playersIdol = holdsIdol(app, other) || playerAboutToTakeIdol(app, other);
        if (playersIdol && distance(self->body.x, self->body.y, app->head.body.x, app->head.body.y) < kPickUpReach + 20.0f)
            in.attack = false;
    }
    if (in.attack && !m->held.attack) m->pressedAt = m->frame;
    if (!in.attack && m->held.attack) {
        m->pressedAt = -1;
        if (!self->carrying) m->lastWhip = m->frame;
    }
    m->held = in;
    ++m->frame;
    return in;
}

namespace {

// The pad events that turn what a seat held into what it holds now.
void queueChange(int seat, const PadInput& before, const PadInput& now) {
    const int pad = kComputerPad + seat - 1;
    auto hat = [](const PadInput& in) {
        return static_cast<Uint8>((in.up ? SDL_HAT_UP : 0) | (in.right ? SDL_HAT_RIGHT : 0) |
                                  (in.down ? SDL_HAT_DOWN : 0) | (in.left ? SDL_HAT_LEFT : 0));
    };
    if (hat(before) != hat(now)) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_JOYHATMOTION;
        e.jhat.type = SDL_JOYHATMOTION;
        e.jhat.which = static_cast<Uint8>(pad);
        e.jhat.hat = 0;
        e.jhat.value = hat(now);
        queueFrontEvent(e);
    }
    if (before.attack != now.attack) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = now.attack ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.type = e.type;
        e.jbutton.which = static_cast<Uint8>(pad);
        e.jbutton.button = 0;
        e.jbutton.state = now.attack ? SDL_PRESSED : SDL_RELEASED;
        queueFrontEvent(e);
    }
}

}  // namespace

void computerFrame(const App* app) {
    if (!playing || !inPlay(app)) return;
    for (int i = 0; i < 2; ++i) {
        if (!seatsInUse[i].on) continue;
        ComputerMind* m = &minds[i];
        const PadInput before = m->held;
        const PadInput now = computerThink(m, app);
        queueChange(i + 1, before, now);
    }
}
