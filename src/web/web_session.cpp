/*
 * Runs the page's work on top of the editor core: it takes files as a name and bytes, gives the
 * core paths to read and write, and hands back reports, file bytes and pixels. A file opened as
 * source or target lands in the incoming folder first and moves to its own folder once the core
 * has accepted it, so a refused file leaves the last good one in place. Results travel the other
 * way: the core writes a file, which is read back into bytes for the page. Table edits, swaps, map
 * editing and the save questions share one session, and the result preview depends on a swap
 * having succeeded. The preview, map and region views draw into one shared buffer, so each view
 * lasts until the next drawing.
 */
#include "web/web_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>

#include "common/error.h"
#include "common/path_text.h"
#include "common/text.h"
#include "editor/table_rows.h"
#include "editor/zoom.h"
#include "level/code_usage.h"
#include "level/level_file.h"
#include "level/level_info.h"
#include "level/tile_kind.h"
#include "map/region_overlay.h"
#include "tileset/bmp.h"

namespace karvell::web {

namespace fs = std::filesystem;

namespace {

// Each kind of file has a folder of its own, so a source and a target of the
// same name never meet.
constexpr const char* kFolders[] = {"incoming", "source", "target", "table", "new", "batch-source", "batch-new", "map"};

// Far beyond any canvas, and still a picture a browser's memory holds.
constexpr std::uint64_t kLargestPicture = 4096ull * 4096ull;

// Compares the last four characters without regard to case, so "Tiles.BMP" counts and
// "tiles.bmp.lvl" does not. openSource uses the answer to choose between reading a tileset and
// reading a level; the content is not looked at here.
bool isBmpName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".bmp";
}

// Throws when the file cannot be opened, measured or read to its end, so callers run it inside
// guarded. The size error is checked before the vector is made, because a failed file_size returns
// the largest uintmax_t.
std::vector<std::uint8_t> readWhole(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) throwFileError("cannot read the new file", path, "it was not written");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A short read sets the stream's fail state but leaves the vector at full size with zeros at
    // its end, so the count of bytes read is compared with the size measured first.
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        throwFileError("cannot read the new file", path, "it is shorter than it was");
    return bytes;
}

}  // namespace

// Turns a name from the page into a single path component: "maps/a.lvl" becomes "maps_a.lvl", and
// a blank name or ".." becomes "unnamed". store applies it too, and callers rebuild the stored
// path with it, so the same name must give the same result each time.
std::string safeFileName(const std::string& name) {
    std::string safe;
    for (char c : name) safe += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    // The path boxes drop white space around a path, so a name keeps none.
    const auto first = safe.find_first_not_of(" \t\r\n");
    const auto last = safe.find_last_not_of(" \t\r\n");
    // For " ab " first is 1 and last is 2, which keeps 2 characters. With nothing but white space
    // both searches give npos, and the subtraction must not be reached.
    safe = first == std::string::npos ? std::string() : safe.substr(first, last - first + 1);
    if (safe.empty() || safe == "." || safe == "..") safe = "unnamed";
    return safe;
}

// The folders must exist before a command writes into one; a failure to create them throws out of
// the constructor. The session is given this object's address as an observer, so the object has to
// stay where it was built.
WebSession::WebSession(fs::path root) : root_(std::move(root)) {
    for (const char* name : kFolders) fs::create_directories(folder(name));
    session_.addObserver(this);
}

fs::path WebSession::folder(const char* name) const { return root_ / name; }

// Empties the folder before writing, so a path returned by an earlier call for the same folder is
// dead afterwards. Throws on failure, which is why callers wrap it in guarded.
fs::path WebSession::store(const char* name, const std::string& fileName, const std::string& bytes) const {
    // One file a folder: the last one given replaces the one before.
    const fs::path dir = folder(name);
    std::error_code ec;
    // An error in removing is let pass here: create_directories throws if the folder cannot be
    // used, and the check after writing catches the rest.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path path = dir / pathFromUtf8(safeFileName(fileName));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may fail to be written as late as the flush
    // that close does.
    out.close();
    if (!out) throwFileError("cannot keep the file in the browser's memory", path, "it is too large");
    return path;
}

// Moves an accepted file into its lasting folder, dropping what was kept there. The file must not
// already lie in that folder, as the folder is emptied before the rename. Both folders are below
// the same root, so the bytes are moved by name and not copied.
fs::path WebSession::keep(const fs::path& file, const char* name) const {
    const fs::path dir = folder(name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path kept = dir / file.filename();
    fs::rename(file, kept);
    return kept;
}

// Strips the session's own folders from text meant for the user, so a message about
// root/source/a.lvl speaks of a.lvl. The prefix includes the root and a closing slash, so "source"
// does not match inside "batch-source".
std::string WebSession::shown(std::string text) const {
    for (const char* name : kFolders) {
        const std::string prefix = pathToUtf8(folder(name)) + "/";
        // Removes each occurrence, not just the first, as one message may name several files.
        // Every pass shortens the text, so the loop ends.
        for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
    }
    return text;
}

Report WebSession::shownReport(Report report) const {
    report.text = shown(std::move(report.text));
    return report;
}

void WebSession::loadPreview(MapPreview& preview, const fs::path& level) {
    // Cleared before loading, so a throw halfway leaves the preview marked as not loaded, and a
    // half-filled grid is not drawn.
    preview.loaded = false;
    // As karvell-cli render: the map with no toggle, drawn with the level's own tileset.
    loadMap(preview.grid, pathToUtf8(level), {});
    preview.tiles = MapTiles(levelTileset(level), MapTiles::Order::RgbaBytes);
    preview.loaded = true;
}

// An ok report means the file may go on. The limit is 536,870,912 bytes, and a file of exactly
// that size still passes. openSource and openTarget ask this before writing anything, so a refusal
// leaves the state untouched.
Report WebSession::refuseLargeFile(const std::string& name, double size, bool source) {
    // The core's memory grows to 2 GiB at most, and a file takes room there
    // more than once on its way in: past this it would fail later, and worse.
    constexpr double kLargest = 512.0 * 1024 * 1024;
    if (size <= kLargest) return {true, ""};
    return {false, statusSentence(fileErrorText(std::string("cannot open ") + (source ? "source level" : "target level"),
                                                pathFromUtf8(safeFileName(name)),
                                                "it holds " + withThousands(static_cast<std::uint64_t>(size)) +
                                                    " bytes, more than the page can hold (512 MiB)"))};
}

// Takes either a tileset or a level as the source. The bytes are stored as incoming, tried there,
// and moved to the source folder after they have been read; each earlier return leaves the former
// source name, file and preview as they were.
Report WebSession::openSource(const std::string& name, const std::string& bytes) {
    if (Report large = refuseLargeFile(name, static_cast<double>(bytes.size()), true); !large.ok) return large;
    Report report = guarded([&] {
        store("incoming", name, bytes);
        return Report{};
    });
    if (!report.ok) return report;
    const fs::path incoming = folder("incoming") / pathFromUtf8(safeFileName(name));
    const FileStep step(*this);
    if (isBmpName(name)) {
        // Only a tileset that was read replaces the source tileset and closes the source level.
        report = session_.translation().loadSourceTileset(pathToUtf8(incoming));
        // A bare tileset has no map, so the preview and the source path are cleared along with the
        // change. The tileset was loaded from the incoming path, so keep must come after the load.
        if (report.ok) {
            sourcePreview_.loaded = false;
            session_.setSourcePath("");
            sourceName_ = safeFileName(name);
            sourceFile_ = keep(incoming, "source");
        }
        return shownReport(report);
    }
    // Read through before anything changes: a file the swap and karvell-cli
    // refuse as a source (a tileset past reading, fewer bytes than a record)
    // is no choice, in their words, and the last readable source stays with
    // its tilesets and preview. One that is odd but readable is taken, and
    // what is odd about it said.
    const Report read = guarded([&] {
        // These three calls are made for the exceptions they throw; their results are dropped.
        // They run on the incoming copy, while the former source is still whole.
        refuseTooShortLevel(incoming);
        readLevelHead(incoming);
        countCodes(incoming);
        return Report{};
    });
    if (!read.ok) return shownReport(read);
    // From here on the new level replaces the old one. keep empties the source folder, so it has
    // to wait for the checks above, and the level is then opened from its new path because the
    // incoming one is gone.
    sourcePreview_.loaded = false;
    sourceName_ = safeFileName(name);
    sourceFile_ = keep(incoming, "source");
    return shownReport(openSourceLevel(sourceFile_));
}

// Opens a level that already lies in its lasting place. With a chosen target, the path is set and
// just the source tileset is loaded, leaving the target tileset alone; without one,
// acceptSourceLevel takes the level in.
Report WebSession::openSourceLevel(const fs::path& file) {
    const std::string path = pathToUtf8(file);
    // A level that brings no tileset leaves empty tilesets, not the last level's.
    session_.translation().setSourceTileset(Image());
    if (!hasTarget()) session_.translation().setTargetTileset(Image());
    Report report;
    if (hasTarget()) {
        session_.setSourcePath(path);
        report = session_.translation().loadSourceTileset(path);
    } else {
        report = session_.acceptSourceLevel(path);
    }
    const Report drawn = guarded([&] {
        loadPreview(sourcePreview_, file);
        return Report{};
    });
    // A preview that could not be drawn becomes the answer just when opening went well; otherwise
    // the first failure is the one told.
    if (!drawn.ok && report.ok) report = drawn;
    return report;
}

// Follows the same path as openSource: size check, incoming folder, load, then the move to the
// target folder. The source level and its preview are not touched.
Report WebSession::openTarget(const std::string& name, const std::string& bytes) {
    if (Report large = refuseLargeFile(name, static_cast<double>(bytes.size()), false); !large.ok) return large;
    Report report = guarded([&] {
        store("incoming", name, bytes);
        return Report{};
    });
    if (!report.ok) return report;
    const fs::path incoming = folder("incoming") / pathFromUtf8(safeFileName(name));
    const FileStep step(*this);
    report = session_.translation().loadTargetTileset(pathToUtf8(incoming));
    // A target that cannot be read is no choice: the tileset stays as it was.
    if (report.ok) {
        targetName_ = safeFileName(name);
        targetFile_ = keep(incoming, "target");
    }
    return shownReport(report);
}

// Puts the target tileset back to what it is without a chosen target: the source level's own, read
// again from the kept source file, or an empty image while no level is open.
Report WebSession::forgetTarget() {
    targetName_.clear();
    if (!hasSourceLevel()) {
        session_.translation().setTargetTileset(Image());
        return {true, "The target tileset is empty until a source level is opened"};
    }
    return guarded([&] {
        session_.translation().setTargetTileset(levelTileset(sourceFile_));
        return Report{true, "The target tileset is the source level's own again"};
    });
}

bool WebSession::setTableEntry(int source, int target) {
    return tableCommand([&] { return session_.translation().setTableEntry(source, target, false); }) == EntryOutcome::Stored;
}

Report WebSession::storeEntry(int source, int target) {
    // Read before the command, since a stored entry overwrites the old value that the sentence
    // reports. The range test guards the cast: 256 would wrap to 0 and fetch the wrong row, so a
    // code outside 0 to 255 gives -1 instead.
    const int before = source >= 0 && source <= 255 ? session_.translation().table()[static_cast<std::uint8_t>(source)] : -1;
    const EntryOutcome outcome = tableCommand([&] { return session_.translation().setTableEntry(source, target, false); });
    if (outcome != EntryOutcome::Stored) return {false, entryRefusal(outcome, source, target)};
    return {true, entrySentence(source, before, target)};
}

Report WebSession::enterTarget(int code, const std::string& text) {
    if (code < 0 || code > 255) return {false, "A row of the table is a code from 0 to 255"};
    return tableCommand([&] { return enterTypedTarget(session_.translation(), code, text); });
}

Report WebSession::resetTable() {
    return tableCommand([&] { return session_.translation().resetTable(); });
}

Report WebSession::matchTiles() {
    return shownReport(tableCommand([&] { return session_.translation().matchTiles(); }));
}

Report WebSession::loadTable(const std::string& name, const std::string& bytes) {
    // The file is written inside the command, so guarded goes around both and a failed write comes
    // back as a report. The stored table replaces whatever the table folder held, including a file
    // saveTable wrote there.
    Report report = guarded([&] {
        return tableCommand([&] { return session_.translation().loadTable(pathToUtf8(store("table", name, bytes))); });
    });
    return shownReport(report);
}

// Needs both a step counted by this page and one in the core's history. With tableSteps_ at 1 and
// three steps in the history, a single undo is offered and the older two stay out of reach.
bool WebSession::canUndo() const { return tableSteps_ > 0 && session_.translation().history().canUndo(); }

bool WebSession::canRedo() const { return session_.translation().history().canRedo(); }

// Lowers the page's count together with the step back in the history, and redo raises it again, so
// the two must change as a pair. Calling it with nothing to undo is answered as ok, not as a
// failure.
Report WebSession::undo() {
    if (!canUndo()) return {true, "Nothing to undo"};
    --tableSteps_;
    return session_.translation().undo();
}

Report WebSession::redo() {
    if (!canRedo()) return {true, "Nothing to redo"};
    ++tableSteps_;
    return session_.translation().redo();
}

std::string WebSession::undoCaption() const { return canUndo() ? session_.translation().captions().undo : "Undo"; }

std::string WebSession::redoCaption() const { return canRedo() ? session_.translation().captions().redo : "Redo"; }

// The core writes the table to a file, which is then read back for the download. The core's report
// is returned from inside guarded so its wording survives a good read, while a failed read
// replaces it.
FileOutcome WebSession::saveTable(const std::string& name) {
    FileOutcome outcome;
    outcome.name = safeFileName(name);
    const fs::path path = folder("table") / pathFromUtf8(outcome.name);
    outcome.report = shownReport(session_.translation().saveTable(pathToUtf8(path)));
    if (outcome.report.ok) {
        outcome.report = guarded([&] {
            outcome.bytes = readWhole(path);
            return outcome.report;
        });
    }
    return outcome;
}

void WebSession::setOrientation(OrientationFlags flags) {
    // The two turns exclude each other; when both are asked for, the right turn wins.
    if (flags.rotateRight && flags.rotateLeft) flags.rotateLeft = false;
    session_.translation().setOrientationFlags(flags);
}

// Writes the new level under the source's name into a folder of its own, so it cannot overwrite
// the kept source. The old result is dropped first and resultFile_ is set last: a swap that fails
// at any step leaves no result to preview.
FileOutcome WebSession::swap() {
    FileOutcome outcome;
    resultPreview_.loaded = false;
    resultFile_.clear();
    if (!hasSourceLevel()) {
        outcome.report = {false, "Choose a source level first"};
        return outcome;
    }
    outcome.name = sourceName_;
    const fs::path target = folder("new") / pathFromUtf8(outcome.name);
    std::error_code ec;
    fs::remove_all(folder("new"), ec);
    fs::create_directories(folder("new"), ec);
    // editMap points the same target path at the map folder, so it is set anew for each swap.
    session_.setTargetPath(pathToUtf8(target));
    outcome.report = shownReport(session_.swap());
    if (!outcome.report.ok) return outcome;
    const Report read = guarded([&] {
        outcome.bytes = readWhole(target);
        return Report{};
    });
    if (!read.ok) {
        outcome.bytes.clear();
        outcome.report = shownReport(read);
        return outcome;
    }
    // Kept until the next swap: the result preview reads it when first shown.
    resultFile_ = target;
    return outcome;
}

// Swaps one more level with the page's present settings, leaving the opened source, its preview
// and the last result alone. The files live in the two batch folders for the length of the call.
FileOutcome WebSession::swapAnother(const std::string& name, const std::string& bytes) {
    FileOutcome outcome;
    outcome.name = safeFileName(name);
    outcome.report = guarded([&] {
        const fs::path source = store("batch-source", name, bytes);
        const fs::path target = folder("batch-new") / pathFromUtf8(outcome.name);
        std::error_code ec;
        fs::remove(target, ec);
        // A session of its own, set as this one is: the window's swap, word for word.
        Session one;
        one.setSourcePath(pathToUtf8(source));
        one.setTargetPath(pathToUtf8(target));
        // The chosen target's warnings were said when it was opened; a level's
        // own tileset is said of with the level, as karvell-cli swap does.
        BmpRead own;
        if (!hasTarget())
            if (std::optional<BmpRead> read = karvell::readLevelTileset(source)) own = std::move(*read);
        // The page's target tileset is used when one was chosen. Otherwise the level keeps its
        // own, or gets the empty image of a default BmpRead when it brings none.
        one.translation().setTargetTileset(hasTarget() ? session_.translation().targetTileset() : std::move(own.image));
        // Copies the table row by row. The counter is an int because an 8-bit one would wrap from
        // 255 to 0 and the loop would not end.
        for (int code = 0; code < 256; ++code)
            one.translation().setTableEntry(code, session_.translation().table()[static_cast<std::uint8_t>(code)], false);
        one.translation().setOrientationFlags(session_.translation().orientationFlags());
        one.translation().setRemapTurnedTiles(session_.translation().remapTurnedTiles());
        Report report = one.swap();
        // Read before the removal below, after which these bytes are what remains of the result.
        if (report.ok) outcome.bytes = readWhole(target);
        Warnings warnings = own.warnings();
        // The tileset's warnings go in front of the swap's in the list, while in the sentence they
        // are added at the end.
        if (report.ok && !warnings.empty()) {
            report.text += "; " + joinedWarnings(warnings);
            warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
            report.warnings = std::move(warnings);
        }
        fs::remove(target, ec);
        fs::remove(source, ec);
        return report;
    });
    outcome.report = shownReport(outcome.report);
    if (!outcome.report.ok) outcome.bytes.clear();
    return outcome;
}

// The two cases differ because the source preview is loaded on opening, but the result is loaded
// by render at its first drawing. Until then the existence of a result file is what counts.
bool WebSession::hasPreview(Preview which) const {
    return which == Preview::Source ? sourcePreview_.loaded : !resultFile_.empty();
}

namespace {

// Refuses an area the page could not hold.
void checkArea(const Rect& cells, int cellPixels, const char* what) {
    // Checks size, not position, so an area may lie partly or wholly off the map. The cell counts
    // are limited before they are multiplied. cellPixels must have been checked by the caller, as
    // a negative value would turn huge in the unsigned product.
    if (cells.width() < 1 || cells.height() < 1 || cells.width() > MapGrid::kMapSize ||
        cells.height() > MapGrid::kMapSize)
        throw KarvellError(std::string("a ") + what + " area is 1 to 1,024 cells wide and high");
    const std::uint64_t width = std::uint64_t(cells.width()) * cellPixels, height = std::uint64_t(cells.height()) * cellPixels;
    // The whole map of 1,024 x 1,024 cells at 4 pixels a cell is 4,096 x 4,096 and just fits; at 8
    // pixels it has four times as many pixels and is refused.
    if (width * height > kLargestPicture)
        throw KarvellError("a " + std::string(what) + " of " + withThousands(width) + " x " + withThousands(height) +
                           " pixels is more than a page draws");
}

// The editor's scales are its zoom steps.
void checkZoom(int cellPixels, const char* what) {
    if (isCellPixels(cellPixels)) return;
    // Walks the steps from last to first to build the list for the message: three steps a, b, c
    // read "c, b or a". The index is unsigned, so it is tested before it is lowered.
    std::string steps;
    for (std::size_t i = kZoomSteps.size(); i-- > 0;)
        steps += std::to_string(kZoomSteps[i]) + (i == 0 ? "" : i == 1 ? " or " : ", ");
    throw KarvellError(std::string("the ") + what + " draws " + steps + " pixels a cell, not " + std::to_string(cellPixels));
}

// True when the whole area lies on the map. Right and bottom are exclusive, so a value equal to
// the map size is still inside.
bool insideMap(const Rect& cells) {
    return cells.left >= 0 && cells.top >= 0 && cells.right <= MapGrid::kMapSize && cells.bottom <= MapGrid::kMapSize;
}

// A word whose bytes in memory are R, G, B, A.
std::uint32_t rgbaWord(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // Copying the bytes, and not shifting them, gives the right order in memory on a machine of
    // either byte order.
    const std::uint8_t bytes[4] = {r, g, b, a};
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A premultiplied 0xAARRGGBB pixel as the straight R G B A a canvas takes:
// put on a canvas, it is premultiplied back to the same bytes.
std::uint32_t straightRgba(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    // A fully transparent pixel has no colour to recover, and returning here keeps the division
    // below from dividing by zero.
    if (a == 0) return 0;
    // Adding a / 2 rounds to the nearest value, and the cap holds a channel that exceeds its
    // alpha. For 0x80400000, alpha is 128 and red is 64: (64 * 255 + 64) / 128 = 128, so
    // half-transparent red comes out as 128.
    const auto channel = [&](int shift) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, ((p >> shift & 0xFF) * 255 + a / 2) / a)); };
    return rgbaWord(channel(16), channel(8), channel(0), static_cast<std::uint8_t>(a));
}

}  // namespace

// The pointer and the views made from it hold until the next drawing, which overwrites the pixels
// or, when the buffer grows, may move them. Old pixels are not cleared, so a caller has to fill
// what its drawing leaves out.
std::uint32_t* WebSession::drawingBuffer(std::size_t pixels) {
    // It only grows: the largest view of a session is drawn again and again.
    if (drawing_.size() < pixels) drawing_.resize(pixels);
    return drawing_.data();
}

// Describes the top of the shared buffer without copying it. Rows follow each other with no gap,
// so the sizes must be those just drawn.
PictureView WebSession::viewOf(int width, int height) const {
    PictureView view;
    view.width = width;
    view.height = height;
    view.rgba = reinterpret_cast<const std::uint8_t*>(drawing_.data());
    return view;
}

// Draws an area of the source or of the last swap's result. A preview that is not loaded gives a
// black picture of the asked size, not an error; a bad scale or area throws.
PictureView WebSession::render(Preview which, const Rect& cells, int cellPixels) {
    if (which == Preview::Result && !resultFile_.empty() && !resultPreview_.loaded)
        loadPreview(resultPreview_, resultFile_);
    const MapPreview& preview = which == Preview::Source ? sourcePreview_ : resultPreview_;
    if (!isCellPixels(cellPixels) || cellPixels > kActualCellPixels)
        throw KarvellError("a preview draws 1, 2, 4, 8 or 16 pixels a cell, not " +
                           std::to_string(cellPixels));
    checkArea(cells, cellPixels, "preview");
    // These products fit an int because checkArea has already limited the picture to 16,777,216
    // pixels.
    const int width = cells.width() * cellPixels, height = cells.height() * cellPixels;
    std::uint32_t* pixels = drawingBuffer(std::size_t(width) * std::size_t(height));
    // Cells past the map stay black: the map ends there.
    if (!preview.loaded || !insideMap(cells))
        std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), rgbaWord(0, 0, 0, 0xFF));
    if (preview.loaded)
        drawMap({pixels, width, width, height}, preview.grid, preview.tiles, {cells.left, cells.top, cellPixels}, cells);
    return viewOf(width, height);
}

// Edits a copy in the map folder, so saving the map does not change the kept source file. The copy
// is made before the session is touched, and a failure there leaves the target path and any open
// map as they were.
Report WebSession::editMap() {
    if (!hasSourceLevel()) return {false, "Choose a source level first"};
    const fs::path saved = folder("map") / sourceFile_.filename();
    const Report copied = guarded([&] {
        std::error_code ec;
        fs::remove_all(folder("map"), ec);
        fs::create_directories(folder("map"));
        fs::copy_file(sourceFile_, saved);
        return Report{};
    });
    if (!copied.ok) return shownReport(copied);
    // As the desktop's Edit Map with this level named in the target box.
    session_.setTargetPath(pathToUtf8(saved));
    // Remembered apart from sourceName_, because another source may be opened while this map is
    // being edited, and the save must still carry the map's name.
    mapName_ = sourceName_;
    Report report = session_.editMap();
    tools_.mapReloaded();
    return shownReport(report);
}

FileOutcome WebSession::saveMap() {
    FileOutcome outcome;
    outcome.name = mapName_;
    if (!editing()) {
        outcome.report = {false, "Open the map with Edit Map first"};
        return outcome;
    }
    return savedMap(session_.saveMap());
}

// Completes a save the session has already made, for both saveMap and the save flow, by reading
// the file back from the path the session names. If that read fails, its report replaces the good
// one and the bytes are cleared.
FileOutcome WebSession::savedMap(Report report) {
    FileOutcome outcome;
    outcome.name = mapName_;
    outcome.report = std::move(report);
    if (outcome.report.ok) {
        const Report read = guarded([&] {
            outcome.bytes = readWhole(pathFromUtf8(session_.mapSavePath()));
            return Report{};
        });
        if (!read.ok) outcome.report = read;
    }
    outcome.report = shownReport(outcome.report);
    if (!outcome.report.ok) outcome.bytes.clear();
    return outcome;
}

// Begins the questions around saving or closing, dropping a flow left unfinished. Without an open
// map a save is refused, while another kind may go on at once because there is nothing to save.
WebSession::FlowStep WebSession::startFlow(const std::string& kind) {
    flow_.reset();
    if (!editing()) {
        FlowStep step;
        step.done = true;
        step.goOn = kind != "save";
        if (kind == "save") step.report = Report{false, "Open the map with Edit Map first"};
        return step;
    }
    flow_ = kind == "save" ? SaveFlow::save(session_) : SaveFlow::close(session_);
    return flowStep();
}

WebSession::FlowStep WebSession::answerFlow(int chosen) {
    // A negative choice stands for no button chosen and is passed on as the number of answers, an
    // index just past the last one.
    if (flow_) flow_->answer(chosen < 0 ? flow_->question().answers.size() : static_cast<std::size_t>(chosen));
    return flowStep();
}

// Answers the flow's request for a tileset. An empty name, or bytes that could not be stored, is
// passed on as an empty path so that the flow still gets its answer and can move on.
WebSession::FlowStep WebSession::flowTileset(const std::string& name, const std::string& bytes) {
    if (!flow_) return flowStep();
    if (name.empty()) {
        flow_->tileset("");
        return flowStep();
    }
    const Report stored = guarded([&] {
        store("incoming", name, bytes);
        return Report{};
    });
    if (!stored.ok) {
        flow_->tileset("");
        FlowStep step = flowStep();
        // The failed write is the cause the user needs to see, so it takes the place of whatever
        // report the step carried.
        step.report = shownReport(stored);
        return step;
    }
    const fs::path incoming = folder("incoming") / pathFromUtf8(safeFileName(name));
    const FileStep fileStep(*this);
    // Taken, it is the page's target tileset, as if opened as the target.
    if (flow_->tileset(pathToUtf8(incoming))) {
        targetName_ = safeFileName(name);
        targetFile_ = keep(incoming, "target");
    }
    return flowStep();
}

// Turns the flow's present state into what the page must do next. While an answer or a tileset is
// needed the flow is kept and the step returned early; once nothing is needed, the outcome is
// collected and the flow ends.
WebSession::FlowStep WebSession::flowStep() {
    FlowStep step;
    if (!flow_) {
        step.done = true;
        return step;
    }
    switch (flow_->need()) {
        case SaveFlow::Need::Answer:
            step.question = flow_->question();
            step.question->text = shown(step.question->text);
            return step;
        case SaveFlow::Need::Tileset: step.tileset = true; return step;
        case SaveFlow::Need::Nothing: break;
    }
    step.done = true;
    step.goOn = flow_->goOn();
    if (flow_->saved())
        step.saved = savedMap(*flow_->report());
    else if (flow_->report())
        step.report = shownReport(*flow_->report());
    // The save's report is copied up so the page finds it in the same place whether or not a file
    // came with it.
    if (step.saved) {
        step.report = step.saved->report;
        // Saved but not read back: nothing to download, so nothing may go.
        if (!step.saved->report.ok) step.goOn = false;
    }
    // Reset last, because the outcome, the report and goOn are read from the flow above. A later
    // call then finds no flow and answers done.
    flow_.reset();
    return step;
}

// Converts the tileset again just when it was marked stale, since this is called for each drawing
// and for each tile in renderTiles. Code that changes the target tileset has to set the mark, or
// the map keeps its old pictures.
const MapTiles& WebSession::mapTiles() {
    if (mapTilesStale_) {
        mapTiles_ = MapTiles(session_.translation().targetTileset(), MapTiles::Order::RgbaBytes);
        mapTilesStale_ = false;
    }
    return mapTiles_;
}

// Draws the map being edited, where render draws files. The current table is passed along, so an
// edit to it shows at the next drawing without changing the map's own codes.
PictureView WebSession::renderMap(const Rect& cells, int cellPixels) {
    checkZoom(cellPixels, "editor");
    checkArea(cells, cellPixels, "map view");
    const int width = cells.width() * cellPixels, height = cells.height() * cellPixels;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::uint32_t* out = drawingBuffer(count);
    if (!insideMap(cells)) std::fill(out, out + count, rgbaWord(0, 0, 0, 0xFF));
    drawMap({out, width, width, height}, session_.map().grid(), mapTiles(), {cells.left, cells.top, cellPixels}, cells,
            &session_.translation().table());
    return viewOf(width, height);
}

// Draws a block of tiles at its place on the map, cut to the visible area. The picture owns its
// pixels, so unlike the views it outlasts the next drawing.
TilesPicture WebSession::renderTiles(const PreviewBlock& tiles, const Rect& cells, int cellPixels) {
    checkZoom(cellPixels, "editor");
    checkArea(cells, cellPixels, "map view");
    const CellBlock& block = *tiles.block;
    TilesPicture out;
    // The overlap of block and view, in map cells. A block 4 wide at x = 10 in a view starting at
    // 12 leaves cells 12 and 13, which are the block's columns 2 and 3.
    out.cells = {std::max(tiles.at.x, cells.left), std::max(tiles.at.y, cells.top),
                 std::min(tiles.at.x + block.width, cells.right), std::min(tiles.at.y + block.height, cells.bottom)};
    if (out.cells.width() <= 0 || out.cells.height() <= 0) return {};
    const int p = cellPixels, width = out.cells.width() * p;
    out.picture.width = width;
    out.picture.height = out.cells.height() * p;
    // Zeros are transparent pixels, so the cells skipped below let the map show through.
    out.picture.rgba.assign(std::size_t(width) * std::size_t(out.picture.height) * 4, 0);
    for (int y = out.cells.top; y < out.cells.bottom; ++y)
        for (int x = out.cells.left; x < out.cells.right; ++x) {
            const std::uint8_t code = block.at(x - tiles.at.x, y - tiles.at.y);
            if (code == 0 || !MapGrid::inMap(x, y)) continue;
            const std::uint32_t* tile = mapTiles().picture(p, code);
            // Copies the tile row by row, as its rows are p pixels long and the picture's are
            // wider. At 16 pixels a cell, the second cell across starts 16 pixels, or 64 bytes,
            // into each row.
            for (int row = 0; row < p; ++row)
                std::memcpy(out.picture.rgba.data() +
                                (std::size_t((y - out.cells.top) * p + row) * width + std::size_t(x - out.cells.left) * p) * 4,
                            tile + row * p, std::size_t(p) * 4);
        }
    return out;
}

void WebSession::chooseRegion(std::uint32_t key) {
    regionList_.choose(key);
    // Passes on what the list holds as chosen, not the key given, so the tools and the list agree.
    tools_.setRegion(regionList_.chosen());
}

// Called by the session as its observer. The counters rise with each change to wall sets or
// regions. When the list reports that its regions changed, the tools are given the chosen region
// again, since theirs may be out of date.
void WebSession::contentChanged(const ContentKind& kind, const Rect&) {
    if (kind == WallSetsContent::kind()) ++mapChanges_;
    if (kind != RegionsContent::kind()) return;
    ++regionChanges_;
    if (regionList_.regionsChanged()) tools_.setRegion(regionList_.chosen());
}

std::string WebSession::newRegionName() const { return session_.map().regions().list().unusedName(); }

Report WebSession::newRegion(const std::string& name) {
    Report report = session_.map().regions().add(name);
    // Takes the last entry as the new region, so it depends on add putting new regions at the end
    // of the list.
    if (report.ok) chooseRegion(session_.map().regions().list()[session_.map().regions().list().size() - 1].key);
    return report;
}

Report WebSession::renameRegion(const std::string& name) {
    const auto place = regionList_.chosenPlace();
    if (!place) return {false, "Choose a region in the Regions list first"};
    return session_.map().regions().rename(*place, name);
}

Report WebSession::deleteRegion() {
    const auto place = regionList_.chosenPlace();
    if (!place) return {false, "Choose a region in the Regions list first"};
    return session_.map().regions().remove(*place);
}

std::optional<RegionForm> WebSession::regionForm() const {
    const auto place = regionList_.chosenPlace();
    if (!place) return std::nullopt;
    return RegionForm(session_.map().regions().list(), *place);
}

Report WebSession::setRegionProperties(const RegionFields& fields) {
    const std::optional<RegionForm> form = regionForm();
    if (!form) return {false, "Choose a region in the Regions list first"};
    return form->apply(session_.map(), fields);
}

// Draws the overlay for the part of the view where regions may lie and tells the page where to put
// it. With nothing shown, or no region in view, it returns an empty view and leaves the buffer
// alone.
PictureView WebSession::renderRegions(const Rect& cells, int cellPixels) {
    checkZoom(cellPixels, "editor");
    checkArea(cells, cellPixels, "region view");
    const MapRegions& regions = session_.map().regions().list();
    const RegionShow show = regionList_.show();
    PictureView none;
    if (!show.any()) return none;
    // The cells of the area that may hold a region: only they are drawn.
    const RegionCoverage& coverage = regions.coverage();
    // Starts inside out, so the first row found sets each edge. If no row is found the width stays
    // negative, and the test below returns the empty view.
    Rect box{MapGrid::kMapSize, MapGrid::kMapSize, 0, 0};
    for (int y = std::max(cells.top, 0); y < std::min(cells.bottom, MapGrid::kMapSize); ++y) {
        const RowSpan span = coverage.span(y);
        // Cuts the row's span to the view. The box therefore stays within the cells that checkArea
        // passed, and its picture needs no check of its own.
        const int left = std::max(span.left, cells.left), right = std::min(span.right, cells.right);
        if (left >= right) continue;
        box = {std::min(box.left, left), std::min(box.top, y), std::max(box.right, right), y + 1};
    }
    if (box.width() <= 0 || box.height() <= 0) return none;
    const int p = cellPixels, width = box.width() * p, height = box.height() * p;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::uint32_t* pixels = drawingBuffer(count);
    const RegionPaint paint(regions, show.shown, show.onTop);
    drawRegionOverlay({pixels, width, width, height}, coverage, paint, {box.left, box.top, p}, box);
    // The overlay is drawn premultiplied, and this converts it in place for the canvas. It must
    // run once per drawing, as a second pass would brighten half-transparent pixels again.
    for (std::uint32_t* at = pixels; at != pixels + count; ++at) *at = straightRgba(*at);
    PictureView picture = viewOf(width, height);
    // The offset is in pixels from the view's corner: a box starting at cell 110 in a view
    // starting at 100, at 8 pixels a cell, gives x = 80.
    picture.x = (box.left - cells.left) * p;
    picture.y = (box.top - cells.top) * p;
    return picture;
}

CommandState WebSession::commandState(const Command& command) const {
    return command.scope == CommandScope::Main ? mainCommands_.state(command.id) : editorCommands_.state(command.id);
}

std::optional<Report> WebSession::runCommand(const std::string& id, const CommandInput& input) {
    // The table's steps are this page's to count.
    if (id == "undo") return undo();
    if (id == "redo") return redo();
    if (id == "reset") return resetTable();
    if (id == "match") return matchTiles();
    const Command* command = findCommand(id);
    if (!command) return Report{false, "No command " + id};
    // The swap is left out although it is a main command: the page needs the new file's bytes and
    // a kept result, which swap() provides and a report alone cannot carry.
    std::optional<Report> report;
    if (command->scope == CommandScope::Main && MainCommands::runsHere(id) && id != "swap")
        report = mainCommands_.run(id);
    else if (command->scope == CommandScope::Editor && EditorCommands::runsHere(id))
        report = editorCommands_.run(id, input);
    else
        return Report{false, "The page runs " + id + " with its own controls"};
    // A command may return no report at all, and that is passed on as it is, distinct from a
    // failure.
    if (report) report = shownReport(std::move(*report));
    return report;
}

// Throws without a source level, where the commands would return a report. The path is replaced by
// the name the user gave, and shown takes the session's folders out of the rest.
std::string WebSession::sourceInfoJson() const {
    if (!hasSourceLevel()) throw KarvellError("Choose a source level first");
    LevelInfo info = inspectLevel(session_.sourcePath());
    info.path = sourceName_;
    return shown(infoJson(info).dump());
}

// Gives the whole tileset as bytes in R, G, B, A order, in a picture that owns them. The alpha of
// the source word is dropped and 0xFF written, so the picture is opaque throughout; an empty
// tileset gives an empty picture.
Picture WebSession::tilesetPicture(const Image& tileset) {
    Picture picture;
    if (tileset.empty()) return picture;
    picture.width = tileset.width();
    picture.height = tileset.height();
    const std::vector<std::uint32_t> argb = toArgb32(tileset);
    picture.rgba.reserve(argb.size() * 4);
    for (const std::uint32_t p : argb) {
        picture.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        picture.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        picture.rgba.push_back(static_cast<std::uint8_t>(p));
        picture.rgba.push_back(0xFF);
    }
    return picture;
}

}  // namespace karvell::web
