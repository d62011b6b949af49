#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/path_text.h"
#include "common/warning.h"
#include "level/metadata.h"
#include "level/tile_record.h"
#include "tileset/bmp.h"
#include "tileset/image.h"

namespace karvell {

// Records per block in the hot loops: 64 KiB, so blocks bypass the file
// buffers and still stay in cache.
inline constexpr std::size_t kRecordBlock = 16384;

// A level's own tileset, or none: the BMP image at its head when the file
// starts "BM" (a file that does and cannot be read as one fails with the
// tileset reader's reason), none when it does not (its records then start at
// the first byte, and an empty file has none either). A file that cannot be
// opened is named as `what`.
std::optional<BmpRead> readLevelTileset(const std::filesystem::path& level, const char* what = "source level");
// The same as an image: an empty one when the level has none.
Image levelTileset(const std::filesystem::path& level);

// Walks a level's records: probe two bytes, skip the tileset image on "BM"
// (to the offset in bytes 2-5), then complete 4-byte records until the first
// incomplete one. On "BM" it first reads the metadata section that bytes 6-9
// point at. Opens the file for reading only.
class LevelReader {
public:
    // Whether the reader decodes the level's own tileset on its way to the
    // records (readLevelTileset without a second opening) or jumps past it.
    enum class Tileset { Skip, Read };

    // Once `stop` reads true, the reading fails with StopRequested at its next
    // block: a caller on another thread, or a signal handler, ends a level of
    // gigabytes within a fraction of a second.
    explicit LevelReader(const std::filesystem::path& path, Tileset tileset = Tileset::Skip,
                         const std::atomic<bool>* stop = nullptr);
    void stopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
    // False at the end (a 1-3 byte tail is left, and told by strayByteWarnings).
    bool next(RecordBytes& record);
    // Up to `max` complete records at once, for the hot loops; 0 at the end.
    // Takes exactly the records that repeated next() calls would.
    std::size_t nextBlock(RecordBytes* out, std::size_t max);
    // Hands the records still to come to onBlock(const RecordBytes*, std::size_t
    // count), up to kRecordBlock at a time: the one loop every whole-level walk uses.
    template <typename OnBlock>
    void forEachBlock(OnBlock&& onBlock);
    bool hadTileset() const { return hadTileset_; }
    // With Tileset::Read: what readLevelTileset gives; always none with Skip.
    const std::optional<BmpRead>& tileset() const { return tileset_; }
    // What the file holds that is neither tileset, metadata nor records, and
    // so no new level carries: bytes between the tileset and the records
    // (known once opened; a stretch of zeros before or after the metadata is
    // padding and goes unsaid), and a tail of 1-3 bytes (known once the
    // records are read to the end).
    Warnings strayByteWarnings() const;
    // Lets the file go (a file still open cannot be replaced everywhere);
    // nothing more is read.
    void close() { reader_.close(); }
    // The file being read, whatever names it has now.
    const BufferedReader& file() const { return reader_; }
    // Absent, read, or damaged; a damaged section never stops the reading.
    const LevelMetadata& metadata() const { return metadata_; }
    // The metadata handed over, for a swap that need not keep a copy.
    LevelMetadata takeMetadata() { return std::move(metadata_); }

private:
    // Whether bytes [from, to) hold anything but zeros.
    bool holdsData(std::uint64_t from, std::uint64_t to);
    void stopIfAsked() const {
        if (stop_ && stop_->load(std::memory_order_relaxed)) throwStopped();
    }
    [[noreturn]] void throwStopped() const;

    BufferedReader reader_;
    const std::atomic<bool>* stop_;
    std::optional<BmpRead> tileset_;
    bool hadTileset_ = false;
    bool ended_ = false;
    LevelMetadata metadata_;
    std::uint64_t strayBetween_ = 0;  // bytes between tileset and records, zero padding aside
    std::size_t tail_ = 0;
};

template <typename OnBlock>
void LevelReader::forEachBlock(OnBlock&& onBlock) {
    // Left uninitialised: every slot is read into before it is used, and a
    // batch of small levels would otherwise spend its time clearing them.
    const auto block = std::make_unique_for_overwrite<RecordBytes[]>(kRecordBlock);
    while (const std::size_t count = nextBlock(block.get(), kRecordBlock)) onBlock(block.get(), count);
}

// Whether a record's cell lies past the map's last row or column (1023): the
// top two bits of x (bits 10-11) or of y (bits 22-23) are set.
constexpr bool outsideMap(const RecordBytes& b) { return (b[1] & 0x0C) != 0 || (b[2] & 0xC0) != 0; }

// What a level's records say of it: "5 of 6 records lie outside the map",
// with " and were left out" where a load left them out, and "; is this a
// level?" when most of them do; or, for a tileset followed by no record at
// all, "it holds a tileset and no tiles; is this a level?"; and when every
// record holds code 0 (`noTile` of them: a file of zeros), "its 4 records
// all hold code 0, no tile; is this a level?".
Warnings recordWarnings(std::uint64_t records, std::uint64_t outside, bool hadTileset, bool leftOut,
                        std::uint64_t noTile = 0);

// Fails for a source of fewer bytes than one record, which holds neither a
// tile nor a tileset's header: swapped, it would make an empty level and
// count as a success.
void refuseTooShortLevel(const std::filesystem::path& level);

// What "Source lvl..." reads of a level: its tileset, absent when the file
// does not start "BM" (records from the first byte), and what is odd about it
// (the tileset cut short, records outside the map or none after a tileset,
// bytes that a swap leaves out).
struct LevelHead {
    std::optional<Image> tileset;
    Warnings warnings;
};
// Throws KarvellError naming the file as `what` ("source level") when it
// cannot be opened, and as loadBmp does for a tileset it cannot read; a file
// starting "BM" is read as a tileset even when it is too short to be a level.
// An empty file has no tileset, and its one warning says it is empty.
LevelHead readLevelHead(const std::filesystem::path& path, const char* what = "source level");

// The tileset a swap hangs the new level's head on, from a BMP file or a
// level. An empty file is refused like any file without a tileset: as a
// target it would write levels with no tileset and without their metadata.
BmpRead readTargetTileset(const std::filesystem::path& path);

// Writes a level: the tileset image as a BMP file, then records. Everything
// goes to the temporary file; commit() renames it over the target.
// With metadata, the image is followed by zero padding to a multiple of 4 and
// the section, bytes 6-9 point at it and bytes 2-5 at its end, where the
// records start. Metadata needs an image: with an empty tileset none is written.
class LevelWriter {
public:
    LevelWriter(const std::filesystem::path& target, const Image& tileset,
                const LevelMetadata& metadata = {}, const FileFaults* faults = nullptr,
                const UntouchedFile* untouched = nullptr);
    void append(const RecordBytes& record) { out_.write(record.data(), record.size()); }
    void appendBlock(const RecordBytes* records, std::size_t count) {
        out_.write(reinterpret_cast<const std::uint8_t*>(records), count * sizeof(RecordBytes));
    }
    void commit() { out_.commit(); }
    bool commitInto(CommitGroup& group) { return out_.commitInto(group); }
    const std::filesystem::path& tempPath() const { return out_.tempPath(); }
    // What became of the metadata given to the constructor.
    const MetadataOutcome& metadataOutcome() const { return metadataOutcome_; }

private:
    AtomicFileWriter out_;
    MetadataOutcome metadataOutcome_;
};

// The bytes a level starts with: the image, then (when both are there) the
// padding and the metadata section, with bytes 2-5 and 6-9 set to match.
std::vector<std::uint8_t> encodeLevelHead(const Image& tileset, const Metadata* metadata);

// The path a command reads from or writes to, read by pathFromText; an
// empty one fails at once with "Choose a source level first" / "Choose a
// target level first".
std::filesystem::path sourceLevelPath(const std::string& text);
std::filesystem::path targetLevelPath(const std::string& text);

}  // namespace karvell
