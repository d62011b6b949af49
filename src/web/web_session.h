#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <optional>
#include <vector>

#include "editor/command_runs.h"
#include "editor/commands.h"
#include "editor/region_form.h"
#include "editor/region_list.h"
#include "editor/save_flow.h"
#include "editor/tool_controller.h"
#include "level/orientation.h"
#include "map/map_grid.h"
#include "map/map_render.h"
#include "session/report.h"
#include "session/session.h"
#include "tileset/bmp.h"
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

// The same in the session's one drawing buffer, good until its next drawing:
// a page redraws often, and a fresh picture of megabytes each time costs more
// than the drawing. (x, y) is where it goes, in pixels from the top-left of
// the area asked for; a drawing of nothing is 0 x 0.
struct PictureView {
    int x = 0, y = 0, width = 0, height = 0;
    const std::uint8_t* rgba = nullptr;
    std::size_t size() const { return std::size_t(width) * std::size_t(height) * 4; }
};

enum class Preview { Source, Result };

// A block's tiles over a view (WebSession::renderTiles): the cells it covers there.
struct TilesPicture {
    Rect cells;
    Picture picture;
};

// The page's state over one Session. The browser hands over files as bytes;
// each is written under its own name into a folder of the in-memory file
// system, and the same session commands the window and karvell-cli use read
// and write it there, so the bytes that come back are theirs. Sentences name
// the files as the user knows them, without those folders.
class WebSession : private SessionObserver {
public:
    explicit WebSession(std::filesystem::path root = "/karvell");
    ~WebSession() { session_.removeObserver(this); }
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    const Session& session() const { return session_; }
    // Whether the target tileset came from a file of its own (else it is the
    // source level's, as "Source lvl..." leaves it).
    bool hasTarget() const { return !targetName_.empty(); }
    const std::string& sourceName() const { return sourceName_; }
    const std::string& targetName() const { return targetName_; }

    // A level: it becomes the source level, its tileset the source tileset and,
    // unless a target was chosen, the target tileset. A BMP: the source
    // tileset only, as karvell-cli match takes it. A level the swap and
    // karvell-cli refuse (a tileset past reading, fewer bytes than a record)
    // is refused in their words, as "Source lvl..." refuses it: the last
    // readable source stays. A BMP that cannot be read changes nothing.
    Report openSource(const std::string& name, const std::string& bytes);
    // Refused before its bytes are read: a file larger than the page can
    // hold in its memory (`source` or the target); ok otherwise.
    static Report refuseLargeFile(const std::string& name, double size, bool source);
    // The target tileset from a BMP or from a level's head.
    Report openTarget(const std::string& name, const std::string& bytes);
    // Drops the chosen target: the target tileset is the source level's again.
    Report forgetTarget();
    // Whether "Swap tiles!" has a source level to swap.
    bool hasSourceLevel() const { return !sourceName_.empty() && !session_.sourcePath().empty(); }

    // The table window's in-place edit of one row (no "Verify Values").
    bool setTableEntry(int source, int target);
    // The same, with what the window's pickers say of it: "Code 171 now
    // translates to 2: safe-zone tiles become wall tiles".
    Report storeEntry(int source, int target);
    // The table's typed-entry rule: a target typed into the row of `code`.
    Report enterTarget(int code, const std::string& text);
    Report resetTable();
    Report matchTiles();
    Report loadTable(const std::string& name, const std::string& bytes);
    FileOutcome saveTable(const std::string& name);

    // The table's steps since the last file was opened, undone and redone
    // through the session's history. Opening a file is no step here: the
    // page names the files its tilesets came from, and an undo would leave
    // that name wrong.
    bool canUndo() const;
    bool canRedo() const;
    Report undo();
    Report redo();
    // "Undo Code 1 → 86", or plain "Undo" when there is nothing to undo.
    std::string undoCaption() const;
    std::string redoCaption() const;

    void setOrientation(OrientationFlags flags);
    // Map > "Remap turned tiles".
    void setRemapTurnedTiles(bool on) { session_.translation().setRemapTurnedTiles(on); }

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
    PictureView render(Preview which, const Rect& cells, int cellPixels);
    // Whether the preview has a map to draw.
    bool hasPreview(Preview which) const;

    // The map editor: the source level's map, as the desktop's "Edit Map"
    // loads it (loaded cells shown as the table will save them, with the
    // target tileset). Save writes a level named as the source, in a folder
    // of its own where a copy of the source stands at first: the level the
    // download replaces, which the empty-map question is about.
    Report editMap();
    bool editing() const { return !mapName_.empty(); }
    // Counts every change of what the map view shows (a cell, the table, the
    // target tileset, a wall-tile set), so that a page knows when to draw its
    // overview and its sets again.
    std::uint64_t mapChanges() const { return mapChanges_; }
    const std::string& mapName() const { return mapName_; }
    ToolController& tools() { return tools_; }
    const ToolController& tools() const { return tools_; }
    void setPaintCode(long long code) { session_.setPaintCode(code); }
    // The Wall tiles panel's edits of a set, each one undo step.
    Report setWallSlot(int set, int slot, std::uint8_t code) {
        return session_.map().walls().setSlots(set, {{slot, code}}, session_.translation().table());
    }
    Report clearWallSet(int set) { return session_.map().walls().clear(set); }
    void forgetMapEdits() { session_.forgetMapEdits(); }
    Report mapUndo() { return shownReport(session_.map().undo()); }
    Report mapRedo() { return shownReport(session_.map().redo()); }
    // "Save": the level's bytes, byte for byte what the desktop's Save writes.
    FileOutcome saveMap();
    // The desktop's question before Save writes an empty map over tiles.
    std::string emptyMapQuestion() const { return shown(session_.emptyMapQuestion()); }
    // Save, and the question before unsaved edits go, with the desktop's
    // questions (SaveFlow), a step at a time: the page asks each question, or
    // takes a tileset from a file, and hands the answer back, until done.
    // Done, a save that wrote gives the level's bytes, as saveMap does.
    struct FlowStep {
        std::optional<Question> question;
        bool tileset = false;
        bool done = false;
        bool goOn = false;
        std::optional<Report> report;
        std::optional<FileOutcome> saved;
    };
    FlowStep startFlow(const std::string& kind);  // "save" or "close"
    FlowStep answerFlow(int chosen);
    // The file "Add a tileset..." chose, as "Target" opens it; an empty name cancels.
    FlowStep flowTileset(const std::string& name, const std::string& bytes);
    // The editor's cells of `cells` at one of its zoom steps (1-128 pixels a
    // cell): the map as Save writes it, drawn with the target tileset.
    PictureView renderMap(const Rect& cells, int cellPixels);
    // The tiles a paste or a move would put down (the overlay's block) where
    // they lie in `cells`, drawn as renderMap draws them, for a canvas over the
    // map's: straight R G B A, transparent where the block is empty or the map ends.
    TilesPicture renderTiles(const PreviewBlock& tiles, const Rect& cells, int cellPixels);

    // The regions as the desktop's Regions panel lists them (RegionList):
    // each shown or hidden by its box (by key), and all by "Show regions";
    // the chosen one is the one the region tool paints, drawn over the others.
    const RegionList& regionList() const { return regionList_; }
    bool regionsShown() const { return regionList_.allShown(); }
    void setRegionsShown(bool shown) { regionList_.setAllShown(shown); }
    bool regionShown(std::uint32_t key) const { return regionList_.shown(key); }
    void setRegionShown(std::uint32_t key, bool shown) { regionList_.setShown(key, shown); }
    std::uint32_t chosenRegion() const { return regionList_.chosen(); }
    void chooseRegion(std::uint32_t key);
    // New Region... (the name the panel offers first), Rename Region... and
    // Delete Region on the chosen region, each one undo step; a new region
    // becomes the chosen one.
    std::string newRegionName() const;
    Report newRegion(const std::string& name);
    Report renameRegion(const std::string& name);
    Report deleteRegion();
    // The chosen region's properties form, and its fields written back.
    std::optional<RegionForm> regionForm() const;
    Report setRegionProperties(const RegionFields& fields);
    // Counts every change of the regions (their list or their cells).
    std::uint64_t regionChanges() const { return regionChanges_; }
    // The shown regions over `cells` at a zoom step (1-128 pixels a cell), as
    // the desktop lays them over its map (drawRegionOverlay's colours), for
    // a canvas over the map's: straight R G B A, only the part where regions
    // may lie (nothing when none is shown there).
    PictureView renderRegions(const Rect& cells, int cellPixels);

    // The commands of the table both front ends offer (commands.h), as the
    // page has them: what each shows now, and the ones the core runs (with
    // the table steps of this page's Undo, as undo() counts them).
    CommandState commandState(const Command& command) const;
    std::optional<Report> runCommand(const std::string& id, const CommandInput& input);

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
    // Moves a file that was read without fault into the folder it belongs in.
    std::filesystem::path keep(const std::filesystem::path& file, const char* folder) const;
    Report openSourceLevel(const std::filesystem::path& file);
    // Held while a file is opened: a step the session records for its
    // tilesets lies over the table's steps, which then cannot be undone.
    class FileStep {
    public:
        explicit FileStep(WebSession& web) : web_(web), before_(web.historyNotices_) {}
        ~FileStep() {
            if (web_.historyNotices_ != before_) web_.tableSteps_ = 0;
        }
        FileStep(const FileStep&) = delete;
        FileStep& operator=(const FileStep&) = delete;

    private:
        WebSession& web_;
        std::size_t before_;
    };
    // Runs a command of the table; a step it added to the history may be undone.
    template <class Command>
    auto tableCommand(Command command) {
        const std::size_t before = historyNotices_;
        auto result = command();
        if (historyNotices_ != before) ++tableSteps_;
        return result;
    }
    void translationHistoryChanged() override { ++historyNotices_; }
    void targetTilesetChanged() override {
        mapTilesStale_ = true;
        ++mapChanges_;
    }
    void tableChanged(int) override { ++mapChanges_; }
    void cellChanged(int, int) override { ++mapChanges_; }
    void cellsChanged(const Rect&) override { ++mapChanges_; }
    void contentChanged(const ContentKind& kind, const Rect& cells) override;
    void gridReloaded() override { ++mapChanges_; }
    void gridReplaced() override { ++mapChanges_; }
    std::filesystem::path folder(const char* name) const;
    // The drawing buffer, large enough for `pixels`.
    std::uint32_t* drawingBuffer(std::size_t pixels);
    PictureView viewOf(int width, int height) const;
    Report shownReport(Report report) const;
    FlowStep flowStep();
    // The bytes of the level Save wrote, with what the save said.
    FileOutcome savedMap(Report report);
    // The target tileset's pictures in a canvas's order, made again after it changed.
    const MapTiles& mapTiles();
    void loadPreview(MapPreview& preview, const std::filesystem::path& level);

    std::filesystem::path root_;
    Session session_;
    std::string sourceName_;
    std::string targetName_;
    std::filesystem::path sourceFile_;
    std::filesystem::path targetFile_;
    std::filesystem::path resultFile_;
    // The table's steps since the last file opened that an undo may take back.
    std::size_t tableSteps_ = 0;
    std::size_t historyNotices_ = 0;
    MapPreview sourcePreview_;
    MapPreview resultPreview_;
    ToolController tools_{session_};
    std::string mapName_;
    // The target tileset's pictures, made again when it changes.
    MapTiles mapTiles_;
    bool mapTilesStale_ = true;
    std::uint64_t mapChanges_ = 0;
    std::vector<std::uint32_t> drawing_;
    RegionList regionList_{session_.map()};
    std::optional<SaveFlow> flow_;
    EditorCommands editorCommands_{session_, tools_, regionList_};
    MainCommands mainCommands_{session_, [this] {
        return HistoryCaptions{undoCaption(), redoCaption(), canUndo(), canRedo()};
    }};
    std::uint64_t regionChanges_ = 0;
};

// A browser's file name as one safe name in a folder.
std::string safeFileName(const std::string& name);

}  // namespace karvell::web
