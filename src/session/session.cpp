#include "session/session.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "level/level_file.h"

namespace karvell {

Report Session::acceptSourceLevel(const std::string& path) {
    setSourcePath(path);
    return translation_.loadSourceLevelTilesets(path);
}

Report Session::acceptTargetLevel(const std::string& path, TilesetChoice choice) {
    setTargetPath(path);
    return guarded([&] {
        std::error_code ec;
        if (!std::filesystem::exists(levelPathFromText(path), ec))
            return Report{true, "New target level " + path + ": Swap tiles! will create it"};
        if (choice == TilesetChoice::KeepCurrent)
            return Report{true, "Target level " + path + "; the current target tileset is kept"};
        return translation_.loadTargetLevelTileset(path);
    });
}

void Session::setSourcePath(const std::string& text) {
    if (text == sourcePath_) return;
    sourcePath_ = text;
    observers_.notify([](SessionObserver& o) { o.pathsChanged(); });
    translation_.refreshUsage(sourcePath_);
}

void Session::setTargetPath(const std::string& text) {
    if (text == targetPath_) return;
    targetPath_ = text;
    observers_.notify([](SessionObserver& o) { o.pathsChanged(); });
}

void Session::refreshUsageIfWritten(const std::string& writtenPath) {
    // Only a write over the source level itself (by any of its names) changes its counts.
    std::error_code ec;
    if (!writtenPath.empty() &&
        std::filesystem::equivalent(levelPathFromText(sourcePath_), pathFromUtf8(writtenPath), ec))
        translation_.refreshUsage(sourcePath_);
}

void Session::toggleMirrorTopBottom() {
    OrientationFlags flags = orientationFlags();
    flags.mirrorTopBottom = !flags.mirrorTopBottom;
    setOrientationFlags(flags);
}

void Session::toggleMirrorLeftRight() {
    OrientationFlags flags = orientationFlags();
    flags.mirrorLeftRight = !flags.mirrorLeftRight;
    setOrientationFlags(flags);
}

void Session::toggleRotateRight() {
    OrientationFlags flags = orientationFlags();
    flags.rotateRight = !flags.rotateRight;
    if (flags.rotateRight) flags.rotateLeft = false;
    setOrientationFlags(flags);
}

void Session::toggleRotateLeft() {
    OrientationFlags flags = orientationFlags();
    flags.rotateLeft = !flags.rotateLeft;
    if (flags.rotateLeft) flags.rotateRight = false;
    setOrientationFlags(flags);
}

Report Session::swap() {
    WriteOutcome outcome = translation_.swap(sourcePath_, targetPath_);
    refreshUsageIfWritten(outcome.writtenPath);
    return std::move(outcome.report);
}

void Session::setPaintCode(long long code) {
    const auto low = static_cast<std::uint8_t>(static_cast<unsigned long long>(code) & 0xFF);
    if (low == paintCode_) return;
    paintCode_ = low;
    observers_.notify([](SessionObserver& o) { o.paintCodeChanged(); });
}

Report Session::saveMap() {
    WriteOutcome outcome = map_.save(table(), targetTileset(), targetPath_);
    refreshUsageIfWritten(outcome.writtenPath);
    return std::move(outcome.report);
}

}  // namespace karvell
