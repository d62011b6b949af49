#include "cli/swap_command.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "cli/usage_error.h"
#include "common/error.h"
#include "common/path_text.h"
#include "common/same_file.h"
#include "common/text.h"
#include "level/level_file.h"
#include "level/table_file.h"
#include "tileset/bmp.h"
#include "tileset/tile_grid.h"

namespace karvell::cli {

namespace fs = std::filesystem;

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

class SwapReporter : public BatchListener {
public:
    SwapReporter(std::uint64_t total, bool showProgress, bool quiet) : quiet_(quiet) {
        if (showProgress) progress_.emplace(stderr, total);
    }
    void failed(const SwapJob& job, const std::string& message) override {
        if (progress_) progress_->clear();
        // Core messages name the file they could not use; a rare one that does not gets the source.
        const bool named = message.find(job.source) != std::string::npos ||
                           message.find(job.target) != std::string::npos;
        std::fprintf(stderr, "karvell-cli: %s%s\n", named ? "" : (job.source + ": ").c_str(),
                     statusSentence(message).c_str());
    }
    // Not a failure, but something the user must hear of, like the window's status line.
    void warned(const SwapJob& job, const Warnings& warnings) override {
        if (progress_) progress_->clear();
        // Metadata lost and tiles changed in kind are about the new level; the
        // rest is about the source as it was found.
        for (const Warning& warning : warnings)
            printWarning(warning.kind == WarningKind::Metadata || warning.kind == WarningKind::KindChange
                             ? job.target
                             : job.source,
                         warning.text);
    }
    void unmatched(const SwapJob& job, const std::vector<std::uint8_t>& codes) override {
        if (progress_) progress_->clear();
        std::string text = countOf(codes.size(), "code it uses", "codes it uses") + " kept no match";
        if (!quiet_) {
            text += ":";
            for (std::size_t i = 0; i < codes.size(); ++i) text += (i ? ", " : " ") + std::to_string(codes[i]);
        }
        std::fprintf(stderr, "karvell-cli: %s: %s\n", job.source.c_str(), text.c_str());
    }
    void codesWithoutTwin(const SwapJob& job, const std::string& warning) override {
        if (progress_) progress_->clear();
        printWarning(job.target, warning);
    }
    void progressed(std::uint64_t done, std::uint64_t) override {
        if (progress_) progress_->update(done);
    }
    void finish() {
        if (progress_) progress_->clear();
    }

private:
    bool quiet_;
    std::optional<ProgressLine> progress_;
};

}  // namespace

OrientationFlags orientationFrom(const std::string& rotate, const std::vector<std::string>& mirrors) {
    OrientationFlags flags;
    flags.rotateRight = rotate == "right";
    flags.rotateLeft = rotate == "left";
    for (const std::string& mirror : mirrors) {
        if (mirror == "top-bottom") flags.mirrorTopBottom = true;
        if (mirror == "left-right") flags.mirrorLeftRight = true;
    }
    return flags;
}

std::vector<SwapJob> planSwapJobs(const SwapOptions& options) {
    if (options.sources.empty()) throw UsageError("name at least one source level");
    for (const std::string& source : options.sources)
        if (source.empty()) throw UsageError("a source level path is empty");
    if (!options.output.empty() && !options.outDir.empty())
        throw UsageError("-o and --out-dir exclude each other: -o names one new level, --out-dir a folder for several");
    if (options.output.empty() && options.outDir.empty() && !options.inPlace)
        throw UsageError("name the new level with -o TARGET, or a folder with --out-dir DIR "
                         "(--in-place writes over each source)");
    if (!options.output.empty() && options.sources.size() > 1)
        throw UsageError("-o names one new level, but " + withThousands(options.sources.size()) +
                         " sources were given: use --out-dir DIR for several");

    std::vector<SwapJob> jobs;
    jobs.reserve(options.sources.size());
    std::map<fs::path, std::string> byName;
    // The folder as the writes will open it: white space trimmed, "~/" the home folder.
    const fs::path outDir = pathFromText(options.outDir);
    if (!options.outDir.empty() && outDir.empty()) throw UsageError("the output folder path is empty");
    for (const std::string& source : options.sources) {
        std::string target = source;
        if (!options.output.empty()) {
            target = options.output;
        } else if (!options.outDir.empty()) {
            const fs::path name = pathFromText(source).filename();
            if (name.empty()) throw UsageError("the source " + inQuotes(source) + " names no file");
            const auto [seen, fresh] = byName.emplace(name, source);
            if (!fresh)
                throw UsageError("two sources are named " + inQuotes(pathToUtf8(name)) + " (" +
                                 inQuotes(seen->second) + " and " + inQuotes(source) +
                                 "): both would be written to the same file in " +
                                 inQuotes(options.outDir));
            target = pathToUtf8(outDir / name);
        }
        jobs.push_back({source, target});
    }

    // One file written twice, or a source replaced before its turn, would lose
    // a level. Files are compared as they will be opened, so no spelling, link
    // or hard link hides one from another.
    FileKeys keys;
    std::map<FileKey, std::string> sources;
    for (const std::string& source : options.sources) {
        const auto [seen, fresh] = sources.emplace(keys.of(pathFromText(source)), source);
        if (!fresh)
            throw UsageError("the level " + inQuotes(source) + " is named twice" +
                             (seen->second == source ? "" : " (also as " + inQuotes(seen->second) + ")"));
    }
    if (!options.inPlace) {
        std::map<FileKey, std::string> targets;
        for (const SwapJob& job : jobs) {
            const FileKey key = keys.of(pathFromText(job.target));
            if (const auto hit = sources.find(key); hit != sources.end())
                throw UsageError("the output " + inQuotes(job.target) + " is the source " +
                                 inQuotes(hit->second) + ": add --in-place to write over it");
            const auto [seen, fresh] = targets.emplace(key, job.target);
            if (!fresh)
                throw UsageError("the outputs " + inQuotes(seen->second) + " and " + inQuotes(job.target) +
                                 " are one file: two levels would be written to it");
        }
    }
    return jobs;
}

int runSwapCommand(const SwapOptions& options) {
    const std::vector<SwapJob> jobs = planSwapJobs(options);
    if (options.match && options.tileset.empty())
        throw UsageError("--match needs --tileset: the tiles of each source are matched to that tileset");
    if (options.remapTiles && options.rotate.empty() && options.mirrors.empty())
        throw UsageError("--remap-tiles needs --rotate or --mirror: without a turn no picture faces another way");

    BatchSettings settings;
    settings.flags = orientationFrom(options.rotate, options.mirrors);
    settings.threads = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (!options.table.empty()) settings.table = loadTable(pathFromUtf8(options.table));
    if (!options.tileset.empty()) {
        BmpRead tileset = readBmp(pathFromUtf8(options.tileset));
        // Said once, not for every level it goes into.
        const Warnings warnings = tileset.warnings();
        if (options.strict && !warnings.empty())
            throw KarvellError("did not swap (--strict): the --tileset " + inQuotes(options.tileset) + ": " +
                               joinedWarnings(warnings));
        printWarnings(options.tileset, warnings);
        settings.tileset = std::move(tileset.image);
    }
    settings.match = options.match;
    settings.strict = options.strict;
    settings.remapTiles = options.remapTiles;
    if (settings.match && !hasTilePictures(*settings.tileset))
        throwFileError("cannot match tiles against", pathFromUtf8(options.tileset),
                       "the tileset has no tile pictures");
    if (!options.outDir.empty()) {
        std::error_code ec;
        const fs::path outDir = pathFromText(options.outDir);
        fs::create_directories(outDir, ec);
        if (ec) throwFileError("cannot create the output folder", outDir, ec.message());
    }

    SwapReporter reporter(jobs.size(), !options.quiet && stderrIsTerminal(), options.quiet);
    BatchResult result;
    {
        // Only now: before this no file has been made, so ending at once is fine.
        const StopOnInterrupt interrupt;
        settings.stop = &interrupt.flag();
        result = runSwapBatch(jobs, settings, reporter);
    }
    reporter.finish();
    // A stopped batch says how far it got even when asked to be quiet: it did not do what was asked.
    if (!options.quiet || result.stopped) std::fprintf(stderr, "%s\n", batchSummary(result).c_str());
    if (result.stopped) return kInterruptedStatus;
    return result.failed > 0 ? 1 : 0;
}

}  // namespace karvell::cli
