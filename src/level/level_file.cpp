#include "level/level_file.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "common/bytes.h"
#include "common/error.h"
#include "common/text.h"

namespace karvell {

static_assert(sizeof(RecordBytes) == 4, "records are read and written as packed arrays");

namespace {

constexpr const char* kSourceWhat = "source level";
constexpr const char* kEmptyFile = "the file is empty";
// An offset of 2^31 or more cannot be a real tileset: fail rather than guess.
constexpr std::uint32_t kLargestSizeField = 0x7FFFFFFF;

// A level holds an image exactly when it starts "BM".
bool startsWithTileset(const std::uint8_t* head, std::size_t length) {
    return length >= 2 && head[0] == 'B' && head[1] == 'M';
}

// The own tileset, or none, of the level `in` reads from its start.
std::optional<BmpRead> readOwnTileset(BufferedReader& in) {
    std::uint8_t head[2];
    if (!startsWithTileset(head, in.read(head, 2))) return std::nullopt;
    in.seek(0);
    return readBmp(in);
}

}  // namespace

std::optional<BmpRead> readLevelTileset(const std::filesystem::path& level, const char* what) {
    BufferedReader in(level, what);
    return readOwnTileset(in);
}

Image levelTileset(const std::filesystem::path& level) {
    std::optional<BmpRead> read = readLevelTileset(level);
    return read ? std::move(read->image) : Image();
}

LevelReader::LevelReader(const std::filesystem::path& path, Tileset tileset, const std::atomic<bool>* stop)
    : reader_(path, kSourceWhat), stop_(stop) {
    // The header's fields first: they lie in the reader's first buffer, which
    // a large tileset read afterwards would leave behind.
    std::uint8_t head[10];
    const std::size_t got = reader_.read(head, sizeof head);
    // A header that promises far more than the file holds is refused even
    // where the image itself is not wanted: no front end takes the level.
    std::optional<std::uint64_t> imageEnd;
    if (startsWithTileset(head, got)) {
        reader_.seek(0);
        imageEnd = bmpImageEnd(reader_);
    }
    if (tileset == Tileset::Read) {
        reader_.seek(0);
        tileset_ = readOwnTileset(reader_);
    }
    if (got < 2)
        throwFileError("cannot read source level", path, "the file ends inside its header");
    if (!startsWithTileset(head, got)) {
        reader_.seek(0);
        return;
    }
    if (got < 6)
        throwFileError("cannot read source level", path, "the file ends inside its header");
    const std::uint32_t size = le32(head + 2);
    if (size > kLargestSizeField)
        throwFileError("cannot read source level", path,
                       "its tileset size field (" + std::to_string(size) +
                           " bytes) is 2 GiB or more");
    hadTileset_ = true;
    // Between the image and the records lie the metadata section, zero
    // padding, or bytes that no part of a level takes.
    const std::uint64_t gapEnd = std::min<std::uint64_t>(size, reader_.size());
    const std::uint64_t gapStart = imageEnd ? std::min(*imageEnd, gapEnd) : gapEnd;
    // A file of "BM" and a size field alone has no bytes 6-9 and so no metadata.
    const std::uint32_t sectionAt = got == sizeof head ? le32(head + 6) : 0;
    // What lies before the section is read first, so both come from one buffer.
    const std::uint64_t split = sectionAt > gapStart ? std::min<std::uint64_t>(sectionAt, gapEnd) : gapStart;
    // A stretch of zeros is padding.
    if (holdsData(gapStart, split)) strayBetween_ += split - gapStart;
    if (got == sizeof head) {
        metadata_ = readMetadata(reader_.size(), size, sectionAt,
                                 [this](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
                                     reader_.seek(offset);
                                     return reader_.read(out, n) == n;
                                 });
    }
    // A damaged section is told with the metadata, up to the records.
    std::uint64_t after = split;
    if (!metadata_.outcome.sectionDamage.empty()) {
        after = gapEnd;
    } else if (metadata_.section) {
        std::uint8_t total[4];
        reader_.seek(std::uint64_t{sectionAt} + 4);
        if (reader_.read(total, sizeof total) == sizeof total)
            after = std::max(split, sectionAt + std::uint64_t{le32(total)});
    }
    after = std::min(after, gapEnd);
    if (holdsData(after, gapEnd)) strayBetween_ += gapEnd - after;
    // A size field past the end leaves nothing to read: a level without records.
    reader_.seek(size);
}

bool LevelReader::holdsData(std::uint64_t from, std::uint64_t to) {
    if (from >= to) return false;
    reader_.seek(from);
    std::uint8_t chunk[4096];
    while (from < to) {
        stopIfAsked();
        const std::size_t got =
            reader_.read(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, to - from)));
        if (got == 0) return false;
        if (std::any_of(chunk, chunk + got, [](std::uint8_t b) { return b != 0; })) return true;
        from += got;
    }
    return false;
}

Warnings LevelReader::strayByteWarnings() const {
    Warnings warnings;
    if (strayBetween_ > 0) {
        const bool one = strayBetween_ == 1;
        warnings.push_back({WarningKind::StrayBytes, countOf(strayBetween_, "byte", "bytes") +
                                                         " between its tileset and its records " +
                                                         (one ? "is" : "are") + " neither metadata nor tiles: " +
                                                         (one ? "it is" : "they are") + " dropped from the new level"});
    }
    if (tail_ > 0) {
        const bool one = tail_ == 1;
        warnings.push_back({WarningKind::StrayBytes, "it ends in " + countOf(tail_, "byte", "bytes") +
                                                         " too few for a record: " + (one ? "it is" : "they are") +
                                                         " dropped from the new level"});
    }
    return warnings;
}

bool LevelReader::next(RecordBytes& record) { return nextBlock(&record, 1) == 1; }

void LevelReader::throwStopped() const {
    throw StopRequested(fileErrorText("stopped reading", reader_.path(), "asked to stop"));
}

std::size_t LevelReader::nextBlock(RecordBytes* out, std::size_t max) {
    if (ended_ || max == 0) return 0;
    stopIfAsked();
    const std::size_t want = max * sizeof(RecordBytes);
    const std::size_t got = reader_.read(reinterpret_cast<std::uint8_t*>(out), want);
    // Fewer bytes than asked means the end of the file; a 1-3 byte tail is dropped.
    if (got < want) {
        ended_ = true;
        tail_ = got % sizeof(RecordBytes);
    }
    return got / sizeof(RecordBytes);
}

Warnings recordWarnings(std::uint64_t records, std::uint64_t outside, bool hadTileset, bool leftOut,
                        std::uint64_t noTile) {
    if (records == 0 && hadTileset)
        return {{WarningKind::NoTiles, "it holds a tileset and no tiles; is this a level?"}};
    // A file of zeros reads as records of code 0 in the top-left cell.
    if (records > 0 && noTile == records)
        return {{WarningKind::NoTiles, records == 1 ? "its 1 record holds code 0, no tile; is this a level?"
                                                    : "its " + withThousands(records) +
                                                          " records all hold code 0, no tile; is this a level?"}};
    if (outside == 0) return {};
    const bool one = outside == 1;
    std::string text = withThousands(outside) + " of " + countOf(records, "record", "records") +
                       (one ? " lies" : " lie") + " outside the map";
    if (leftOut) text += one ? " and was left out" : " and were left out";
    // A file that is no level reads as records scattered over 4096 x 4096 cells.
    if (outside * 2 > records) text += "; is this a level?";
    return {{WarningKind::RecordsOutsideMap, text}};
}

void refuseTooShortLevel(const std::filesystem::path& level) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(level, ec);
    if (!ec && bytes < sizeof(RecordBytes))
        throwFileError("cannot read source level", level, "the file ends inside its header");
}

LevelHead readLevelHead(const std::filesystem::path& path, const char* what) {
    LevelHead head;
    if (std::optional<BmpRead> read = readLevelTileset(path, what)) {
        head.warnings = read->warnings();
        head.tileset = std::move(read->image);
    } else {
        std::error_code ec;
        if (std::filesystem::file_size(path, ec) == 0 && !ec) {
            head.warnings.push_back({WarningKind::NoTiles, kEmptyFile});
            return head;
        }
    }
    try {
        LevelReader reader(path);
        std::uint64_t records = 0, outside = 0, noTile = 0;
        reader.forEachBlock([&](const RecordBytes* block, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) outside += outsideMap(block[i]);
            for (std::size_t i = 0; i < count; ++i) noTile += block[i][3] == 0;
            records += count;
        });
        bool recordsNamed = false;
        for (const DamagedPart& part : reader.metadata().outcome.damaged) recordsNamed |= part.name == kRecordsPart;
        // Records that would start past the end make a cut level, said by its tileset's warning.
        for (Warning& w : recordWarnings(records, outside, reader.hadTileset() && !recordsNamed, false, noTile))
            head.warnings.push_back(std::move(w));
        for (Warning& w : reader.strayByteWarnings()) head.warnings.push_back(std::move(w));
    } catch (const KarvellError&) {
        // Records the reader cannot walk: reading them for a swap says why.
    }
    return head;
}

BmpRead readTargetTileset(const std::filesystem::path& path) {
    BmpRead read = readBmp(path);
    // Only an empty file reads as an empty image.
    if (read.image.empty()) throwFileError("cannot read a tileset from", path, kEmptyFile);
    return read;
}

namespace {

// The encoded image padded, with bytes 2-5 and 6-9 set for a section of
// `sectionSize` bytes after it; the section itself is not in it.
void prepareHead(std::vector<std::uint8_t>& head, std::uint64_t sectionSize) {
    head.resize((head.size() + 3) & ~std::size_t{3}, 0);
    const std::uint64_t offset = head.size();
    // Our own reader takes no larger size field; neither would the game.
    if (offset + sectionSize > kLargestSizeField)
        throw KarvellError("cannot write a level whose tileset and metadata take 2 GiB or more");
    set32(head, 2, offset + sectionSize);
    set32(head, 6, offset);
}

}  // namespace

std::vector<std::uint8_t> encodeLevelHead(const Image& tileset, const Metadata* metadata) {
    std::vector<std::uint8_t> head = encodeBmp(tileset);
    if (head.empty() || !metadata) return head;
    prepareHead(head, encodedSectionSize(*metadata));
    writeMetadataSection(*metadata, [&](const std::uint8_t* data, std::size_t n) { head.insert(head.end(), data, data + n); });
    return head;
}

LevelWriter::LevelWriter(const std::filesystem::path& target, const Image& tileset,
                         const LevelMetadata& metadata, const FileFaults* faults,
                         const UntouchedFile* untouched)
    : out_(target, "target level", faults, untouched), metadataOutcome_(metadata.outcome) {
    const Metadata* section = metadata.section ? &*metadata.section : nullptr;
    if (section && tileset.empty()) {
        metadataOutcome_ = MetadataOutcome{};
        metadataOutcome_.noTargetTileset = true;
        section = nullptr;
    }
    std::vector<std::uint8_t> head = encodeBmp(tileset);
    if (head.empty() || !section) {
        out_.write(head);
        return;
    }
    // The section goes straight to the file: a large one is never held twice.
    prepareHead(head, encodedSectionSize(*section));
    out_.write(head);
    writeMetadataSection(*section, [this](const std::uint8_t* data, std::size_t n) { out_.write(data, n); });
}

std::filesystem::path sourceLevelPath(const std::string& text) {
    std::filesystem::path path = pathFromText(text);
    if (path.empty()) throw KarvellError("Choose a source level first");
    return path;
}

std::filesystem::path targetLevelPath(const std::string& text) {
    std::filesystem::path path = pathFromText(text);
    if (path.empty()) throw KarvellError("Choose a target level first");
    return path;
}

}  // namespace karvell
