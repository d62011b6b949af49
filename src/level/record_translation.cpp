#include "level/record_translation.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KARVELL_WIDE_RECORDS 1
#endif

#include "level/level_file.h"

namespace karvell {

namespace {

// A record as its little-endian word: x in bits 0-11, y in 12-23, code in 24-31.
inline std::uint32_t loadWord(const RecordBytes& b) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, b.data(), sizeof word);
        return word;
    } else {
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
}

inline void storeWord(RecordBytes& b, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b.data(), &word, sizeof word);
    } else {
        b = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
             static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    }
}



#ifdef KARVELL_WIDE_RECORDS
bool wideRecords() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Sixteen records at a time, the table looked up as bytes (vpermb).
bool widestRecords() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

// For each mask of kept lanes, the lanes to gather to the front.
struct KeptLanes {
    alignas(32) std::uint32_t lanes[256][8];
    constexpr KeptLanes() : lanes{} {
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            for (int lane = 0; lane < 8; ++lane)
                if (mask & 1 << lane) lanes[mask][at++] = static_cast<std::uint32_t>(lane);
        }
    }
};
constexpr KeptLanes kKeptLanes;
#endif

}  // namespace

bool RecordTranslation::supports(Width width) {
#ifdef KARVELL_WIDE_RECORDS
    if (width == Width::Sixteen) return widestRecords();
    if (width == Width::Eight) return wideRecords();
#else
    if (width == Width::Sixteen || width == Width::Eight) return false;
#endif
    return true;
}

RecordTranslation::RecordTranslation(OrientationFlags flags, const SwapTable& table, Width width)
    : flags_(flags), width_(width) {
#ifdef KARVELL_WIDE_RECORDS
    if (width_ == Width::Most) width_ = widestRecords() ? Width::Sixteen : wideRecords() ? Width::Eight : Width::One;
#else
    width_ = Width::One;
#endif
    if (!supports(width_)) width_ = Width::One;
    // Each step has the same linear part for every code (a turn or a mirror
    // of the square) and only its shift depends on the object extent: a
    // record moves by x' = +-x or +-y, plus a per-code shift, and likewise y'.
    const AxisMap axes = axisMapOf(flags);
    exchange_ = axes.exchange;
    negateX_ = axes.reverseX;
    negateY_ = axes.reverseY;
    for (int code = 0; code < 256; ++code) {
        std::int32_t x = 0, y = 0;
        const auto c = static_cast<std::uint8_t>(code);
        // The object correction follows the source code, not the translated one.
        transformPosition(x, y, c, flags);
        steps_[code] = {x, y, table[c], static_cast<std::uint32_t>(table[c]) << 24};
        table_[code] = table[c];
        targetBits_[code] = steps_[code].targetBits;
    }
    baseX_ = steps_[0].ox;
    baseY_ = steps_[0].oy;
}

template <bool Exchange, bool NegateX, bool NegateY, bool Count>
std::size_t RecordTranslation::move(const RecordBytes* in, std::size_t count, RecordBytes* out,
                                    std::uint32_t (*counts)[256]) {
    std::size_t kept = 0;
    std::uint64_t outside = 0, noTile = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = loadWord(in[i]);
        const auto x = static_cast<std::int32_t>(word & 0xFFF);
        const auto y = static_cast<std::int32_t>(word >> 12 & 0xFFF);
        if constexpr (Count) ++counts[i & 3][word >> 24];
        const Step& step = steps_[word >> 24];
        const std::int32_t a = Exchange ? y : x;
        const std::int32_t c = Exchange ? x : y;
        const std::int32_t nx = (NegateX ? -a : a) + step.ox;
        const std::int32_t ny = (NegateY ? -c : c) + step.oy;
        const bool inside = ((x | y) >> 10) == 0;
        outside += !inside;
        noTile += word >> 24 == 0;
        // Inside 0-4095 the encoding is plain bit packing; outside it, the
        // truncating arithmetic of encodeRecord.
        if (static_cast<std::uint32_t>(nx | ny) < 4096) [[likely]]
            storeWord(out[kept], static_cast<std::uint32_t>(nx | ny << 12) | step.targetBits);
        else
            out[kept] = encodeRecord(nx, ny, step.target);
        // Only a large object at the edge can leave the map: a tile inside stays inside.
        if (inside && static_cast<std::uint32_t>(nx | ny) >= 1024 && step.target != 0) [[unlikely]] {
            if (pushedOut_++ == 0) firstPushedOut_.emplace(in[i], out[kept]);
        }
        // Every slot is written; only kept ones are passed over.
        kept += step.target != 0;
    }
    outside_ += outside;
    noTile_ += noTile;
    return kept;
}

#ifdef KARVELL_WIDE_RECORDS
// Eight records at a time: every code takes the same shift but the three
// large objects, whose extent adds to it, so only the translated code is
// looked up (gathered). A group with a record outside the map, before or
// after, goes record by record.
template <bool Exchange, bool NegateX, bool NegateY, bool Count>
__attribute__((target("avx2,popcnt"))) std::size_t RecordTranslation::moveWide(const RecordBytes* in,
                                                                               std::size_t count, RecordBytes* out,
                                                                               std::uint32_t (*counts)[256]) {
    const __m256i low12 = _mm256_set1_epi32(0xFFF);
    const __m256i mapBits = _mm256_set1_epi32(0xC00C00);  // bits 10-11 of x and of y
    const __m256i shiftX = _mm256_set1_epi32(baseX_);
    const __m256i shiftY = _mm256_set1_epi32(baseY_);
    const __m256i c217 = _mm256_set1_epi32(217), c219 = _mm256_set1_epi32(219), c220 = _mm256_set1_epi32(220);
    const __m256i extraX217 = _mm256_set1_epi32(steps_[217].ox - baseX_);
    const __m256i extraX219 = _mm256_set1_epi32(steps_[219].ox - baseX_);
    const __m256i extraX220 = _mm256_set1_epi32(steps_[220].ox - baseX_);
    const __m256i extraY217 = _mm256_set1_epi32(steps_[217].oy - baseY_);
    const __m256i extraY219 = _mm256_set1_epi32(steps_[219].oy - baseY_);
    const __m256i extraY220 = _mm256_set1_epi32(steps_[220].oy - baseY_);
    const __m256i outOfMap = _mm256_set1_epi32(~0x3FF);
    const __m256i zero = _mm256_setzero_si256();
    const auto* bits = reinterpret_cast<const int*>(targetBits_);
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i code = _mm256_srli_epi32(word, 24);
        if constexpr (Count)
            for (std::size_t k = 0; k < 8; ++k) ++counts[k & 3][in[i + k][3]];
        const __m256i x = _mm256_and_si256(word, low12);
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(word, 12), low12);
        const __m256i a = Exchange ? y : x;
        const __m256i c = Exchange ? x : y;
        __m256i nx = _mm256_add_epi32(NegateX ? _mm256_sub_epi32(zero, a) : a, shiftX);
        __m256i ny = _mm256_add_epi32(NegateY ? _mm256_sub_epi32(zero, c) : c, shiftY);
        // The three large objects shift further by their extent.
        const __m256i is217 = _mm256_cmpeq_epi32(code, c217), is219 = _mm256_cmpeq_epi32(code, c219),
                      is220 = _mm256_cmpeq_epi32(code, c220);
        nx = _mm256_add_epi32(nx, _mm256_or_si256(_mm256_and_si256(is217, extraX217),
                                                  _mm256_or_si256(_mm256_and_si256(is219, extraX219),
                                                                  _mm256_and_si256(is220, extraX220))));
        ny = _mm256_add_epi32(ny, _mm256_or_si256(_mm256_and_si256(is217, extraY217),
                                                  _mm256_or_si256(_mm256_and_si256(is219, extraY219),
                                                                  _mm256_and_si256(is220, extraY220))));
        // Inside the map before and after (a negative one has its high bits
        // set): anything else goes record by record.
        const __m256i slow = _mm256_or_si256(_mm256_and_si256(word, mapBits),
                                             _mm256_and_si256(_mm256_or_si256(nx, ny), outOfMap));
        if (!_mm256_testz_si256(slow, slow)) [[unlikely]] {
            kept += move<Exchange, NegateX, NegateY, false>(in + i, 8, out + kept, counts);
            continue;
        }
        const __m256i target = _mm256_i32gather_epi32(bits, code, 4);
        const __m256i moved = _mm256_or_si256(_mm256_or_si256(nx, _mm256_slli_epi32(ny, 12)), target);
        const auto keep = static_cast<unsigned>(
            ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(target, zero))) & 0xFF);
        noTile_ += static_cast<std::uint64_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(code, zero))))));
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kKeptLanes.lanes[keep]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kept), _mm256_permutevar8x32_epi32(moved, lanes));
        kept += static_cast<std::size_t>(__builtin_popcount(keep));
    }
    // Counted here only for the tail: the groups above counted their own.
    if (i < count) kept += move<Exchange, NegateX, NegateY, Count>(in + i, count - i, out + kept, counts);
    return kept;
}

template <bool Exchange, bool NegateX, bool NegateY, bool Count>
__attribute__((target("avx512f,avx512bw,avx512vbmi,popcnt"))) std::size_t RecordTranslation::moveWidest(
    const RecordBytes* in, std::size_t count, RecordBytes* out, std::uint32_t (*counts)[256]) {
    const __m512i low12 = _mm512_set1_epi32(0xFFF);
    const __m512i mapBits = _mm512_set1_epi32(0xC00C00);  // bits 10-11 of x and of y
    const __m512i shiftX = _mm512_set1_epi32(baseX_);
    const __m512i shiftY = _mm512_set1_epi32(baseY_);
    const __m512i c217 = _mm512_set1_epi32(217), c219 = _mm512_set1_epi32(219), c220 = _mm512_set1_epi32(220);
    const __m512i extraX217 = _mm512_set1_epi32(steps_[217].ox - baseX_);
    const __m512i extraX219 = _mm512_set1_epi32(steps_[219].ox - baseX_);
    const __m512i extraX220 = _mm512_set1_epi32(steps_[220].ox - baseX_);
    const __m512i extraY217 = _mm512_set1_epi32(steps_[217].oy - baseY_);
    const __m512i extraY219 = _mm512_set1_epi32(steps_[219].oy - baseY_);
    const __m512i extraY220 = _mm512_set1_epi32(steps_[220].oy - baseY_);
    const __m512i inMap = _mm512_set1_epi32(1024);
    const __m512i zero = _mm512_setzero_si512();
    // As the eight-wide loop, sixteen at a time, with the table looked up as
    // bytes in registers (vpermb) instead of gathered.
    // The table in four quarters of 64 codes; a lookup takes a byte's low 7
    // bits from two of them, and its top bit chooses between the two pairs.
    const __m512i table0 = _mm512_loadu_si512(table_), table1 = _mm512_loadu_si512(table_ + 64);
    const __m512i table2 = _mm512_loadu_si512(table_ + 128), table3 = _mm512_loadu_si512(table_ + 192);
    const __mmask64 codeBytes = 0x8888888888888888ull;
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i word = _mm512_loadu_si512(in + i);
        if constexpr (Count)
            for (std::size_t k = 0; k < 16; ++k) ++counts[k & 3][in[i + k][3]];
        const __m512i code = _mm512_srli_epi32(word, 24);
        const __m512i x = _mm512_and_si512(word, low12);
        const __m512i y = _mm512_and_si512(_mm512_srli_epi32(word, 12), low12);
        const __m512i a = Exchange ? y : x;
        const __m512i c = Exchange ? x : y;
        __m512i nx = _mm512_add_epi32(NegateX ? _mm512_sub_epi32(zero, a) : a, shiftX);
        __m512i ny = _mm512_add_epi32(NegateY ? _mm512_sub_epi32(zero, c) : c, shiftY);
        // The three large objects shift further by their extent.
        const __mmask16 is217 = _mm512_cmpeq_epi32_mask(code, c217), is219 = _mm512_cmpeq_epi32_mask(code, c219),
                        is220 = _mm512_cmpeq_epi32_mask(code, c220);
        nx = _mm512_mask_add_epi32(nx, is217, nx, extraX217);
        nx = _mm512_mask_add_epi32(nx, is219, nx, extraX219);
        nx = _mm512_mask_add_epi32(nx, is220, nx, extraX220);
        ny = _mm512_mask_add_epi32(ny, is217, ny, extraY217);
        ny = _mm512_mask_add_epi32(ny, is219, ny, extraY219);
        ny = _mm512_mask_add_epi32(ny, is220, ny, extraY220);
        // Inside the map before and after: anything else goes record by record.
        const __mmask16 slow = _mm512_test_epi32_mask(word, mapBits) |
                               _mm512_cmpge_epu32_mask(_mm512_or_si512(nx, ny), inMap);
        if (slow != 0) [[unlikely]] {
            kept += move<Exchange, NegateX, NegateY, false>(in + i, 16, out + kept, counts);
            continue;
        }
        const __m512i low = _mm512_permutex2var_epi8(table0, word, table1);
        const __m512i high = _mm512_permutex2var_epi8(table2, word, table3);
        // Only each word's top byte, its code, is looked up: the others go.
        const __m512i looked = _mm512_maskz_mov_epi8(codeBytes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(word), low, high));
        const __m512i moved = _mm512_or_si512(_mm512_or_si512(nx, _mm512_slli_epi32(ny, 12)), looked);
        const __mmask16 keep = _mm512_test_epi32_mask(looked, looked);
        noTile_ += static_cast<std::uint64_t>(__builtin_popcount(_mm512_cmpeq_epi32_mask(code, zero)));
        _mm512_storeu_si512(out + kept, _mm512_maskz_compress_epi32(keep, moved));
        kept += static_cast<std::size_t>(__builtin_popcount(keep));
    }
    if (i < count) kept += move<Exchange, NegateX, NegateY, Count>(in + i, count - i, out + kept, counts);
    return kept;
}
#endif

template <bool Count>
std::size_t RecordTranslation::copy(const RecordBytes* in, std::size_t count, RecordBytes* out,
                                    std::uint32_t (*counts)[256]) {
    // Decoding then encoding a 0-4095 position gives back its bytes.
    std::size_t kept = 0;
    std::uint64_t outside = 0, noTile = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (Count) ++counts[i & 3][in[i][3]];
        outside += outsideMap(in[i]);
        noTile += in[i][3] == 0;
        const std::uint8_t target = table_[in[i][3]];
        out[kept] = {in[i][0], in[i][1], in[i][2], target};
        kept += target != 0;
    }
    outside_ += outside;
    noTile_ += noTile;
    return kept;
}

template <bool Count>
std::size_t RecordTranslation::translate(const RecordBytes* in, std::size_t count, RecordBytes* out,
                                         std::uint32_t (*counts)[256]) {
    if (!flags_.any()) return copy<Count>(in, count, out, counts);
#ifdef KARVELL_WIDE_RECORDS
    if (width_ == Width::Sixteen) {
        switch (exchange_ << 2 | negateX_ << 1 | negateY_) {
            case 0: return moveWidest<false, false, false, Count>(in, count, out, counts);
            case 1: return moveWidest<false, false, true, Count>(in, count, out, counts);
            case 2: return moveWidest<false, true, false, Count>(in, count, out, counts);
            case 3: return moveWidest<false, true, true, Count>(in, count, out, counts);
            case 4: return moveWidest<true, false, false, Count>(in, count, out, counts);
            case 5: return moveWidest<true, false, true, Count>(in, count, out, counts);
            case 6: return moveWidest<true, true, false, Count>(in, count, out, counts);
            default: return moveWidest<true, true, true, Count>(in, count, out, counts);
        }
    }
    if (width_ == Width::Eight) {
        switch (exchange_ << 2 | negateX_ << 1 | negateY_) {
            case 0: return moveWide<false, false, false, Count>(in, count, out, counts);
            case 1: return moveWide<false, false, true, Count>(in, count, out, counts);
            case 2: return moveWide<false, true, false, Count>(in, count, out, counts);
            case 3: return moveWide<false, true, true, Count>(in, count, out, counts);
            case 4: return moveWide<true, false, false, Count>(in, count, out, counts);
            case 5: return moveWide<true, false, true, Count>(in, count, out, counts);
            case 6: return moveWide<true, true, false, Count>(in, count, out, counts);
            default: return moveWide<true, true, true, Count>(in, count, out, counts);
        }
    }
#endif
    switch (exchange_ << 2 | negateX_ << 1 | negateY_) {
        case 0: return move<false, false, false, Count>(in, count, out, counts);
        case 1: return move<false, false, true, Count>(in, count, out, counts);
        case 2: return move<false, true, false, Count>(in, count, out, counts);
        case 3: return move<false, true, true, Count>(in, count, out, counts);
        case 4: return move<true, false, false, Count>(in, count, out, counts);
        case 5: return move<true, false, true, Count>(in, count, out, counts);
        case 6: return move<true, true, false, Count>(in, count, out, counts);
        default: return move<true, true, true, Count>(in, count, out, counts);
    }
}

std::size_t RecordTranslation::operator()(const RecordBytes* in, std::size_t count, RecordBytes* out,
                                          CodeCounts* counts) {
    // Four tables in turn: one record's count never waits on the one before.
    std::uint32_t block[4][256];
    if (!counts) return translate<false>(in, count, out, block);
    std::size_t kept = 0;
    // In pieces the four 32-bit tables cannot overflow.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (std::size_t done = 0; done < count; done += kPiece) {
        std::memset(block, 0, sizeof block);
        const std::size_t n = std::min(kPiece, count - done);
        kept += translate<true>(in + done, n, out + kept, block);
        for (std::size_t code = 0; code < 256; ++code)
            (*counts)[code] += std::uint64_t{block[0][code]} + block[1][code] + block[2][code] + block[3][code];
    }
    return kept;
}

}  // namespace karvell
