#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "level/orientation.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "session/report.h"
#include "session/session.h"
#include "tileset/image.h"

namespace karvell::web {

// A file the page offers for download, with what the command said.
struct FileOutcome {
    Report report;
    std::string name;
    std::vector<std::uint8_t> bytes;  // empty when the command failed
};

// Pixels for a canvas: width x height, R G B A bytes, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class Preview { Source, Result };

// The page's state over one Session. The browser hands over files as bytes;
// each is written under its own name into a folder of the in-memory file
// system, and the same session commands the window and karvell-cli use read
// and write it there, so the bytes that come back are theirs. Sentences name
// the files as the user knows them, without those folders.
class WebSession {
public:
    explicit WebSession(std::filesystem::path root = "/karvell");

    const Session& session() const { return session_; }
    // Whether the target tileset came from a file of its own (else it is the
    // source level's, as "Source lvl..." leaves it).
    bool hasTarget() const { return !targetName_.empty(); }
    const std::string& sourceName() const { return sourceName_; }
    const std::string& targetName() const { return targetName_; }

    // A level: it becomes the source level, its tileset the source tileset and,
    // unless a target was chosen, the target tileset. A BMP: the source
    // tileset only, as karvell-cli match takes it.
    Report openSource(const std::string& name, const std::string& bytes);
    // The target tileset from a BMP or from a level's head.
    Report openTarget(const std::string& name, const std::string& bytes);
    // Drops the chosen target: the target tileset is the source level's again.
    Report forgetTarget();

    // The table window's in-place edit of one row (no "Verify Values").
    bool setTableEntry(int source, int target);
    Report resetTable();
    Report matchTiles();
    Report loadTable(const std::string& name, const std::string& bytes);
    FileOutcome saveTable(const std::string& name);

    void setOrientation(OrientationFlags flags);

    // "Swap tiles!" into a new level named as the source, as karvell-cli swap
    // --out-dir names it; its map becomes the result preview.
    FileOutcome swap();
    // Another level with the same settings: the chosen target tileset, or
    // else the level's own, as karvell-cli swap without --tileset.
    FileOutcome swapAnother(const std::string& name, const std::string& bytes);

    // The cells of `cells` at cellPixels (1-16) pixels a cell, as karvell-cli
    // render draws them: the source level with its own tileset, or the last
    // swapped level with its own (read when it is first drawn, so a swap
    // costs no more than the swap).
    Picture render(Preview which, const Rect& cells, int cellPixels);
    // Whether the preview has a map to draw.
    bool hasPreview(Preview which) const;

    // karvell-cli info --json's object for the source level.
    std::string sourceInfoJson() const;

    // A tileset as canvas pixels (empty when there is none).
    static Picture tilesetPicture(const Image& tileset);

    // Core sentences name the in-memory paths: here they name the files.
    std::string shown(std::string text) const;

private:
    struct MapPreview {
        bool loaded = false;
        MapGrid grid;
        MapTiles tiles;
    };

    std::filesystem::path store(const char* folder, const std::string& name, const std::string& bytes) const;
    std::filesystem::path folder(const char* name) const;
    Report shownReport(Report report) const;
    void loadPreview(MapPreview& preview, const std::filesystem::path& level);

    std::filesystem::path root_;
    Session session_;
    std::string sourceName_;
    std::string targetName_;
    std::filesystem::path sourceFile_;
    std::filesystem::path targetFile_;
    std::filesystem::path resultFile_;
    MapPreview sourcePreview_;
    MapPreview resultPreview_;
};

// A browser's file name as one safe name in a folder.
std::string safeFileName(const std::string& name);

}  // namespace karvell::web
