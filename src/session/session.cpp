/*
 * Ties the two path texts to the translation and map documents and keeps them in step. A chosen
 * level sets its path first and is then loaded; when that fails, the path returns to the last
 * level accepted. Swaps and saves pass through one check that reads the source level's code counts
 * again if the write landed on that file. Setters tell the observers only when their value really
 * changes.
 */
#include "session/session.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/path_text.h"
#include "common/same_file.h"
#include "common/text.h"
#include "level/level_file.h"

namespace karvell {

namespace {

// "The table keeps 12 changed entries; on duelpub.lvl 676 safe-zone tiles
// become wall tiles": said when a new source level meets a changed table.
std::string keptTableSentence(const SwapTable& table, const std::optional<CodeCounts>& usage,
                              const std::vector<KindChange>& changes, const std::string& path) {
    // An entry counts as changed when its code does not map to itself. Code 0 can add to the
    // entries but never to the tiles. Without usage the sentence stops after the number of
    // entries, because nothing is known about the level's tiles.
    std::uint64_t entries = 0, tiles = 0;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        if (table[c] == c) continue;
        ++entries;
        if (usage && code != 0) tiles += (*usage)[c];
    }
    if (entries == 0) return {};
    std::string text = "The table keeps " + countOf(entries, "changed entry", "changed entries");
    const std::string name = pathToUtf8(pathFromText(path).filename());
    if (!changes.empty())
        text += "; on " + name + " " + kindChangeSentence(changes);
    else if (usage)
        text += "; they change " + countOf(tiles, "tile", "tiles") + " of " + name;
    return text;
}

}  // namespace

Report Session::acceptSourceLevel(const std::string& path, TilesetChoice choice) {
    // The path goes first because setting it also refreshes the usage counts, which
    // keptTableSentence reads further down. On failure the same setter brings back the old path
    // together with its counts.
    setSourcePath(path);
    Report report = translation_.loadSourceLevelTilesets(path, choice == TilesetChoice::KeepCurrent);
    if (!report.ok) {
        setSourcePath(sourceLoaded_);
        return report;
    }
    // A level without a tileset is reported as ok, so it too becomes the path to return to.
    sourceLoaded_ = path;
    const std::string kept =
        keptTableSentence(translation_.table(), translation_.sourceUsage(), translation_.tableKindChanges(), path);
    if (!kept.empty()) report.text += ". " + kept;
    return report;
}

Report Session::acceptTargetLevel(const std::string& path, TilesetChoice choice) {
    setTargetPath(path);
    Report report = guarded([&] {
        std::error_code ec;
        // The error_code overload does not throw: a path that cannot be examined is handled like
        // one that does not exist yet. Such a new path is accepted and becomes targetLoaded_.
        if (!std::filesystem::exists(pathFromText(path), ec))
            return Report{true, "New target level " + path + ": Swap tiles! will create it"};
        if (choice == TilesetChoice::KeepCurrent)
            return Report{true, "Target level " + path + "; the current target tileset is kept"};
        return translation_.loadTargetLevelTileset(path);
    });
    if (report.ok)
        targetLoaded_ = path;
    else
        setTargetPath(targetLoaded_);
    return report;
}

void Session::setSourcePath(const std::string& text) {
    if (text == sourcePath_) return;
    sourcePath_ = text;
    observers_.notify([](SessionObserver& o) { o.pathsChanged(); });
    // Observers hear of the path before the counts are read, so a pathsChanged handler still sees
    // the previous usage; usageChanged follows if the counts differ.
    translation_.refreshUsage(sourcePath_);
}

void Session::setTargetPath(const std::string& text) {
    if (text == targetPath_) return;
    targetPath_ = text;
    observers_.notify([](SessionObserver& o) { o.pathsChanged(); });
}

void Session::refreshUsageIfWritten(const std::string& writtenPath) {
    // Only a write over the source level itself (by any of its names) changes its counts.
    const std::filesystem::path source = pathFromText(sourcePath_);
    // A failed write has an empty path and stops here, before any file is compared.
    if (!writtenPath.empty() && !source.empty() && sameFile(source, pathFromUtf8(writtenPath)))
        translation_.refreshUsage(sourcePath_);
}

Report Session::swap() {
    WriteOutcome outcome = translation_.swap(sourcePath_, targetPath_);
    refreshUsageIfWritten(outcome.writtenPath);
    // The report is a member of a local, which a plain return would copy; the move avoids that.
    return std::move(outcome.report);
}

void Session::logMessage(const std::string& where, const Report& report) {
    if (report.text.empty()) return;
    // "Edit Map" is said in both windows at once: the history keeps it once.
    const auto& entries = messages_.entries();
    // Only the text is compared, not the window it came from. The same words said a second or more
    // later are logged again.
    if (!entries.empty() && entries.back().text == report.text &&
        std::chrono::system_clock::now() - entries.back().at < std::chrono::seconds(1))
        return;
    messages_.add({std::chrono::system_clock::now(), where, report.text, report.details, !report.ok});
    observers_.notify([](SessionObserver& o) { o.messageLogged(); });
}

void Session::setPaintCode(long long code) {
    // The cast to unsigned makes the low byte well defined for negative values too. The comparison
    // comes after the reduction, so going from 44 to 300 tells nobody.
    const auto low = static_cast<std::uint8_t>(static_cast<unsigned long long>(code) & 0xFF);
    if (low == paintCode_) return;
    paintCode_ = low;
    observers_.notify([](SessionObserver& o) { o.paintCodeChanged(); });
}

Report Session::afterSave(WriteOutcome outcome) {
    refreshUsageIfWritten(outcome.writtenPath);
    return std::move(outcome.report);
}

Report Session::saveMap() {
    // The table and target tileset are passed as they are at this moment, so changes made to them
    // after loading the map go into the save.
    return afterSave(map_.save(translation_.table(), translation_.targetTileset(), targetPath_));
}

Report Session::saveMapAs(const std::string& path) {
    Report report = afterSave(map_.saveAs(path, translation_.table(), translation_.targetTileset()));
    // The title names the level Save now writes.
    if (report.ok) observers_.notify([](SessionObserver& o) { o.pathsChanged(); });
    return report;
}

}  // namespace karvell
