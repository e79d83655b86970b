// The rotated sprite sheets as the build packs them into the executable: for
// every sheet, the picture and the cut it was made from, the boxes of the
// visible pixels of its cells, and its pixels in LZ4 blocks of half a
// megabyte (LZ4's block format: the fastest to unpack of what Debian offers).
#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// What a sheet is made from: the picture's bytes and how it is cut.
struct SheetKey {
    uint64_t pictureHash;
    int32_t x0, y0, frameW, frameH, frameCount;
};
SheetKey sheetKeyOf(const unsigned char* bytes, int length, int x0, int y0, int frameW, int frameH, int frameCount);

struct PackedPiece {
    uint32_t rawOffset, rawSize;    // where its pixels go in the sheet, bytes
    uint32_t dataOffset, dataSize;  // its LZ4 block in the pack
};

// One sheet of a pack, as read from it.
struct PackedSheet {
    SheetKey key;
    int32_t rotW, rotH, width, height, pitch;
    std::vector<SDL_Rect> boxes;  // one per cell, row by row
    std::vector<PackedPiece> pieces;
};

// Finds the sheet made from key in a pack; false when the pack has none
// (or is empty, or not a pack).
bool findPackedSheet(const unsigned char* pack, size_t length, const SheetKey& key, PackedSheet* out);
// Unpacks one piece into the sheet's pixels (pitch as packed); false when the
// piece does not unpack to its size.
bool unpackPiece(const unsigned char* pack, const PackedPiece& piece, void* pixels);

// Building a pack (the build's sheet packer).
struct SheetPacker {
    std::vector<PackedSheet> sheets;
    std::vector<unsigned char> data;  // the LZ4 pieces, one after another
};
// Packs a 32-bit sheet as it is, pixels and boxes, in pieces of about pieceBytes.
void packSheet(SheetPacker* packer, const SheetKey& key, SDL_Surface* sheet, int rotW, int rotH,
               const SDL_Rect* boxes, int boxCount, size_t pieceBytes);
std::vector<unsigned char> packBytes(const SheetPacker& packer);
