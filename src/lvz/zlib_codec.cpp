/*
 * Converts between zlib streams and plain bytes in single calls on whole buffers, reporting bad
 * input as text in the result while a failed allocation in compression throws.
 */
#include "lvz/zlib_codec.h"

#include <zlib.h>

#include <limits>
#include <new>

#include "common/text.h"

namespace karvell {

namespace {

std::string zlibReason(const z_stream& stream, int status) {
    // zlib's own message names the exact fault, so it wins over the status; it is null when zlib
    // set none.
    if (stream.msg) return stream.msg;
    switch (status) {
        case Z_MEM_ERROR: return "out of memory";
        case Z_BUF_ERROR: return "the stream ends early";
        default: return "status " + std::to_string(status);
    }
}

}  // namespace

Inflated inflateZlib(std::span<const std::uint8_t> stored, std::uint32_t size) {
    Inflated result;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        result.error = "zlib could not start";
        return result;
    }
    // One byte more than promised, so that a stream holding more shows it.
    result.bytes.resize(std::size_t{size} + 1);
    // zlib declares its input pointer non-const, but inflate only reads through it.
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    stream.next_out = result.bytes.data();
    stream.avail_out = static_cast<uInt>(result.bytes.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::uint64_t produced = stream.total_out;
    if (status == Z_STREAM_END && produced == size) {
        result.bytes.resize(size);
    } else if (status == Z_STREAM_END || (status == Z_BUF_ERROR && stream.avail_out == 0)) {
        // With size 40 the buffer holds 41: a 12-byte stream ends with produced 12, while a
        // 100-byte one stops at 41 with no room left, so only "more than" is known.
        result.error = produced > size ? "it inflates to more than the " + countOf(size, "byte", "bytes") + " its header says"
                                       : "it inflates to " + countOf(produced, "byte", "bytes") + ", not the " +
                                             withThousands(size) + " its header says";
    } else {
        // Input that runs out while output room remains also lands here, as Z_BUF_ERROR.
        result.error = "its zlib data is damaged (" + zlibReason(stream, status) + ")";
    }
    inflateEnd(&stream);
    if (!result.ok()) result.bytes.clear();
    return result;
}

std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> bytes, int level) {
    // The worst-case size goes in; compress2 overwrites it with the length written, which the
    // resize below trims to.
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(bound);
    const int status = compress2(out.data(), &bound, bytes.data(), static_cast<uLong>(bytes.size()), level);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    out.resize(bound);
    return out;
}

}  // namespace karvell
