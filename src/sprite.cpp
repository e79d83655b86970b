#include "sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL/SDL_rotozoom.h>

#include "platform/helper_thread.h"
#include "presentation/sheet_pack.h"
#include "render.h"

namespace {

constexpr int kHeadings = 24;       // 15-degree steps
constexpr int kSourceRows = 3;      // walking, attacking, down
constexpr int kHeadingStep = 15;

constexpr Uint32 kRmask = 0x00FF0000;
constexpr Uint32 kGmask = 0x0000FF00;
constexpr Uint32 kBmask = 0x000000FF;
constexpr Uint32 kAmask = 0xFF000000;

bool sameLayout(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
    return a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// Cells are blitted to the screen every frame, so the sheet is kept in the
// screen's alpha format. When the sheet already has that layout (the usual
// 32-bit screen) it is kept as built: a 40 MB copy would buy nothing.
SDL_Surface* sheetForDisplay(SDL_Surface* sheet) {
    if (!SDL_GetVideoSurface()) return sheet;
    SDL_Surface* probe = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, kRmask, kGmask, kBmask, kAmask);
    if (!probe) return sheet;
    SDL_Surface* displayProbe = SDL_DisplayFormatAlpha(probe);
    SDL_FreeSurface(probe);
    if (!displayProbe) return sheet;
    const bool same = sameLayout(displayProbe->format, sheet->format) &&
                      !(sheet->flags & SDL_HWSURFACE);
    SDL_FreeSurface(displayProbe);
    if (same) return sheet;
    SDL_Surface* converted = SDL_DisplayFormatAlpha(sheet);
    if (!converted) return sheet;
    SDL_FreeSurface(sheet);
    return converted;
}

// Per sheet, the box around the visible pixels of every cell. Most of a cell
// is transparent, and skipping it halves the cost of drawing a crowd.
struct CellBoxes {
    const Sprite* sprite;
    const SDL_Surface* sheet;  // the sheet the boxes were measured on
    std::vector<SDL_Rect> boxes;
};
std::vector<CellBoxes> cellBoxes;

// Measures the boxes on a sheet as built (32-bit with alpha); touches nothing
// shared, so a builder thread may call it.
std::vector<SDL_Rect> measureBoxes(const Sprite* sprite, SDL_Surface* sheet) {
    std::vector<SDL_Rect> boxes(static_cast<size_t>(sprite->frameCount) * kHeadings * kSourceRows,
                                SDL_Rect{0, 0, 0, 0});
    if (sheet->format->BytesPerPixel != 4 || !sheet->format->Amask) return boxes;

    SDL_LockSurface(sheet);
    const Uint32 amask = sheet->format->Amask;
    for (int row = 0; row < kHeadings * kSourceRows; ++row) {
        for (int col = 0; col < sprite->frameCount; ++col) {
            int x0 = sprite->rotW, y0 = sprite->rotH, x1 = -1, y1 = -1;
            for (int y = 0; y < sprite->rotH; ++y) {
                const Uint32* line = reinterpret_cast<const Uint32*>(
                                         static_cast<const Uint8*>(sheet->pixels) +
                                         (row * sprite->rotH + y) * sheet->pitch) +
                                     col * sprite->rotW;
                for (int x = 0; x < sprite->rotW; ++x) {
                    if (!(line[x] & amask)) continue;
                    if (x < x0) x0 = x;
                    if (x > x1) x1 = x;
                    if (y < y0) y0 = y;
                    y1 = y;
                }
            }
            if (x1 < 0) continue;  // nothing visible: nothing to copy
            boxes[static_cast<size_t>(row) * sprite->frameCount + col] = {
                static_cast<Sint16>(x0), static_cast<Sint16>(y0), static_cast<Uint16>(x1 - x0 + 1),
                static_cast<Uint16>(y1 - y0 + 1)};
        }
    }
    SDL_UnlockSurface(sheet);
    return boxes;
}

void storeBoxes(const Sprite* sprite, std::vector<SDL_Rect> boxes) {
    CellBoxes* entry = nullptr;
    for (CellBoxes& e : cellBoxes)
        if (e.sprite == sprite) entry = &e;
    if (!entry) {
        cellBoxes.push_back({sprite, nullptr, {}});
        entry = &cellBoxes.back();
    }
    entry->boxes = std::move(boxes);
    entry->sheet = sprite->sheet;
}

const SDL_Rect* visibleBox(const Sprite* sprite, const SDL_Rect* cell) {
    for (const CellBoxes& e : cellBoxes) {
        if (e.sprite != sprite) continue;
        if (e.sheet != sprite->sheet || cell->w != sprite->rotW || cell->h != sprite->rotH ||
            cell->x % sprite->rotW != 0 || cell->y % sprite->rotH != 0)
            return nullptr;
        const size_t i = static_cast<size_t>(cell->y / sprite->rotH) * sprite->frameCount + cell->x / sprite->rotW;
        return i < e.boxes.size() ? &e.boxes[i] : nullptr;
    }
    return nullptr;
}

// The empty sheet of a sprite whose rotW and rotH are set.
SDL_Surface* newSheetSurface(const Sprite* sprite) {
    SDL_Surface* sheet =
        SDL_CreateRGBSurface(SDL_HWSURFACE, sprite->frameCount * sprite->rotW,
                             kHeadings * kSourceRows * sprite->rotH, 32, kRmask, kGmask, kBmask, kAmask);
    if (!sheet) {
        fprintf(stderr, "CreateRGBSurface failed: %s\n", SDL_GetError());
        exit(1);
    }
    return sheet;
}

// Builds the rotated sheet of a sprite whose rotW and rotH are set. Uses only
// the sprite's own source and surfaces of its own, never the screen, so the
// build's sheet packer (which has no screen) makes the very sheet a run makes.
SDL_Surface* buildSheet(const Sprite* sprite) {
    SDL_Surface* sheet = newSheetSurface(sprite);
    SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_HWSURFACE, sprite->frameW, sprite->frameH, 32,
                                                kRmask, kGmask, kBmask, kAmask);
    if (!scratch) {
        fprintf(stderr, "CreateRGBSurface failed: %s\n", SDL_GetError());
        exit(1);
    }

    // Raw copies in and out: the frames keep their own alpha untouched.
    SDL_SetAlpha(sprite->source, 0, 255);
    SDL_SetAlpha(scratch, 0, 255);
    SDL_SetAlpha(sheet, SDL_SRCALPHA, 255);

    for (int r = 0; r < kSourceRows; ++r) {
        for (int j = 0; j < sprite->frameCount; ++j) {
            // The frame is the same for all 24 headings: copy it once.
            SDL_FillRect(scratch, nullptr, 0);
            SDL_Rect from = {static_cast<Sint16>(sprite->x0 + j * sprite->frameW),
                             static_cast<Sint16>(sprite->y0 + r * sprite->frameH),
                             static_cast<Uint16>(sprite->frameW), static_cast<Uint16>(sprite->frameH)};
            SDL_Rect at = {0, 0, 0, 0};
            SDL_BlitSurface(sprite->source, &from, scratch, &at);

            for (int k = 0; k < kHeadings; ++k) {
                // Source frames face the bottom edge (heading 270): turning by
                // 90 + 15k makes the figure face 15k degrees.
                SDL_Surface* turned = rotozoomSurface(scratch, 90.0 + kHeadingStep * k, 1.0, 1);
                if (!turned) continue;
                SDL_SetAlpha(turned, 0, 0);
                SDL_SetColorKey(turned, 0, 0);
                SDL_Rect dest = {
                    static_cast<Sint16>(j * sprite->rotW + (sprite->rotW / 2 - turned->w / 2)),
                    static_cast<Sint16>((kSourceRows * k + r) * sprite->rotH +
                                        (sprite->rotH / 2 - turned->h / 2)),
                    0, 0};
                // Clipped by the sheet only: a turned tall frame may spill a few
                // pixels into the neighbouring cells, later copies win.
                SDL_BlitSurface(turned, nullptr, sheet, &dest);
                SDL_FreeSurface(turned);
            }
        }
    }
    SDL_FreeSurface(scratch);
    return sheet;
}

// Hands a built sheet to its sprite, in the screen's alpha format, with the
// boxes of its cells. Main thread only (it may convert for the screen).
void adoptSheet(Sprite* sprite, SDL_Surface* sheet, std::vector<SDL_Rect> boxes) {
    sprite->sheet = sprite_sheet_for_display(sheet);
    storeBoxes(sprite, std::move(boxes));
}

// ---- the sheets the build rotated -------------------------------------------------
//
// The build runs buildSheet on every sheet the game makes and packs the
// results into the executable (with the boxes of their cells), so start-up
// only unpacks them. A picture or cut the pack does not hold is rotated here.
// While sprite_build_in_background is on, the unpacking (and the decoding of
// the source picture) is queued as helper work: the helper thread starts on
// it and whoever needs the sheets first finishes what is left.

extern "C" const unsigned char vx_rotated_sheets[];
extern "C" const int vx_rotated_sheets_len;

constexpr int kMaxPending = 16;

struct PendingSheet {
    Sprite* sprite;
    PackedSheet packed;
    SDL_Surface* sheet;  // made and unpacked by its piece of work
    const unsigned char* sourceBytes;
    int sourceLength;
    SDL_Surface* source;  // decoded by its own piece of work
    bool broken;          // the pack did not unpack: rotated on adoption instead
};

bool buildInBackground = false;
int lastSheetTicket = -1;  // the last piece of work queued for a sheet
PendingSheet pendingSheets[kMaxPending];
int pendingCount = 0;

const CellBoxes* boxesOf(const Sprite* sprite) {
    for (const CellBoxes& e : cellBoxes)
        if (e.sprite == sprite) return &e;
    return nullptr;
}
std::vector<const Sprite*> packedSprites;  // sprites whose sheet came from the pack

void notePacked(const Sprite* sprite, bool packed) {
    for (auto it = packedSprites.begin(); it != packedSprites.end(); ++it)
        if (*it == sprite) {
            packedSprites.erase(it);
            break;
        }
    if (packed) packedSprites.push_back(sprite);
}

bool unpackInto(const PackedPiece& piece, SDL_Surface* sheet) {
    return unpackPiece(vx_rotated_sheets, piece, sheet->pixels);
}

// The sheet made (the surface comes zero-filled: making it touches every page
// of its memory, the larger part of the cost) and unpacked, on this thread;
// null when the pack does not fit it.
SDL_Surface* unpackSheet(const Sprite* sprite, const PackedSheet& packed) {
    SDL_Surface* sheet = newSheetSurface(sprite);
    bool whole = sheet->pitch == packed.pitch;
    SDL_LockSurface(sheet);
    for (size_t i = 0; whole && i < packed.pieces.size(); ++i) whole = unpackInto(packed.pieces[i], sheet);
    SDL_UnlockSurface(sheet);
    if (whole) return sheet;
    SDL_FreeSurface(sheet);
    return nullptr;
}

void unpackSheetWork(void* data) {
    PendingSheet* p = static_cast<PendingSheet*>(data);
    p->sheet = unpackSheet(p->sprite, p->packed);
    p->broken = !p->sheet;
}

void decodeSourceWork(void* data) {
    PendingSheet* p = static_cast<PendingSheet*>(data);
    p->source = loadEmbeddedImage(p->sourceBytes, p->sourceLength, "sprite sheet");
}

// The packed sheet of this sprite's picture and cut, in a surface like the
// one buildSheet makes; false when there is none (the sprite is rotated).
bool findPacked(const Sprite* sprite, const unsigned char* bytes, int length, PackedSheet* packed) {
    const SheetKey key =
        sheetKeyOf(bytes, length, sprite->x0, sprite->y0, sprite->frameW, sprite->frameH, sprite->frameCount);
    if (!findPackedSheet(vx_rotated_sheets, static_cast<size_t>(vx_rotated_sheets_len), key, packed)) return false;
    return packed->rotW == sprite->rotW && packed->rotH == sprite->rotH &&
           packed->width == sprite->frameCount * sprite->rotW &&
           packed->height == kHeadings * kSourceRows * sprite->rotH &&
           packed->boxes.size() == static_cast<size_t>(sprite->frameCount) * kHeadings * kSourceRows;
}

// Unpacks on this thread; false (nothing kept) when the pack does not fit.
bool unpackNow(Sprite* sprite, const PackedSheet& packed) {
    SDL_Surface* sheet = unpackSheet(sprite, packed);
    if (!sheet) return false;
    adoptSheet(sprite, sheet, packed.boxes);
    notePacked(sprite, true);
    return true;
}

// Queues the unpacking as helper work (one piece a sheet, then one for its
// source picture); false when it cannot be queued.
bool unpackLater(Sprite* sprite, PackedSheet packed, const unsigned char* bytes, int length) {
    if (pendingCount == kMaxPending) return false;
    PendingSheet& p = pendingSheets[pendingCount++];
    p = PendingSheet{sprite, std::move(packed), nullptr, bytes, length, nullptr, false};
    lastSheetTicket = std::max(lastSheetTicket, helperWorkAdd(unpackSheetWork, &p));
    // The sources last: the game draws with the sheets, only a sheet made again reads one.
    lastSheetTicket = std::max(lastSheetTicket, helperWorkAdd(decodeSourceWork, &p));
    return true;
}

// A sprite being made again must not be overwritten later by older work.
void finishBuildOf(const Sprite* sprite) {
    for (int i = 0; i < pendingCount; ++i)
        if (pendingSheets[i].sprite == sprite) return sprite_sheets_finish();
}

}  // namespace

void sprite_init(Sprite* sprite, int x0, int y0, int frameW, int frameH, int frameCount,
                 const unsigned char* bytes, int length) {
    finishBuildOf(sprite);
    memset(sprite, 0, sizeof(*sprite));
    sprite->x0 = x0;
    sprite->y0 = y0;
    sprite->frameW = frameW;
    sprite->frameH = frameH;
    sprite->frameCount = frameCount;
    sprite->sheet = nullptr;
    rotozoomSurfaceSize(frameW, frameH, 45.0, 1.0, &sprite->rotW, &sprite->rotH);
    PackedSheet packed;
    if (findPacked(sprite, bytes, length, &packed)) {
        if (buildInBackground && unpackLater(sprite, packed, bytes, length)) return;
        sprite->source = loadEmbeddedImage(bytes, length, "sprite sheet");
        if (unpackNow(sprite, packed)) return;
    } else {
        sprite->source = loadEmbeddedImage(bytes, length, "sprite sheet");
    }
    sprite_gen_rotation(sprite);
}

void sprite_build_in_background(bool on) { buildInBackground = on; }

void sprite_sheets_finish() {
    if (pendingCount == 0) return;
    helperWorkFinish(lastSheetTicket);
    for (int i = 0; i < pendingCount; ++i) {
        PendingSheet& p = pendingSheets[i];
        p.sprite->source = p.source;
        if (p.broken) {
            sprite_gen_rotation(p.sprite);
            continue;
        }
        adoptSheet(p.sprite, p.sheet, std::move(p.packed.boxes));
        notePacked(p.sprite, true);
        p = PendingSheet{};
    }
    pendingCount = 0;
}

bool sprite_sheet_packed(const Sprite* sprite) {
    for (const Sprite* s : packedSprites)
        if (s == sprite) return true;
    return false;
}

const SDL_Rect* sprite_cell_boxes(const Sprite* sprite, int* count) {
    const CellBoxes* e = boxesOf(sprite);
    if (!e || e->sheet != sprite->sheet) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(e->boxes.size());
    return e->boxes.data();
}

SDL_Surface* sprite_sheet_for_display(SDL_Surface* sheet) {
    sheet = sheetForDisplay(sheet);
    // Per-pixel alpha blending only: run-length encoding would make every
    // copy from deep in the sheet walk all the rows above it.
    SDL_SetAlpha(sheet, SDL_SRCALPHA, 255);
    return sheet;
}

void sprite_gen_rotation(Sprite* sprite) {
    finishBuildOf(sprite);
    // The widest box any turn can need is the one at 45 degrees.
    rotozoomSurfaceSize(sprite->frameW, sprite->frameH, 45.0, 1.0, &sprite->rotW, &sprite->rotH);

    if (sprite->sheet) {
        SDL_FreeSurface(sprite->sheet);
        sprite->sheet = nullptr;
    }
    SDL_Surface* sheet = buildSheet(sprite);
    adoptSheet(sprite, sheet, measureBoxes(sprite, sheet));
    notePacked(sprite, false);
}

void sprite_refit_display(Sprite* sprite) {
    finishBuildOf(sprite);
    if (!sprite->sheet) return;
    SDL_Surface* sheet = sheetForDisplay(sprite->sheet);
    if (sheet == sprite->sheet) return;
    SDL_SetAlpha(sheet, SDL_SRCALPHA, 255);
    sprite->sheet = sheet;
    // Where a cell's pixels are does not depend on the pixel format: the boxes
    // measured on the sheet as built still hold for the converted one.
    for (CellBoxes& e : cellBoxes)
        if (e.sprite == sprite) e.sheet = sheet;
}

void sprite_rotated_rect(const Sprite* sprite, int row, int frame, int angle, SDL_Rect* rect) {
    // Headings in play stay within (0, 360]; anything far below that is folded
    // into a turn first so the cell always lies inside the sheet.
    if (angle < -381) {
        angle %= 360;
        if (angle < 0) angle += 360;
    }
    int column = frame % sprite->frameCount;
    if (column < 0) column += sprite->frameCount;
    const int k = ((angle + 367) % 360) / kHeadingStep;
    rect->x = static_cast<Sint16>(column * sprite->rotW);
    rect->y = static_cast<Sint16>((kSourceRows * k + row) * sprite->rotH);
    rect->w = static_cast<Uint16>(sprite->rotW);
    rect->h = static_cast<Uint16>(sprite->rotH);
}

void sprite_draw_cell(const Sprite* sprite, const SDL_Rect* cell, SDL_Surface* target, int x, int y) {
    SDL_Rect from = *cell;
    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    // Fully transparent pixels leave the target as it is, so leaving them out
    // of the copy changes nothing on screen.
    if (const SDL_Rect* box = visibleBox(sprite, cell)) {
        if (box->w == 0) return;
        from = {static_cast<Sint16>(cell->x + box->x), static_cast<Sint16>(cell->y + box->y), box->w, box->h};
        at.x = static_cast<Sint16>(x + box->x);
        at.y = static_cast<Sint16>(y + box->y);
    }
    SDL_BlitSurface(sprite->sheet, &from, target, &at);
}
