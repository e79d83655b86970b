#include "state/save.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- what a save copies ------------------------------------------------------------
//
// App is copied as bytes, in three runs that leave out the two large arrays:
// the path slots' banks (kept aside slot by slot, below) and the blood ring
// (of which only the splats fallen are copied).

constexpr size_t kBankStart = offsetof(App, paths) + offsetof(PathTables, pathBank);
constexpr size_t kBankEnd = offsetof(App, paths) + sizeof(PathTables);
constexpr size_t kSplatsStart = offsetof(App, blood) + offsetof(BloodLog, splats);
constexpr size_t kSplatsEnd = offsetof(App, blood) + sizeof(BloodLog);
static_assert(kBankEnd <= kSplatsStart, "the banks come before the blood");

struct Run {
    size_t begin;
    size_t end;
};
constexpr Run kRuns[] = {{0, kBankStart}, {kBankEnd, kSplatsStart}, {kSplatsEnd, sizeof(App)}};
constexpr size_t kRunBytes = kBankStart + (kSplatsStart - kBankEnd) + (sizeof(App) - kSplatsEnd);

// The pictures, sheets and drawing's own accounts: the game's surroundings,
// which a restore leaves as they are now.
struct Surroundings {
    SDL_Surface* screen;
    Sprite enemySprite;
    SDL_Surface* hearts[5];
    SDL_Surface* mapImage;
    SDL_Surface* hitMapImage;
    SDL_Surface* menuPicture;
    SDL_Surface* logoImage;
    SDL_Surface* chargeBarImage;
    SDL_Surface* bloodImage;
    SDL_Surface* sponsorImage;
    Sprite sheets[6];
    int framesPerLook;
    int looks;
    SDL_Surface* cleanArena;
    ArenaPainting painted;
};

Surroundings surroundingsOf(const App* a) {
    return Surroundings{a->screen,
                        a->enemySprite,
                        {a->heartFull, a->heartEmpty, a->heartQuarter, a->heartHalf, a->heartThreeQuarters},
                        a->mapImage,
                        a->hitMapImage,
                        a->menuPicture,
                        a->logoImage,
                        a->chargeBarImage,
                        a->bloodImage,
                        a->sponsorImage,
                        {a->player1.sprite, a->player1.specialSprite, a->player2.sprite, a->player2.specialSprite,
                         a->head.sprite, a->head.specialSprite},
                        a->enemyFramesPerVariant,
                        a->enemyVariantCount,
                        a->cleanArena,
                        a->painted};
}

void putBack(App* a, const Surroundings& s) {
    a->screen = s.screen;
    a->enemySprite = s.enemySprite;
    a->heartFull = s.hearts[0];
    a->heartEmpty = s.hearts[1];
    a->heartQuarter = s.hearts[2];
    a->heartHalf = s.hearts[3];
    a->heartThreeQuarters = s.hearts[4];
    a->mapImage = s.mapImage;
    a->hitMapImage = s.hitMapImage;
    a->menuPicture = s.menuPicture;
    a->logoImage = s.logoImage;
    a->chargeBarImage = s.chargeBarImage;
    a->bloodImage = s.bloodImage;
    a->sponsorImage = s.sponsorImage;
    a->player1.sprite = s.sheets[0];
    a->player1.specialSprite = s.sheets[1];
    a->player2.sprite = s.sheets[2];
    a->player2.specialSprite = s.sheets[3];
    a->head.sprite = s.sheets[4];
    a->head.specialSprite = s.sheets[5];
    a->enemyFramesPerVariant = s.framesPerLook;
    a->enemyVariantCount = s.looks;
    a->cleanArena = s.cleanArena;
    a->painted = s.painted;
}

// The splats fallen, oldest first, as ring positions.
size_t splatsKept(uint32_t total) { return total < static_cast<uint32_t>(kBloodSplats) ? total : kBloodSplats; }

// ---- the banks' history ---------------------------------------------------------------

constexpr int kBankInts = kPathBankPairs * 2;
constexpr size_t kJournalEntries = 2048;  // at most 60 slots a frame: over 30 frames of history

struct JournalEntry {
    int slot;
    int bank[kBankInts];  // the slot as it was before the write
};

struct Save {
    int number = 0;  // 0: empty
    uint64_t journalMark = 0;  // journal length when saved
    std::vector<unsigned char> bytes;
};

}  // namespace

struct GameSaves {
    App* game = nullptr;
    int keep = 0;
    Save saves[64];
    int latest = 0;  // the newest save's number, whose slot writes the journal keeps
    std::vector<JournalEntry> journal;  // a ring of kJournalEntries
    uint64_t journalLength = 0;         // entries ever written (the ring holds the last ones)
    std::vector<int> keptFor;           // per slot: the save its old bank was last kept for
};

namespace {

GameSaves* openRegistry[8];

GameSaves* savesOfBoundTables() {
    for (GameSaves* s : openRegistry)
        if (s && &s->game->paths == pathTables) return s;
    return nullptr;
}

// Before a search writes a slot: keep the slot as it was, once per save.
void keepSlot(int slot) {
    GameSaves* s = savesOfBoundTables();
    if (!s || s->latest == 0 || s->keptFor[slot] == s->latest) return;
    JournalEntry& e = s->journal[s->journalLength % kJournalEntries];
    e.slot = slot;
    std::memcpy(e.bank, s->game->paths.pathBank[slot], sizeof e.bank);
    ++s->journalLength;
    s->keptFor[slot] = s->latest;
}

Save* findSave(GameSaves* s, int number) {
    if (number <= 0) return nullptr;
    Save& save = s->saves[number % s->keep];
    return save.number == number ? &save : nullptr;
}

}  // namespace

GameSaves* openSaves(App* game, int keep) {
    if (keep < 1 || keep > 64) {
        fprintf(stderr, "vexhollow: %d saves asked for (1 to 64 can be kept)\n", keep);
        exit(1);
    }
    GameSaves* s = new GameSaves;
    s->game = game;
    s->keep = keep;
    s->journal.resize(kJournalEntries);
    s->keptFor.assign(kPathSlots, 0);
    for (GameSaves*& slot : openRegistry) {
        if (slot) continue;
        slot = s;
        pathBankWillChange = keepSlot;
        return s;
    }
    fprintf(stderr, "vexhollow: too many games keep saves at once\n");
    exit(1);
}

void closeSaves(GameSaves* saves) {
    bool any = false;
    for (GameSaves*& slot : openRegistry) {
        if (slot == saves) slot = nullptr;
        any = any || slot;
    }
    if (!any) pathBankWillChange = nullptr;
    delete saves;
}

int saveGame(GameSaves* s) {
    const int number = s->latest + 1;
    Save& save = s->saves[number % s->keep];
    save.number = number;
    save.journalMark = s->journalLength;
    const App* game = s->game;
    const uint32_t splats = static_cast<uint32_t>(splatsKept(game->blood.total));
    save.bytes.resize(kRunBytes + splats * sizeof(BloodSplat));
    unsigned char* out = save.bytes.data();
    const auto* in = reinterpret_cast<const unsigned char*>(game);
    for (const Run& r : kRuns) {
        std::memcpy(out, in + r.begin, r.end - r.begin);
        out += r.end - r.begin;
    }
    // The ring's used part: from the oldest splat kept to the newest.
    const uint32_t total = game->blood.total;
    for (uint32_t i = total - splats; i < total; ++i) {
        std::memcpy(out, &game->blood.splats[i % kBloodSplats], sizeof(BloodSplat));
        out += sizeof(BloodSplat);
    }
    s->latest = number;
    return number;
}

bool restoreGame(GameSaves* s, int number) {
    Save* save = findSave(s, number);
    // The slots written since: all still kept aside?
    if (!save || s->journalLength - save->journalMark > kJournalEntries) return false;
    App* game = s->game;
    const Surroundings around = surroundingsOf(game);
    // Newest first, so each slot ends as it was at the save.
    while (s->journalLength > save->journalMark) {
        --s->journalLength;
        const JournalEntry& e = s->journal[s->journalLength % kJournalEntries];
        std::memcpy(game->paths.pathBank[e.slot], e.bank, sizeof e.bank);
        s->keptFor[e.slot] = 0;
    }
    const unsigned char* in = save->bytes.data();
    auto* out = reinterpret_cast<unsigned char*>(game);
    for (const Run& r : kRuns) {
        std::memcpy(out + r.begin, in, r.end - r.begin);
        in += r.end - r.begin;
    }
    const uint32_t total = game->blood.total;
    for (uint32_t i = total - static_cast<uint32_t>(splatsKept(total)); i < total; ++i) {
        std::memcpy(&game->blood.splats[i % kBloodSplats], in, sizeof(BloodSplat));
        in += sizeof(BloodSplat);
    }
    putBack(game, around);
    // Later saves belong to a history that is gone.
    for (Save& later : s->saves)
        if (later.number > number) later.number = 0;
    s->latest = number;
    return true;
}

// ---- a cleared game and copies ----------------------------------------------------------

void clearGameState(App* app) {
    const Surroundings around = surroundingsOf(app);
    Sprite* bodySheets[6];
    Player* players[3] = {&app->player1, &app->player2, &app->head};
    for (int i = 0; i < 3; ++i) {
        bodySheets[2 * i] = players[i]->body.sprite;
        bodySheets[2 * i + 1] = players[i]->special.sprite;
    }
    std::memset(static_cast<void*>(app), 0, sizeof(App));
    putBack(app, around);
    for (int i = 0; i < 3; ++i) {
        players[i]->body.sprite = bodySheets[2 * i];
        players[i]->special.sprite = bodySheets[2 * i + 1];
    }
    app->paths.onClosedList = kFirstClosedMarker;
    app->painted.total = kRepaintArena;
}

// ---- copies ----------------------------------------------------------------------------

namespace {
template <typename T>
T* rebased(T* p, const App* from, App* to) {
    const auto* at = reinterpret_cast<const unsigned char*>(p);
    const auto* begin = reinterpret_cast<const unsigned char*>(from);
    if (!p || at < begin || at >= begin + sizeof(App)) return p;
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(to) + (at - begin));
}

void rebaseBody(Body* b, const App* from, App* to) { b->sprite = rebased(b->sprite, from, to); }
}  // namespace

void copyGame(App* to, const App* from) {
    SDL_Surface* ownArena = to->mapImage != from->mapImage ? to->mapImage : nullptr;
    std::memcpy(static_cast<void*>(to), from, sizeof(App));
    for (Player* p : {&to->player1, &to->player2, &to->head}) {
        rebaseBody(&p->body, from, to);
        rebaseBody(&p->special, from, to);
    }
    for (Enemy& e : to->enemies) {
        rebaseBody(&e.body, from, to);
        e.target = rebased(e.target, from, to);
    }
    to->winner = rebased(to->winner, from, to);
    for (PlayerView& v : to->view.players) {
        rebaseBody(&v.body, from, to);
        rebaseBody(&v.special, from, to);
    }
    // Blood is painted into the picture shown: each game needs its own.
    if (ownArena) SDL_FreeSurface(ownArena);
    to->mapImage = nullptr;
    const SDL_Surface* clean = from->cleanArena;
    if (clean) to->mapImage = SDL_ConvertSurface(const_cast<SDL_Surface*>(clean), clean->format, clean->flags);
    to->painted = ArenaPainting{};
}
