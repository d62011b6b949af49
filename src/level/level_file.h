#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/file_io.h"
#include "level/tile_record.h"
#include "tileset/image.h"

namespace karvell {

// Walks a level's records: probe two bytes, skip the tileset image on "BM"
// (to the offset in bytes 2-5), then complete 4-byte records until the first
// incomplete one. Opens the file for reading only.
class LevelReader {
public:
    explicit LevelReader(const std::filesystem::path& path);
    // False at the end (a 1-3 byte tail is ignored).
    bool next(RecordBytes& record);
    bool hadTileset() const { return hadTileset_; }

private:
    BufferedReader reader_;
    bool hadTileset_ = false;
};

// Writes a level: the tileset image as a BMP file, then records. Everything
// goes to the temporary file; commit() renames it over the target.
class LevelWriter {
public:
    LevelWriter(const std::filesystem::path& target, const Image& tileset);
    void append(const RecordBytes& record) { out_.write(record.data(), record.size()); }
    void commit() { out_.commit(); }
    const std::filesystem::path& tempPath() const { return out_.tempPath(); }

private:
    AtomicFileWriter out_;
};

}  // namespace karvell
