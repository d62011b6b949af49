#include "level/region_tiles.h"

#include <algorithm>
#include <bit>

namespace karvell {

namespace {

enum RunKind : std::uint8_t { kEmptyTiles = 0, kRegionTiles = 1, kEmptyRows = 2, kRepeatRow = 3 };

void putRun(std::vector<std::uint8_t>& out, RunKind kind, int count) {
    const int n = count - 1;
    if (count <= 32) {
        out.push_back(static_cast<std::uint8_t>(kind << 6 | n));
    } else {
        out.push_back(static_cast<std::uint8_t>(kind << 6 | 0x20 | n >> 8));
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
}

// Rows compared within the words that may hold tiles: the rest are empty.
bool rowEmpty(const RegionTiles& tiles, int y) {
    const std::uint64_t* row = tiles.row(y);
    return std::all_of(row + tiles.left(), row + tiles.right(), [](std::uint64_t w) { return w == 0; });
}

bool rowsEqual(const RegionTiles& tiles, int a, int b) {
    return std::equal(tiles.row(a) + tiles.left(), tiles.row(a) + tiles.right(), tiles.row(b) + tiles.left());
}

// Where the run of cells equal to `on` that starts at x ends.
int runEnd(const std::uint64_t* row, int x, bool on) {
    while (x < RegionTiles::kSize) {
        const std::uint64_t word = on ? row[x >> 6] : ~row[x >> 6];
        const int offset = x & 63;
        // The shift fills with zeros, so the count stops at the word's end at the latest.
        const int same = std::countr_one(word >> offset);
        x += same;
        if (same < 64 - offset) break;
    }
    return x;
}

// Walks a coding, checking it as it goes: `run(x, y, count)` for each run of
// tiles, `repeat(from, y, count)` for rows copied from row `from`, the last row
// made of tile runs (as the game's servers read it; -1 when there was none).
template <class Run, class Repeat>
bool walkCoding(const std::uint8_t* data, std::size_t size, Run run, Repeat repeat) {
    int x = 0, y = 0;
    int lastTileRow = -1;
    std::size_t i = 0;
    while (i < size) {
        if (y == RegionTiles::kSize) return false;  // bytes after the last row
        const std::uint8_t head = data[i++];
        const auto kind = static_cast<RunKind>(head >> 6);
        int count;
        if (head & 0x20) {
            if ((head & 0x1C) != 0 || i == size) return false;
            count = ((head & 3) << 8 | data[i++]) + 1;
        } else {
            count = (head & 0x1F) + 1;
        }
        switch (kind) {
            case kEmptyTiles:
            case kRegionTiles:
                if (x + count > RegionTiles::kSize) return false;
                if (kind == kRegionTiles) run(x, y, count);
                x += count;
                if (x == RegionTiles::kSize) {
                    lastTileRow = y++;
                    x = 0;
                }
                break;
            case kEmptyRows:
                if (x != 0 || y + count > RegionTiles::kSize) return false;
                y += count;
                break;
            case kRepeatRow:
                if (x != 0 || y == 0 || y + count > RegionTiles::kSize) return false;
                repeat(lastTileRow, y, count);
                y += count;
                break;
        }
    }
    return y == RegionTiles::kSize;
}

}  // namespace

void RegionTiles::setRun(int x, int y, int count) {
    const int end = x + count;
    join(y, y + 1, x >> 6, ((end - 1) >> 6) + 1);
    std::uint64_t* r = &word(y, 0);
    while (x < end) {
        const int offset = x & 63;
        const int n = std::min(64 - offset, end - x);
        const std::uint64_t mask = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << offset;
        r[x >> 6] |= mask;
        x += n;
    }
}

void RegionTiles::repeatRow(int from, int y, int count) {
    join(y, y + count, left_, right_);
    for (int k = 0; k < count; ++k)
        std::copy(row(from) + left_, row(from) + right_, &word(y + k, left_));
}

bool operator==(const RegionTiles& a, const RegionTiles& b) {
    const bool aEmpty = a.top_ >= a.bottom_, bEmpty = b.top_ >= b.bottom_;
    if (aEmpty && bEmpty) return true;
    const RegionTiles& first = aEmpty ? b : a;
    const RegionTiles& other = aEmpty ? a : b;
    int top = first.top_, bottom = first.bottom_, left = first.left_, right = first.right_;
    if (!aEmpty && !bEmpty) {
        top = std::min(top, other.top_), bottom = std::max(bottom, other.bottom_);
        left = std::min(left, other.left_), right = std::max(right, other.right_);
    }
    for (int y = top; y < bottom; ++y)
        if (!std::equal(a.row(y) + left, a.row(y) + right, b.row(y) + left)) return false;
    return true;
}

std::uint64_t RegionTiles::count() const {
    std::uint64_t n = 0;
    for (int y = top_; y < bottom_; ++y)
        for (int w = left_; w < right_; ++w) n += static_cast<std::uint64_t>(std::popcount(row(y)[w]));
    return n;
}

bool RegionTiles::empty() const {
    for (int y = top_; y < bottom_; ++y)
        if (!rowEmpty(*this, y)) return false;
    return true;
}

void RegionTiles::clear() {
    for (int y = top_; y < bottom_; ++y) std::fill(&word(y, left_), &word(y, 0) + right_, 0);
    top_ = bottom_ = left_ = right_ = 0;
}

std::optional<RegionTiles> decodeRegionTiles(const std::uint8_t* data, std::size_t size) {
    RegionTiles tiles;
    if (!decodeRegionTilesInto(data, size, tiles)) return std::nullopt;
    return tiles;
}

bool decodeRegionTilesInto(const std::uint8_t* data, std::size_t size, RegionTiles& tiles) {
    tiles.clear();
    // Rows of empty runs write nothing; a repeat of such a row neither.
    int lastRowWithTiles = -1;
    const auto run = [&](int x, int y, int count) {
        tiles.setRun(x, y, count);
        lastRowWithTiles = y;
    };
    const auto repeat = [&](int from, int y, int count) {
        if (from < 0 || from != lastRowWithTiles) return;
        tiles.repeatRow(from, y, count);
    };
    if (walkCoding(data, size, run, repeat)) return true;
    tiles.clear();
    return false;
}

std::optional<RegionTilesScan> scanRegionTiles(const std::uint8_t* data, std::size_t size) {
    RegionTilesScan scan;
    int lastRowWithTiles = -1;
    std::uint64_t lastRowTiles = 0;
    // Rows come in order, so the band only grows downwards once it has begun.
    const auto run = [&](int, int y, int count) {
        if (lastRowWithTiles != y) lastRowTiles = 0;
        if (scan.top >= scan.bottom) scan.top = y;
        scan.bottom = y + 1;
        lastRowWithTiles = y;
        lastRowTiles += static_cast<std::uint64_t>(count);
        scan.tiles += static_cast<std::uint64_t>(count);
    };
    const auto repeat = [&](int from, int y, int count) {
        if (from < 0 || from != lastRowWithTiles) return;
        scan.tiles += lastRowTiles * static_cast<std::uint64_t>(count);
        scan.bottom = y + count;
    };
    if (!walkCoding(data, size, run, repeat)) return std::nullopt;
    return scan;
}

std::vector<std::uint8_t> encodeRegionTiles(const RegionTiles& tiles) {
    std::vector<std::uint8_t> out;
    encodeRegionTiles(tiles, out);
    return out;
}

void encodeRegionTiles(const RegionTiles& tiles, std::vector<std::uint8_t>& out) {
    int y = 0;
    // Rows outside the band are empty without a look.
    const auto emptyAt = [&](int row) {
        return row < tiles.top() || row >= tiles.bottom() || rowEmpty(tiles, row);
    };
    while (y < RegionTiles::kSize) {
        const std::uint64_t* row = tiles.row(y);
        if (emptyAt(y)) {
            int n = 1;
            while (y + n < RegionTiles::kSize && emptyAt(y + n)) {
                if (y + n >= tiles.bottom()) {
                    n = RegionTiles::kSize - y;
                    break;
                }
                n = y + n < tiles.top() ? tiles.top() - y : n + 1;
            }
            putRun(out, kEmptyRows, n);
            y += n;
            continue;
        }
        for (int x = 0; x < RegionTiles::kSize;) {
            const bool on = tiles.test(x, y);
            const int end = runEnd(row, x, on);
            putRun(out, on ? kRegionTiles : kEmptyTiles, end - x);
            x = end;
        }
        int repeats = 0;
        while (y + 1 + repeats < tiles.bottom() && rowsEqual(tiles, y, y + 1 + repeats))
            ++repeats;
        if (repeats > 0) putRun(out, kRepeatRow, repeats);
        y += 1 + repeats;
    }
}

namespace {

std::uint64_t reverseBits(std::uint64_t v) {
    v = (v >> 1 & 0x5555555555555555ULL) | (v & 0x5555555555555555ULL) << 1;
    v = (v >> 2 & 0x3333333333333333ULL) | (v & 0x3333333333333333ULL) << 2;
    v = (v >> 4 & 0x0F0F0F0F0F0F0F0FULL) | (v & 0x0F0F0F0F0F0F0F0FULL) << 4;
    v = (v >> 8 & 0x00FF00FF00FF00FFULL) | (v & 0x00FF00FF00FF00FFULL) << 8;
    v = (v >> 16 & 0x0000FFFF0000FFFFULL) | (v & 0x0000FFFF0000FFFFULL) << 16;
    return v >> 32 | v << 32;
}

// Bit c of word r goes to bit r of word c: swap the off-diagonal halves, then
// the quarters within them, down to single bits.
void transpose64(std::uint64_t (&a)[64]) {
    std::uint64_t mask = 0x00000000FFFFFFFFULL;
    for (int j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & mask;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

}  // namespace

// The checked transforms (object extent 0) composed into one: x and y
// exchanged or not, then each reversed or not. Applied to 64 x 64 blocks, so
// the work follows the blocks that hold tiles, not the map's size.
RegionTiles moveRegionTiles(const RegionTiles& tiles, OrientationFlags flags) {
    if (!flags.any()) return tiles;
    RegionTiles moved;
    moveRegionTilesInto(tiles, flags, moved);
    return moved;
}

void moveRegionTilesInto(const RegionTiles& tiles, OrientationFlags flags, RegionTiles& moved) {
    moved.clear();
    if (tiles.top() >= tiles.bottom()) return;
    const auto [exchange, reverseX, reverseY] = axisMapOf(flags);

    constexpr int kBlocks = RegionTiles::kWordsPerRow;
    // About what turning a block costs, counted in single tiles.
    constexpr int kFewCells = 32;
    std::uint64_t block[64];
    for (int by = tiles.top() / 64; by <= (tiles.bottom() - 1) / 64; ++by) {
        // Rows of the block outside the band are empty without a look.
        const int first = std::max(tiles.top() - by * 64, 0);
        const int last = std::min(tiles.bottom() - by * 64, 64);
        for (int bx = tiles.left(); bx < tiles.right(); ++bx) {
            int cells = 0;
            for (int i = first; i < last; ++i) cells += std::popcount(tiles.row(by * 64 + i)[bx]);
            if (cells == 0) continue;
            // A few tiles are moved one by one: cheaper than turning the whole block.
            if (cells <= kFewCells) {
                for (int i = first; i < last; ++i)
                    for (std::uint64_t word = tiles.row(by * 64 + i)[bx]; word != 0; word &= word - 1) {
                        int x = bx * 64 + std::countr_zero(word), y = by * 64 + i;
                        if (exchange) std::swap(x, y);
                        if (reverseX) x = RegionTiles::kSize - 1 - x;
                        if (reverseY) y = RegionTiles::kSize - 1 - y;
                        moved.set(x, y);
                    }
                continue;
            }
            std::fill(block, block + 64, 0);
            for (int i = first; i < last; ++i) block[i] = tiles.row(by * 64 + i)[bx];
            // Word i is row i of the block, bit b its column b.
            int nx = bx, ny = by;
            if (exchange) {
                transpose64(block);
                std::swap(nx, ny);
            }
            if (reverseX) {
                for (std::uint64_t& word : block)
                    if (word != 0) word = reverseBits(word);
                nx = kBlocks - 1 - nx;
            }
            if (reverseY) {
                std::reverse(std::begin(block), std::end(block));
                ny = kBlocks - 1 - ny;
            }
            // Only the words that hold tiles join the box of the moved region.
            for (int i = 0; i < 64; ++i)
                if (block[i] != 0) moved.orWord(ny * 64 + i, nx, block[i]);
        }
    }
}

}  // namespace karvell
