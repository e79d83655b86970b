// Rotates every sprite sheet the game makes, with the game's own sprite_init
// (linked with an empty pack, so it rotates them), and writes the pack the
// build carries in the executable:
//
//   SDL_VIDEODRIVER=dummy pack_sheets OUT.pack
//
// The sheets are taken as built, before any conversion for a screen (none is
// opened), with the boxes of their cells as sprite_init measured them.
#include <cstdio>
#include <string>
#include <vector>

#include <SDL/SDL.h>

#include "presentation/sheet_pack.h"
#include "render.h"
#include "sprite.h"

namespace {

// Blocks of half a megabyte pack nearly as small as one block a sheet, and
// keep each block's size far inside what LZ4 and a 32-bit size can hold.
constexpr size_t kPieceBytes = 512 * 1024;

bool sameKey(const SheetKey& a, const SheetKey& b) {
    return a.pictureHash == b.pictureHash && a.x0 == b.x0 && a.y0 == b.y0 && a.frameW == b.frameW &&
           a.frameH == b.frameH && a.frameCount == b.frameCount;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pack_sheets OUT.pack\n");
        return 2;
    }
    const std::string out = argv[1];
    SheetPacker packer;
    size_t raw = 0;
    for (const SheetSource& source : kSheetSources) {
        const SheetKey key = sheetKeyOf(source.bytes, *source.length, 0, 0, source.frameW, source.frameH,
                                        source.frameCount);
        bool packed = false;
        for (const PackedSheet& s : packer.sheets) packed = packed || sameKey(s.key, key);
        if (packed) continue;  // the two projectiles share one picture
        Sprite sprite{};
        sprite_init(&sprite, 0, 0, source.frameW, source.frameH, source.frameCount, source.bytes, *source.length);
        if (sprite_sheet_packed(&sprite) || !sprite.sheet || sprite.sheet->format->BytesPerPixel != 4) {
            fprintf(stderr, "pack_sheets: the sheet was not rotated here as a 32-bit sheet\n");
            return 1;
        }
        int boxCount = 0;
        const SDL_Rect* boxes = sprite_cell_boxes(&sprite, &boxCount);
        packSheet(&packer, key, sprite.sheet, sprite.rotW, sprite.rotH, boxes, boxCount, kPieceBytes);
        raw += static_cast<size_t>(sprite.sheet->pitch) * sprite.sheet->h;
        SDL_FreeSurface(sprite.sheet);
        SDL_FreeSurface(sprite.source);
    }
    const std::vector<unsigned char> bytes = packBytes(packer);
    // Written whole under another name first, so a failed run leaves no half pack.
    const std::string part = out + ".part";
    FILE* f = fopen(part.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        perror(part.c_str());
        return 1;
    }
    if (rename(part.c_str(), out.c_str()) != 0) {
        perror(out.c_str());
        return 1;
    }
    printf("pack_sheets: %zu sheets, %.1f MB of pixels packed into %.2f MB\n", packer.sheets.size(), raw / 1e6,
           bytes.size() / 1e6);
    return 0;
}
