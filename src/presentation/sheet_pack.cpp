/*
 * Builds a pack of compressed sprite sheets and reads single sheets back out of it. For building,
 * packSheet is called once per sheet and gathers entries and compressed blocks in a SheetPacker,
 * and packBytes then works out the offsets and writes everything in one go. For reading,
 * findPackedSheet looks a sheet up by its key and returns its boxes and piece table, after which
 * unpackPiece restores the pixels piece by piece. Writer and reader share no description of the
 * layout in code, so a change to the order or width of a field has to be made in both.
 */
#include "presentation/sheet_pack.h"

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>

// Layout, every number a little-endian 32-bit word unless said otherwise:
//   "VXSHEETS", sheet count
//   per sheet: picture hash (64 bits), x0, y0, frameW, frameH, frameCount,
//              rotW, rotH, width, height, pitch, box count, piece count,
//              offset of its boxes, offset of its piece table
//   boxes: x, y, w, h as 16-bit words; pieces: rawOffset, rawSize, dataOffset, dataSize
//   the LZ4 blocks
// Offsets count from the start of the pack. The pack is made and read on
// the same machine, so the words are in its byte order.

namespace {

constexpr char kMagic[8] = {'V', 'X', 'S', 'H', 'E', 'E', 'T', 'S'};
// The hash takes 2 words, the cut and the sizes 10, the counts and offsets 4: 16 words, or 64
// bytes. packBytes relies on this to place what follows the entries.
constexpr size_t kSheetWords = 2 + 10 + 4;  // 32-bit words of one sheet's entry

// Reads numbers one after another from a position in the pack. The first read that would pass the
// end clears ok_ for good, and from then on reads give 0, so callers can read a whole group and
// ask ok() once.
class Reader {
public:
    Reader(const unsigned char* bytes, size_t length, size_t at) : bytes_(bytes), length_(length), at_(at) {}
    bool ok() const { return ok_; }
    uint32_t word() {
        uint32_t w = 0;
        take(&w, sizeof w);
        return w;
    }
    uint64_t wide() {
        uint64_t w = 0;
        take(&w, sizeof w);
        return w;
    }
    uint16_t half() {
        uint16_t h = 0;
        take(&h, sizeof h);
        return h;
    }

private:
    void take(void* to, size_t n) {
        if (!ok_ || at_ + n > length_) {
            ok_ = false;
            return;
        }
        // Copied rather than read through a cast pointer, since a field need not be aligned for
        // its type.
        std::memcpy(to, bytes_ + at_, n);
        at_ += n;
    }
    const unsigned char* bytes_;
    size_t length_;
    size_t at_;
    bool ok_ = true;
};

// Appends the value's bytes as they lie in memory. The type of the argument decides how many are
// written, which is why callers cast to an exact width.
template <typename T>
void put(std::vector<unsigned char>* out, T value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out->insert(out->end(), p, p + sizeof value);
}

}  // namespace

SheetKey sheetKeyOf(const unsigned char* bytes, int length, int x0, int y0, int frameW, int frameH, int frameCount) {
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    // The exclusive or comes before the multiplication, which wraps at 64 bits. A different order
    // or constant would give other hashes, and sheets in a pack already built would no longer be
    // found.
    for (int i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return SheetKey{hash, x0, y0, frameW, frameH, frameCount};
}

bool findPackedSheet(const unsigned char* pack, size_t length, const SheetKey& key, PackedSheet* out) {
    if (length < sizeof kMagic + 4 || std::memcmp(pack, kMagic, sizeof kMagic) != 0) return false;
    Reader head(pack, length, sizeof kMagic);
    const uint32_t count = head.word();
    for (uint32_t i = 0; i < count && head.ok(); ++i) {
        PackedSheet s;
        s.key.pictureHash = head.wide();
        s.key.x0 = static_cast<int32_t>(head.word());
        s.key.y0 = static_cast<int32_t>(head.word());
        s.key.frameW = static_cast<int32_t>(head.word());
        s.key.frameH = static_cast<int32_t>(head.word());
        s.key.frameCount = static_cast<int32_t>(head.word());
        s.rotW = static_cast<int32_t>(head.word());
        s.rotH = static_cast<int32_t>(head.word());
        s.width = static_cast<int32_t>(head.word());
        s.height = static_cast<int32_t>(head.word());
        s.pitch = static_cast<int32_t>(head.word());
        const uint32_t boxCount = head.word(), pieceCount = head.word();
        const uint32_t boxesAt = head.word(), piecesAt = head.word();
        if (!head.ok()) return false;
        // Entries have a fixed size and this one is fully read, so head already stands at the
        // next. Of several entries with the same key, the first is taken.
        if (s.key.pictureHash != key.pictureHash || s.key.x0 != key.x0 || s.key.y0 != key.y0 ||
            s.key.frameW != key.frameW || s.key.frameH != key.frameH || s.key.frameCount != key.frameCount)
            continue;
        Reader boxes(pack, length, boxesAt);
        for (uint32_t b = 0; b < boxCount; ++b) {
            SDL_Rect r;
            r.x = static_cast<Sint16>(boxes.half());
            r.y = static_cast<Sint16>(boxes.half());
            r.w = boxes.half();
            r.h = boxes.half();
            s.boxes.push_back(r);
        }
        Reader pieces(pack, length, piecesAt);
        for (uint32_t p = 0; p < pieceCount; ++p) {
            PackedPiece piece;
            piece.rawOffset = pieces.word();
            piece.rawSize = pieces.word();
            piece.dataOffset = pieces.word();
            piece.dataSize = pieces.word();
            // Checked here because unpackPiece is not given the pack's length.
            if (static_cast<size_t>(piece.dataOffset) + piece.dataSize > length) return false;
            s.pieces.push_back(piece);
        }
        // One check after both loops is enough, as a failed reader stays failed. Until it passes,
        // *out is left untouched.
        if (!boxes.ok() || !pieces.ok()) return false;
        *out = std::move(s);
        return true;
    }
    return false;
}

// Pieces are compressed independently, so they can be unpacked in any order. The buffer at pixels
// must reach at least to rawOffset + rawSize. Damaged data gives a negative result and a short
// block a smaller one, and both count as failure.
bool unpackPiece(const unsigned char* pack, const PackedPiece& piece, void* pixels) {
    const int made = LZ4_decompress_safe(reinterpret_cast<const char*>(pack) + piece.dataOffset,
                                         static_cast<char*>(pixels) + piece.rawOffset,
                                         static_cast<int>(piece.dataSize), static_cast<int>(piece.rawSize));
    return made == static_cast<int>(piece.rawSize);
}

void packSheet(SheetPacker* packer, const SheetKey& key, SDL_Surface* sheet, int rotW, int rotH,
               const SDL_Rect* boxes, int boxCount, size_t pieceBytes) {
    PackedSheet s;
    s.key = key;
    s.rotW = rotW;
    s.rotH = rotH;
    s.width = sheet->w;
    s.height = sheet->h;
    s.pitch = sheet->pitch;
    s.boxes.assign(boxes, boxes + boxCount);
    SDL_LockSurface(sheet);
    const auto* pixels = static_cast<const char*>(sheet->pixels);
    // Counted with the pitch, so padding at the ends of rows is packed too and pieces may begin in
    // the middle of a row.
    const size_t total = static_cast<size_t>(sheet->pitch) * sheet->h;
    std::vector<char> block;
    // pieceBytes must be above 0, or the loop would not advance. A sheet of 1,200,000 bytes in
    // pieces of 524,288 gives two full pieces and a last one of 151,424.
    for (size_t at = 0; at < total; at += pieceBytes) {
        const int raw = static_cast<int>(total - at < pieceBytes ? total - at : pieceBytes);
        // Room for the worst case: pixels that do not compress come out slightly larger than they
        // went in.
        block.resize(static_cast<size_t>(LZ4_compressBound(raw)));
        const int made = LZ4_compress_HC(pixels + at, block.data(), raw, static_cast<int>(block.size()),
                                         LZ4HC_CLEVEL_DEFAULT);
        // The offset is the size of data before this block is appended, so the entry has to be
        // made first. It counts from the start of data, and packBytes moves it.
        PackedPiece piece{static_cast<uint32_t>(at), static_cast<uint32_t>(raw),
                          static_cast<uint32_t>(packer->data.size()), static_cast<uint32_t>(made)};
        packer->data.insert(packer->data.end(), block.data(), block.data() + made);
        s.pieces.push_back(piece);
    }
    SDL_UnlockSurface(sheet);
    packer->sheets.push_back(std::move(s));
}

std::vector<unsigned char> packBytes(const SheetPacker& packer) {
    // Where everything goes: the entries, then boxes and piece tables, then the blocks.
    size_t at = sizeof kMagic + 4 + packer.sheets.size() * kSheetWords * 4;
    std::vector<uint32_t> boxesAt, piecesAt;
    for (const PackedSheet& s : packer.sheets) {
        boxesAt.push_back(static_cast<uint32_t>(at));
        at += s.boxes.size() * 8;
        piecesAt.push_back(static_cast<uint32_t>(at));
        at += s.pieces.size() * 16;
    }
    // With one sheet of 3 boxes and 2 pieces, the boxes start at 8 + 4 + 64 = 76, the piece table
    // at 76 + 24 = 100 and the blocks at 100 + 32 = 132.
    const uint32_t dataAt = static_cast<uint32_t>(at);

    std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
    put(&out, static_cast<uint32_t>(packer.sheets.size()));
    for (size_t i = 0; i < packer.sheets.size(); ++i) {
        const PackedSheet& s = packer.sheets[i];
        put(&out, s.key.pictureHash);
        for (int32_t v : {s.key.x0, s.key.y0, s.key.frameW, s.key.frameH, s.key.frameCount, s.rotW, s.rotH, s.width,
                          s.height, s.pitch})
            put(&out, static_cast<uint32_t>(v));
        put(&out, static_cast<uint32_t>(s.boxes.size()));
        put(&out, static_cast<uint32_t>(s.pieces.size()));
        put(&out, boxesAt[i]);
        put(&out, piecesAt[i]);
    }
    // Has to follow the same order as the loop that computed the offsets: a sheet's boxes, its
    // pieces, then the next sheet.
    for (const PackedSheet& s : packer.sheets) {
        for (const SDL_Rect& r : s.boxes) {
            // A negative position survives the unsigned word: -3 is stored as 65533, and the
            // reader's cast to Sint16 makes it -3 again.
            put(&out, static_cast<uint16_t>(r.x));
            put(&out, static_cast<uint16_t>(r.y));
            put(&out, static_cast<uint16_t>(r.w));
            put(&out, static_cast<uint16_t>(r.h));
        }
        for (const PackedPiece& p : s.pieces) {
            put(&out, p.rawOffset);
            put(&out, p.rawSize);
            // From an offset within data to one within the pack: in the example above, the first
            // block goes from 0 to 132.
            put(&out, p.dataOffset + dataAt);
            put(&out, p.dataSize);
        }
    }
    out.insert(out.end(), packer.data.begin(), packer.data.end());
    return out;
}
