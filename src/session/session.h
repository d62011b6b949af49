#pragma once

#include <cstdint>
#include <string>

#include "session/map_document.h"
#include "session/message_log.h"
#include "session/report.h"
#include "session/session_observer.h"
#include "session/translation_document.h"

namespace karvell {

// The state of one run, as the windows, the page and the tests see it: the
// translation side (tilesets, table, toggles, their history) and the map side
// (the editor's grid and content, its history), reached as translation() and
// map() for what either does alone. The session owns what the run shares:
// the two level path texts, the paint code, the observers both documents
// tell, the message log. Its own operations are those that span both
// documents or use the paths: the levels chosen, "Swap tiles!", "Edit Map"
// and the editor's Save. Operations take what a window reads from its
// controls, return what happened, and tell the observers what changed.
class Session {
public:
    Session() : Session(MapHistory::Limits{}) {}
    explicit Session(MapHistory::Limits limits, TranslationHistory::Limits translationLimits = {})
        : translation_(observers_, translationLimits), map_(observers_, limits) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void addObserver(SessionObserver* observer) { observers_.add(observer); }
    void removeObserver(SessionObserver* observer) { observers_.remove(observer); }

    TranslationDocument& translation() { return translation_; }
    const TranslationDocument& translation() const { return translation_; }
    MapDocument& map() { return map_; }
    const MapDocument& map() const { return map_; }

    // The two path texts, exactly as typed or chosen.
    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& targetPath() const { return targetPath_; }
    void setSourcePath(const std::string& text);
    void setTargetPath(const std::string& text);
    // The code the editor paints with; the main window's target box, the
    // editor's palette and Pick set it.
    std::uint8_t paintCode() const { return paintCode_; }
    // A value not yet a code paints its low 8 bits: 300 gives 44, -1 gives 255.
    void setPaintCode(long long code);
    // Everything the windows said in this run, in full.
    const MessageLog& messages() const { return messages_; }
    // A window's report, kept in the log (the observers hear of it).
    void logMessage(const std::string& where, const Report& report);

    // "Source lvl...": the path text, then both tilesets from that file (or
    // only the source tileset, when the target one is to be kept). A level
    // without a tileset leaves them as they were, and says so; what is odd
    // about the level is in the report's warnings and text. A table with
    // changed entries is kept and said, with what it does to this level. A
    // level that cannot be read leaves the path at the level the tilesets
    // came from.
    enum class TilesetChoice { UseLevels, KeepCurrent };
    Report acceptSourceLevel(const std::string& path, TilesetChoice choice = TilesetChoice::UseLevels);
    // "Target lvl..": the path text, then the target tileset from that file
    // when it exists (and has one), unless the current one is to be kept.
    Report acceptTargetLevel(const std::string& path, TilesetChoice choice = TilesetChoice::UseLevels);

    // "Swap tiles!". When the table sends used codes to another kind or to 0,
    // a second sentence says so ("12 flags become wall tiles; 40 safe-zone
    // tiles are dropped") and details lists them code by code.
    Report swap();
    // "Edit Map": the grid from the source level moved by the toggles; an
    // empty grid when that fails. One undo step, unless the grid came out as
    // it was.
    Report editMap() {
        return map_.load(sourcePath_, translation_.orientationFlags(), targetPath_, translation_.table(),
                         translation_.targetTileset());
    }

    // The editor's "Save", into the level "Edit Map" named (mapSavePath), with
    // the target tileset and through the table. A save that worked makes the
    // map unmodified. Loaded cells the table sends to another kind or to 0
    // are told as swap() tells them.
    Report saveMap();
    // "Save As": into another level, which Save writes from then on.
    Report saveMapAs(const std::string& path);
    // The level Save writes (the main window's target until one is fixed).
    const std::string& mapSavePath() const { return map_.savePath().empty() ? targetPath_ : map_.savePath(); }
    // Whether Save would write something else than what "Edit Map" loaded or
    // "Save" last wrote, with the table and the target tileset as they are
    // now (MapDocument::modified).
    bool mapModified() const { return map_.modified(translation_.table(), translation_.targetTileset()); }
    // "Discard": the map as it stands counts as unmodified.
    void forgetMapEdits() { map_.forgetEdits(translation_.table(), translation_.targetTileset()); }
    // The question to ask before "Save" writes an empty map over a level that
    // has tiles ("The map is empty. Saving replaces hockey-edit.lvl (13,054
    // tiles, 12 regions) with a level without tiles."); empty when there is
    // nothing to ask.
    std::string emptyMapQuestion() const { return map_.emptyMapQuestion(targetPath_); }

private:
    // After a write to `writtenPath`: when that replaced the source level (by
    // any of its names), its code counts are read again.
    void refreshUsageIfWritten(const std::string& writtenPath);
    Report afterSave(WriteOutcome outcome);

    Observers observers_;
    MessageLog messages_;
    TranslationDocument translation_;
    MapDocument map_;
    std::string sourcePath_;
    std::string targetPath_;
    // The levels the tilesets last came from: a path box goes back to them
    // after a level that cannot be read.
    std::string sourceLoaded_;
    std::string targetLoaded_;
    std::uint8_t paintCode_ = 1;
};

}  // namespace karvell
