/*
 * Holds the translation side's tilesets, table and toggles, and carries out the commands on them.
 * An undoable command runs its change inside asStep, which compares the state before and after and
 * pushes a step only if something differs. The plain setters below it store a value and tell the
 * observers without recording anything, which lets undo and redo reuse them through apply.
 * Failures mostly become reports inside the step, so a load that fails before storing anything
 * leaves no step behind. The orientation toggles, the start-up load and the release of the
 * tilesets bypass the history.
 */
#include "session/translation_document.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/path_text.h"
#include "common/text.h"
#include "level/code_usage.h"
#include "level/level_file.h"
#include "level/swap.h"
#include "level/table_file.h"
#include "level/tile_match.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell {

namespace {

// Counts the pixel bytes and the palette, the parts of an image that grow with its content; an
// absent image costs nothing.
std::size_t imageBytes(const std::optional<Image>& image) {
    return image ? image->bytes().size() + image->palette.size() * sizeof(Rgb) : 0;
}

// "Code 1 → 86".
std::string entryStepName(long long source, long long target) {
    return "Code " + std::to_string(source) + " \u2192 " + std::to_string(target);
}

std::string transformStepName(TileTransform transform) {
    // There is no default label, so a compiler can warn when an enumerator is added and not
    // handled. RotateRight leaves the switch for the last return, which also gives the function a
    // value on every path.
    switch (transform) {
        case TileTransform::MirrorTopBottom: return "Mirror tiles top to bottom";
        case TileTransform::MirrorLeftRight: return "Mirror tiles left to right";
        case TileTransform::RotateLeft: return "Turn tiles left";
        case TileTransform::RotateRight: break;
    }
    return "Turn tiles right";
}

std::string changedCodes(const SwapTable& table) {
    std::uint64_t changed = 0;
    // The index is cast to the table's code type, while the comparison is made with the int. The
    // identity table gives 0 changed codes.
    for (int code = 0; code < 256; ++code)
        if (table[static_cast<std::uint8_t>(code)] != code) ++changed;
    return countOf(changed, "changed code", "changed codes");
}

const char* const kAllowHighCodes = " has no tile picture; clear Verify Values to use codes above 190";

// A value typed out of range, and what the box turns it into when it loses the focus.
std::string outside(const char* which, long long value, long long low, long long high) {
    // The same limits serve the message and the clamp: a target of 300 with 0 and 255 reads
    // "Target 300 is outside 0-255; leaving the box makes it 255", and -5 would become 0.
    return std::string(which) + " " + std::to_string(value) + " is outside " + std::to_string(low) + "-" +
           std::to_string(high) + "; leaving the box makes it " + std::to_string(std::clamp(value, low, high));
}

}  // namespace

std::size_t TranslationStep::bytes() const {
    // tableBefore stands for both tables because asStep sets the before and after copies together.
    // The images are counted one by one, as a step may hold those of one tileset only.
    return sizeof *this + (tableBefore ? 2 * sizeof(SwapTable) : 0) + imageBytes(sourceBefore) +
           imageBytes(sourceAfter) + imageBytes(targetBefore) + imageBytes(targetAfter);
}

void TranslationStep::undo(TranslationDocument& document) const {
    // Parts the step did not change are empty optionals, and apply leaves those alone.
    document.apply(tableBefore, sourceBefore, targetBefore);
}

void TranslationStep::redo(TranslationDocument& document) const {
    document.apply(tableAfter, sourceAfter, targetAfter);
}

std::string entryRefusal(EntryOutcome outcome, long long source, long long target) {
    // Stored gives an empty text, so a caller can take "" as no refusal. The wording follows the
    // outcome setTableEntry chose and checks nothing again.
    switch (outcome) {
        case EntryOutcome::Stored: return {};
        case EntryOutcome::TargetOutOfRange: return outside("Target", target, 0, 255);
        case EntryOutcome::SourceOutOfRange:
            return "Target " + std::to_string(target) + " is not stored: source " + std::to_string(source) +
                   " is outside 0-255";
        case EntryOutcome::SourceHasNoPicture: return "Source " + std::to_string(source) + kAllowHighCodes;
        case EntryOutcome::TargetHasNoPicture: return "Target " + std::to_string(target) + kAllowHighCodes;
    }
    return {};
}

std::string sourceRefusal(long long source, bool verify) {
    // The range comes before the picture check, so with verify on, 300 is told as out of range and
    // 200 as having no picture. The conditions are those of acceptsSource and must change together
    // with them.
    if (source < 1 || source > 255) return outside("Source", source, 1, 255);
    if (verify && source > kTileCount) return "Source " + std::to_string(source) + kAllowHighCodes;
    return {};
}

// Runs change and records what it did as one undo step. The return type is deduced, so this
// definition has to stand before its first use in the file. The result is kept in a variable while
// the step is built, so change must return a value; callers with nothing to say return true.
template <class Change>
auto TranslationDocument::asStep(std::string name, unsigned parts, Change change) {
    const SwapTable tableBefore = table_;
    // Images are copied only for the parts named, which spares a table edit two image copies. A
    // change that touches a tileset its caller did not name would go unrecorded and could not be
    // undone.
    std::optional<Image> sourceBefore, targetBefore;
    if (parts & kSourcePart) sourceBefore = sourceTileset_;
    if (parts & kTargetPart) targetBefore = targetTileset_;
    auto result = change();
    auto step = std::make_unique<TranslationStep>();
    step->name = std::move(name);
    // The table is compared whatever parts says, as its copy was taken unconditionally.
    if (!(table_ == tableBefore)) {
        step->tableBefore = tableBefore;
        step->tableAfter = table_;
    }
    // The before image is moved into the step, while the after image is a copy, since the document
    // goes on using its own.
    if (sourceBefore && !(*sourceBefore == sourceTileset_)) {
        step->sourceBefore = std::move(sourceBefore);
        step->sourceAfter = sourceTileset_;
    }
    if (targetBefore && !(*targetBefore == targetTileset_)) {
        step->targetBefore = std::move(targetBefore);
        step->targetAfter = targetTileset_;
    }
    // A refused command, or one that ends where it began, pushes nothing. By the time this is
    // told, observers have already heard of the change itself, for example through tableChanged.
    if (step->changesSomething()) {
        history_.push(std::move(step));
        notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    }
    return result;
}

void TranslationDocument::apply(const std::optional<SwapTable>& table, const std::optional<Image>& source,
                                const std::optional<Image>& target) {
    // These setters do not go through asStep, so undoing or redoing adds no step of its own. They
    // do tell the observers, which is how the windows follow an undo.
    if (table) replaceTable(*table);
    if (source) setSourceTileset(*source);
    if (target) setTargetTileset(*target);
}

Report TranslationDocument::undo() {
    // The history calls the step's undo on this document, so the state has already changed when a
    // step comes back. Null means there was none, which is still an ok report and tells no
    // observer.
    const TranslationStep* step = history_.undo(*this);
    if (!step) return {true, "Nothing to undo"};
    notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    return {true, "Undid " + step->name};
}

Report TranslationDocument::redo() {
    const TranslationStep* step = history_.redo(*this);
    if (!step) return {true, "Nothing to redo"};
    notify([](SessionObserver& o) { o.translationHistoryChanged(); });
    return {true, "Redid " + step->name};
}

void TranslationDocument::loadBothTilesets(const std::filesystem::path& file) {
    // Each is read and told in turn; a failure of the first changes nothing.
    sourceTileset_ = loadBmp(file);
    notify([](SessionObserver& o) { o.sourceTilesetChanged(); });
    targetTileset_ = loadBmp(file);
    // Remembers the target as it came from a file, so levelWouldReplaceChosenTileset does not take
    // it for the user's own choice.
    targetFromLevel_ = targetTileset_;
    notify([](SessionObserver& o) { o.targetTilesetChanged(); });
}

Report TranslationDocument::start(const std::filesystem::path& tiles) {
    // Everything is cleared before the load, so a file that cannot be read leaves empty tilesets
    // and the identity table, with the reason in the report. None of this can be undone.
    setSourceTileset(Image());
    setTargetTileset(Image());
    table_.reset();
    notify([](SessionObserver& o) { o.tableChanged(SessionObserver::kWholeTable); });
    return guarded([&] {
        loadBothTilesets(tiles);
        return Report{true, "Loaded " + pathToUtf8(tiles) + " into both tilesets"};
    });
}

Report TranslationDocument::loadSourceLevelTilesets(const std::string& path, bool keepTarget) {
    const unsigned parts = keepTarget ? kSourcePart : kSourcePart | kTargetPart;
    // guarded sits inside asStep: an exception has become a report by the time the states are
    // compared. The other way round, it would skip the comparison, and a change already made would
    // miss its step.
    return asStep(keepTarget ? "Load source tileset" : "Load both tilesets", parts, [&] {
        return guarded([&] {
            // What the swap would refuse of it, refused now, in the same words.
            refuseTooShortLevel(pathFromText(path));
            // Both outcomes below hand on the head's warnings, so oddities of the level are told
            // even when it has no tileset.
            LevelHead head = readLevelHead(pathFromText(path), "source level");
            // A level without a tileset is a level all the same: its records start at the first byte.
            if (!head.tileset)
                return withWarnings({true, path + " has no tileset: the tilesets stay as they were"},
                                    std::move(head.warnings));
            if (keepTarget) {
                setSourceTileset(std::move(*head.tileset));
                return withWarnings(
                    {true, "Loaded the tileset of " + path + " into the source tileset; the target tileset is kept"},
                    std::move(head.warnings));
            }
            // The first call copies and the second moves, because both tilesets need the same
            // image. In the other order the source would receive a moved-from one.
            setSourceTileset(*head.tileset);
            setTargetTileset(std::move(*head.tileset));
            // Copied from the member, since the head's image has been moved away. The branch that
            // keeps the target leaves this mark alone too.
            targetFromLevel_ = targetTileset_;
            return withWarnings({true, "Loaded the tileset of " + path + " into both tilesets"},
                                std::move(head.warnings));
        });
    });
}

bool TranslationDocument::levelWouldReplaceChosenTileset(const std::string& path) const {
    // A target equal to the one last taken from a level holds nothing of the user's to lose. The
    // images are compared by content, so a change that was reversed counts as none.
    if (targetTileset_ == targetFromLevel_) return false;
    // Only a level with a readable tileset would replace anything.
    try {
        // The picture read is dropped; only whether reading it throws matters.
        readTargetTileset(pathFromText(path));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Report TranslationDocument::loadTargetLevelTileset(const std::string& path) {
    return asStep("Load target tileset", kTargetPart, [&] {
        return guarded([&] {
            LevelHead head = readLevelHead(pathFromText(path), "target level");
            // The target and its mark stay as they were, so a tileset the user chose still counts
            // as chosen afterwards.
            if (!head.tileset)
                return withWarnings({true, path + " has no tileset: the target tileset stays as it was"},
                                    std::move(head.warnings));
            setTargetTileset(std::move(*head.tileset));
            targetFromLevel_ = targetTileset_;
            return withWarnings({true, "Loaded the target tileset from " + path}, std::move(head.warnings));
        });
    });
}

Report TranslationDocument::loadSourceTileset(const std::string& path) {
    return asStep("Load source tileset", kSourcePart, [&] {
        return guarded([&] {
            // The file is read completely before the setter runs, so a failed read leaves the old
            // tileset in place and adds no step.
            BmpRead read = readBmp(pathFromText(path));
            setSourceTileset(std::move(read.image));
            return withWarnings({true, "Loaded the source tileset from " + path}, read.warnings());
        });
    });
}

Report TranslationDocument::loadTargetTileset(const std::string& path) {
    return asStep("Load target tileset", kTargetPart, [&] {
        return guarded([&] {
            BmpRead read = readTargetTileset(pathFromText(path));
            // targetFromLevel_ is deliberately not updated along with it: the difference between
            // the two is what marks this tileset as chosen by hand.
            setTargetTileset(std::move(read.image));
            return withWarnings({true, "Loaded the target tileset from " + path}, read.warnings());
        });
    });
}

void TranslationDocument::setSourceTileset(Image image) {
    // The image is stored before the observers are told, so they can read the new one from the
    // document. They are told even if the same picture was set again.
    sourceTileset_ = std::move(image);
    notify([](SessionObserver& o) { o.sourceTilesetChanged(); });
}

void TranslationDocument::setTargetTileset(Image image) {
    targetTileset_ = std::move(image);
    notify([](SessionObserver& o) { o.targetTilesetChanged(); });
}

void TranslationDocument::releaseTilesets() {
    // Emptying the tilesets this way adds no undo step; the history keeps its own image copies.
    setSourceTileset(Image());
    setTargetTileset(Image());
}

void TranslationDocument::setOrientationFlags(OrientationFlags flags) {
    // The toggles below end here, so one click gives at most one flagsChanged, even when it alters
    // two flags at once.
    if (flags == flags_) return;
    flags_ = flags;
    notify([](SessionObserver& o) { o.flagsChanged(); });
}

void TranslationDocument::toggleMirrorTopBottom() {
    OrientationFlags flags = flags_;
    flags.mirrorTopBottom = !flags.mirrorTopBottom;
    setOrientationFlags(flags);
}

void TranslationDocument::toggleMirrorLeftRight() {
    OrientationFlags flags = flags_;
    flags.mirrorLeftRight = !flags.mirrorLeftRight;
    setOrientationFlags(flags);
}

void TranslationDocument::toggleRotateRight() {
    OrientationFlags flags = flags_;
    flags.rotateRight = !flags.rotateRight;
    // The two turns exclude each other: switching right on while left is on ends with right alone.
    // Switching right off does not bring left back, and the mirrors are not touched.
    if (flags.rotateRight) flags.rotateLeft = false;
    setOrientationFlags(flags);
}

void TranslationDocument::toggleRotateLeft() {
    OrientationFlags flags = flags_;
    flags.rotateLeft = !flags.rotateLeft;
    if (flags.rotateLeft) flags.rotateRight = false;
    setOrientationFlags(flags);
}

void TranslationDocument::setRemapTurnedTiles(bool on) {
    if (on == remapTurnedTiles_) return;
    remapTurnedTiles_ = on;
    // Shares flagsChanged with the orientation flags, so a listener has to read both to know which
    // one moved.
    notify([](SessionObserver& o) { o.flagsChanged(); });
}

bool TranslationDocument::acceptsSource(long long source, bool verify) {
    if (source < 1 || source > 255) return false;
    return !(verify && source > kTileCount);
}

EntryOutcome TranslationDocument::setTableEntry(long long source, long long target, bool verify) {
    // The order decides which refusal is given. With verify on, source 300 is said to have no
    // picture; without it, the same source is out of range. A bad target is named before either.
    if (target < 0 || target > 255) return EntryOutcome::TargetOutOfRange;
    if (verify && source > kTileCount) return EntryOutcome::SourceHasNoPicture;
    if (verify && target > kTileCount) return EntryOutcome::TargetHasNoPicture;
    // The source may be out of range while it is being typed; never index with it.
    if (source < 0 || source > 255) return EntryOutcome::SourceOutOfRange;
    // Storing the value already there succeeds without copying the state for a step and without
    // telling anyone.
    if (table_[static_cast<std::uint8_t>(source)] == target) return EntryOutcome::Stored;
    return asStep(entryStepName(source, target), kTablePart, [&] {
        table_.set(source, target);
        notify([source](SessionObserver& o) { o.tableChanged(static_cast<int>(source)); });
        return EntryOutcome::Stored;
    });
}

Report TranslationDocument::resetTable() {
    return asStep("Reset", kTablePart, [&] {
        // On an identity table this does nothing and no step is added, though the report reads the
        // same.
        replaceTable(SwapTable());
        return Report{true, "Every code translates to itself again"};
    });
}

void TranslationDocument::replaceTable(const SwapTable& table) {
    // Equal tables pass silently, which spares the windows a full redraw.
    if (table == table_) return;
    table_ = table;
    notify([](SessionObserver& o) { o.tableChanged(SessionObserver::kWholeTable); });
}

Report TranslationDocument::loadTable(const std::string& path) {
    try {
        // The namespace is needed because the member of the same name hides the free function.
        // Reading happens outside the step, so a bad file throws before the table is touched.
        SwapTable loaded = karvell::loadTable(pathFromText(path));
        asStep("Load table", kTablePart, [&] {
            replaceTable(loaded);
            return true;
        });
    } catch (const std::exception& e) {
        return {false, std::string("The table stays as it was: ") + e.what()};
    }
    return {true, "Loaded the translation table from " + path + " (" + changedCodes(table_) + ")"};
}

Report TranslationDocument::saveTable(const std::string& path) const {
    return guarded([&] {
        // The table is only read here, so saving needs no step and leaves the history as it is.
        karvell::saveTable(table_, pathFromText(path));
        return Report{true, "Saved the translation table to " + path + " (" + changedCodes(table_) + ")"};
    });
}

Report TranslationDocument::matchTiles() {
    const char* const unchanged = "; the table stays as it was";
    // Both tilesets are checked first, so each refusal can name the one at fault and the table is
    // never partly matched.
    if (!hasTilePictures(sourceTileset_))
        return {false, std::string("The source tileset has no tile pictures to match") + unchanged};
    if (!hasTilePictures(targetTileset_))
        return {false, std::string("The target tileset has no tile pictures to match against") +
                           unchanged};
    // The matching works on the current table and returns a new one; only the replacement is a
    // step. If the result equals the current table, the sentence is still given but nothing is
    // recorded.
    const TileMatchResult result = karvell::matchTiles(sourceTileset_, targetTileset_, table_);
    asStep("Match tiles by picture", kTablePart, [&] {
        replaceTable(result.table);
        return true;
    });
    // Null stands for unknown counts and shortens the sentence, where counts of zero would claim
    // that no code is used.
    return {true, matchSentence(result, usage_ ? &*usage_ : nullptr)};
}

Report TranslationDocument::transformTargetTiles(TileTransform transform) {
    return asStep(transformStepName(transform), kTargetPart, [&] { return transformTargetTilesNow(transform); });
}

Report TranslationDocument::transformTargetTilesNow(TileTransform transform) {
    return guarded([&] {
        // The pixels change in place, bypassing setTargetTileset, so the observers must be told
        // here. The caller's step already holds the copy from before.
        transformTiles(targetTileset_, transform);
        notify([](SessionObserver& o) { o.targetTilesetChanged(); });
        switch (transform) {
            case TileTransform::MirrorTopBottom:
                return Report{true, "Mirrored every tile of the target tileset top to bottom"};
            case TileTransform::MirrorLeftRight:
                return Report{true, "Mirrored every tile of the target tileset left to right"};
            case TileTransform::RotateLeft:
                return Report{true, "Turned every tile of the target tileset to the left"};
            case TileTransform::RotateRight:
                break;
        }
        return Report{true, "Turned every tile of the target tileset to the right"};
    });
}

CopyReport TranslationDocument::copyTile(int s, int t) {
    // The step is named before the outcome is known; if the copy is refused and the target stays
    // equal, that name is dropped with the step.
    return asStep("Copy tile " + std::to_string(s) + " to " + std::to_string(t), kTargetPart,
                  [&] { return copyTileNow(s, t); });
}

CopyReport TranslationDocument::copyTileNow(int s, int t) {
    CopyReport report;
    report.outcome = karvell::copyTile(sourceTileset_, s, targetTileset_, t);
    const std::string from = std::to_string(s), to = std::to_string(t);
    switch (report.outcome) {
        case TileCopyOutcome::Refused:
            report.ok = false;
            report.text = "Cannot copy tile " + from + " to tile " + to +
                          ": only tiles 1 to 190 have a picture";
            break;
        case TileCopyOutcome::NoTargetCell:
            report.ok = false;
            report.text = "Tile " + to + " has no picture: nothing copied";
            break;
        case TileCopyOutcome::Copied:
            // Only this outcome changes the target image, so only this one tells the observers.
            notify([](SessionObserver& o) { o.targetTilesetChanged(); });
            report.text = "Copied tile " + from + " to tile " + to;
            break;
    }
    return report;
}

std::vector<KindChange> TranslationDocument::tableKindChanges() const {
    // An empty list can mean either no changes or no counts to judge by; callers that need the
    // difference look at the usage as well.
    return usage_ ? kindChanges(*usage_, table_) : std::vector<KindChange>{};
}


WriteOutcome TranslationDocument::swap(const std::string& sourcePath, const std::string& targetPath) {
    WriteOutcome outcome;
    std::vector<KindChange> changes;
    outcome.report = guarded([&] {
        SwapRequest request{sourcePath, targetPath, targetTileset_, table_, flags_};
        request.remapTurnedTiles = remapTurnedTiles_;
        const SwapResult result = swapLevel(request);
        // Path and changes are taken as soon as the level is written, so a failure while building
        // the sentence would not hide the write from the caller, which refreshes the source counts
        // by that path.
        outcome.writtenPath = result.writtenPath;
        changes = result.kindChanges;
        std::string turned = orientationDone(flags_);
        if (result.twinRemap) turned += ", " + twinRemapDone(*result.twinRemap);
        // The metadata's troubles are in its own part of the sentence already,
        // and kind changes get a sentence of their own below.
        Warnings warnings;
        for (const Warning& warning : result.warnings)
            if (warning.kind != WarningKind::Metadata && warning.kind != WarningKind::KindChange)
                warnings.push_back(warning);
        // withMetadata leaves the missing tileset out of its part, so it is added here and is said
        // once.
        for (Warning& warning : noTilesetWarnings(result.metadata)) warnings.push_back(std::move(warning));
        Report done = withWarnings({true, "Swapped " + withThousands(result.written) + " tiles into " +
                                              result.writtenPath + " (" + (turned.empty() ? "" : turned + "; ") +
                                              withThousands(result.dropped) + " dropped" +
                                              withMetadata("; ", result.metadata) + ")"},
                                   std::move(warnings));
        // The filtered list served only the text. The report carries the full one, including the
        // metadata and kind-change warnings that are worded elsewhere in the sentence.
        done.warnings = result.warnings;
        return done;
    });
    // If the swap threw, changes is still empty and the failure text stays as it is.
    addKindChanges(outcome.report, changes);
    return outcome;
}

void TranslationDocument::refreshUsage(const std::string& sourcePath) {
    // Starts without counts and stays so for an empty path, a path that is no regular file, or one
    // that fails to read, so counts of an earlier level never outlive a change of path.
    std::optional<CodeCounts> usage;
    const std::filesystem::path path = pathFromText(sourcePath);
    std::error_code ec;
    // Only a plain file: a typed path may name a device or a pipe that never ends.
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        try {
            usage = countCodes(path);
        } catch (const std::exception&) {
            usage.reset();
        }
    }
    // Typing a path letter by letter mostly goes from no counts to no counts, which ends here
    // without a redraw.
    if (usage == usage_) return;
    usage_ = usage;
    notify([](SessionObserver& o) { o.usageChanged(); });
}

}  // namespace karvell
