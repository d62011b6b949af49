/*
 * Turns the `swap` command line into a batch run and an exit status. addSwapCommand binds the
 * options to a shared SwapOptions and sets the command to run later. That command expands the
 * source patterns and calls runSwapCommand, which has planSwapJobs pair sources with targets and
 * refuse clashes before any output is touched. It then tidies the output folders, loads the table
 * and tileset, and hands the jobs to runSwapBatch, with SwapReporter printing what happens on
 * standard error. Wrong use is thrown as UsageError; failures of single levels only show in the
 * reports and the status.
 */
#include "cli/swap_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "cli/arguments.h"
#include "cli/interrupt.h"
#include "cli/leftover_files.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "cli/usage_error.h"
#include "common/error.h"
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

// A file named `name` in the folder of `target`, spelled as the target was typed.
std::string besideTarget(const std::string& target, const std::string& name) {
#ifdef _WIN32
    // A backslash and a drive's colon end a folder here too, so "C:new.lvl" yields "C:" plus the
    // name.
    const std::size_t slash = target.find_last_of("/\\:");
#else
    const std::size_t slash = target.find_last_of('/');
#endif
    // The separator is kept: "maps/new.lvl" with "a.lvz" gives "maps/a.lvz". A target without a
    // folder gives the bare name, which lies in the current folder as the target does.
    return slash == std::string::npos ? name : target.substr(0, slash + 1) + name;
}

// Prints the batch's events. Each method that writes text clears the progress line first, so that
// a message does not land in the middle of it; the next progressed call draws it again. There is
// no lock here: the class relies on runSwapBatch making its calls one at a time.
class SwapReporter : public BatchListener {
public:
    // Without progress the optional stays empty, and the `if (progress_)` tests turn the clearing
    // and updating into nothing.
    SwapReporter(std::uint64_t total, bool showProgress, bool quiet) : quiet_(quiet) {
        if (showProgress) progress_.emplace(stderr, total);
    }
    void failed(const SwapJob& job, const std::string& message) override {
        if (progress_) progress_->clear();
        // Core messages name the file they could not use; a rare one that does not gets the source.
        const bool named = message.find(job.source) != std::string::npos ||
                           message.find(job.target) != std::string::npos;
        // The temporary string behind c_str() lives until the end of this whole statement, so the
        // pointer is valid during the call. Storing it in a variable first would leave it
        // dangling.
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
    // Quiet shortens this message but does not drop it. Codes 12 and 45 give "2 codes it uses kept
    // no match: 12, 45", and with quiet the text ends at "match".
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
        // The sentence comes ready from withoutTwinWarning and is about the new level, hence the
        // target's name.
        printWarning(job.target, warning);
    }
    void lvzTold(const SwapJob&, const std::vector<LvzTold>& told) override {
        if (progress_) progress_->clear();
        // Warnings from reading are told under the source's name and those from turning under the
        // target's. Both are printed even when quiet; only the notes are held back.
        for (const LvzTold& file : told) {
            printWarnings(file.source, file.readWarnings);
            printWarnings(file.target, file.turnWarnings);
            if (!quiet_)
                for (const std::string& note : file.notes)
                    std::fprintf(stderr, "karvell-cli: %s: %s\n", file.target.c_str(), note.c_str());
        }
    }
    // The total is ignored because the progress line was given it when it was built.
    void progressed(std::uint64_t done, std::uint64_t) override {
        if (progress_) progress_->update(done);
    }
    // To be called after the batch and before anything else is printed, so that no rest of the
    // progress line stays on the terminal.
    void finish() {
        if (progress_) progress_->clear();
    }

private:
    bool quiet_;
    std::optional<ProgressLine> progress_;
};

}  // namespace

// Words other than those compared set nothing, so refusing them is left to the parser's checks.
// One string holds the rotation, so right and left cannot both be set. The same mirror given twice
// sets its flag once and does not cancel out.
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

// Builds the jobs in the order of the sources, then adds their LVZ files, then compares all inputs
// and outputs. It looks at the disk but writes nothing, and throws UsageError at the first
// problem, so a refused command line has changed no file.
std::vector<SwapJob> planSwapJobs(const SwapOptions& options) {
    if (options.sources.empty()) throw UsageError("name at least one source level");
    for (const std::string& source : options.sources)
        if (source.empty()) throw UsageError("a source level path is empty");
    if (!options.output.empty() && !options.outDir.empty())
        throw UsageError("-o and --out-dir exclude each other: -o names one new level, --out-dir a folder for several");
    if (options.output.empty() && options.outDir.empty() && !options.inPlace)
        throw UsageError("name the new level with -o TARGET, or a folder with --out-dir DIR "
                         "(--in-place writes over each source)");
    // Several sources with one -o would all be written to the same target.
    if (!options.output.empty() && options.sources.size() > 1)
        throw UsageError("-o names one new level, but " + withThousands(options.sources.size()) +
                         " sources were given: use --out-dir DIR for several");

    std::vector<SwapJob> jobs;
    jobs.reserve(options.sources.size());
    // From file name to the first source that has it. With --out-dir out, maps/a.lvl and old/a.lvl
    // would both become out/a.lvl, so the second is refused. The other ways of naming a target
    // leave the map empty.
    std::map<fs::path, std::string> byName;
    // Every path as given: a shell has already done what it does to them.
    const fs::path outDir = pathFromUtf8(options.outDir);
    if (!options.outDir.empty() && outDir.empty()) throw UsageError("the output folder path is empty");
    for (const std::string& source : options.sources) {
        // Stays like this when neither -o nor --out-dir is given, which the checks above allow
        // only with --in-place.
        std::string target = source;
        if (!options.output.empty()) {
            target = options.output;
        } else if (!options.outDir.empty()) {
            const fs::path name = pathFromUtf8(source).filename();
            // A path that ends in a slash, such as "maps/", has an empty file name and would make
            // the target the folder itself.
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
    // With several levels nothing would tell which of them the named files belong to.
    if (!options.lvz.empty() && options.sources.size() > 1)
        throw UsageError("--lvz goes with one level, but " + withThousands(options.sources.size()) +
                         " were given: --with-lvz takes the LVZ files of each level's name");
    for (SwapJob& job : jobs) {
        // Files named with --lvz come first and those found beside the level after them, so when
        // both name one file the spelling from the command line is kept.
        std::vector<std::string> lvz = options.lvz;
        if (options.withLvz)
            for (const std::string& beside : lvzFilesBeside(job.source)) lvz.push_back(beside);
        // Keyed by file name alone, because the new files all go into the target's folder under
        // that name, whatever folder they came from.
        std::map<fs::path, std::string> names;
        for (const std::string& source : lvz) {
            const fs::path name = pathFromUtf8(source).filename();
            if (name.empty()) throw UsageError("the LVZ file " + inQuotes(source) + " names no file");
            // --lvz and --with-lvz may both name a file: it is taken once.
            if (const auto seen = names.find(name); seen != names.end()) {
                if (sameFile(pathFromUtf8(seen->second), pathFromUtf8(source))) continue;
                throw UsageError("two LVZ files are named " + inQuotes(pathToUtf8(name)) + " (" + inQuotes(seen->second) +
                                 " and " + inQuotes(source) + "): both would be written to the same file beside " +
                                 inQuotes(job.target));
            }
            names.emplace(name, source);
            // For the target out/a.lvl, the source maps/a.lvz is written to out/a.lvz.
            job.lvz.push_back({source, besideTarget(job.target, pathToUtf8(name))});
        }
    }

    // One file written twice, or a source replaced before its turn, would lose
    // a level. Files are compared as they will be opened, so no spelling, link
    // or hard link hides one from another.
    FileKeys keys;
    std::map<FileKey, std::string> sources;
    for (const std::string& source : options.sources) {
        // emplace keeps the first entry, so on a repeat `seen` holds the earlier spelling. It is
        // only quoted when it differs from this one.
        const auto [seen, fresh] = sources.emplace(keys.of(pathFromUtf8(source)), source);
        if (!fresh)
            throw UsageError("the level " + inQuotes(source) + " is named twice" +
                             (seen->second == source ? "" : " (also as " + inQuotes(seen->second) + ")"));
    }
    // LVZ sources join the same map as the levels, so a file given in both roles under two
    // spellings is noticed, and the outputs below are checked against both kinds at once.
    for (const SwapJob& job : jobs)
        for (const LvzJob& lvz : job.lvz) {
            const auto [seen, fresh] = sources.emplace(keys.of(pathFromUtf8(lvz.source)), lvz.source);
            if (!fresh && seen->second != lvz.source)
                throw UsageError("the LVZ file " + inQuotes(lvz.source) + " is also " + inQuotes(seen->second));
        }
    {
        std::map<FileKey, std::string> targets;
        // Takes an output for one source, or throws. It must run after all sources are in the map;
        // otherwise an output could hit a source that is added later.
        auto claim = [&](const std::string& target, const std::string& source) {
            const FileKey key = keys.of(pathFromUtf8(target));
            // In place, a.lvl may be written over a.lvl, as the source recorded for that file is
            // its own. Writing b.lvl's result over a.lvl is refused even then, because a.lvl might
            // be replaced before it is read.
            if (const auto hit = sources.find(key); hit != sources.end() && !(options.inPlace && hit->second == source))
                throw UsageError("the output " + inQuotes(target) + " is the source " + inQuotes(hit->second) +
                                 (options.inPlace ? ": only a file itself is written over in place"
                                                  : ": add --in-place to write over it"));
            const auto [seen, fresh] = targets.emplace(key, target);
            if (!fresh)
                throw UsageError("the outputs " + inQuotes(seen->second) + " and " + inQuotes(target) +
                                 " are one file: two files would be written to it");
        };
        // Levels and LVZ files claim from one map of targets, so a level and an LVZ file cannot
        // share an output either.
        for (const SwapJob& job : jobs) {
            claim(job.target, job.source);
            for (const LvzJob& lvz : job.lvz) claim(lvz.target, lvz.source);
        }
    }
    // Read whole before the first write, the table or tileset would still be
    // gone afterwards, with --in-place too.
    for (const auto& [input, option] :
         {std::pair{&options.table, "--table"}, std::pair{&options.tileset, "--tileset"}}) {
        // An empty text means the option was not given. Its key must not be compared with those of
        // the targets.
        if (input->empty()) continue;
        const FileKey key = keys.of(pathFromUtf8(*input));
        // No exception for --in-place here: a level that is both a source and the --tileset is
        // refused when it would be written over itself.
        for (const SwapJob& job : jobs) {
            if (keys.of(pathFromUtf8(job.target)) == key)
                throw UsageError("the new level " + inQuotes(job.target) + " would be written over the " + option +
                                 " " + inQuotes(*input));
            for (const LvzJob& lvz : job.lvz)
                if (keys.of(pathFromUtf8(lvz.target)) == key)
                    throw UsageError("the LVZ file " + inQuotes(lvz.target) + " would be written over the " + option +
                                     " " + inQuotes(*input));
        }
    }
    return jobs;
}

// The order matters: plan and check the options, tidy the folders, load the inputs, make the
// output folder, then swap. What goes wrong before the batch is thrown to the caller; after it,
// the status is 0, 1 when a level failed, or the interrupted status.
int runSwapCommand(const SwapOptions& options) {
    const std::vector<SwapJob> jobs = planSwapJobs(options);
    // Also what allows the tileset to be dereferenced further down when matching is on. Both
    // option checks stand before the tidying, so that a wrong command line does not touch the
    // output folders.
    if (options.match && options.tileset.empty())
        throw UsageError("--match needs --tileset: the tiles of each source are matched to that tileset");
    if (options.remapTiles && options.rotate.empty() && options.mirrors.empty())
        throw UsageError("--remap-tiles needs --rotate or --mirror: without a turn no picture faces another way");

    // Before anything is read: a source written over in place may be put right first.
    std::vector<std::string> targets;
    // LVZ targets are included, as they too are written into these folders.
    for (const SwapJob& job : jobs) {
        targets.push_back(job.target);
        for (const LvzJob& lvz : job.lvz) targets.push_back(lvz.target);
    }
    tidyOutputFolders(targets, options.removeLeftovers);

    BatchSettings settings;
    settings.flags = orientationFrom(options.rotate, options.mirrors);
    // A count of 0 stands for no choice. hardware_concurrency may return 0 when it cannot tell,
    // and the max then makes it one thread.
    settings.threads = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (!options.table.empty()) {
        settings.table = loadTable(pathFromUtf8(options.table));
        const Warnings warnings = interruptedWriteWarnings(options.table);
        // The table serves every level, so with --strict its warnings end the whole command before
        // any level is started, not just one level. The tileset below is treated the same way.
        if (options.strict && !warnings.empty())
            throw KarvellError("did not swap (--strict): the --table " + inQuotes(options.table) + ": " +
                               joinedWarnings(warnings));
        printWarnings(options.table, warnings);
    }
    if (!options.tileset.empty()) {
        BmpRead tileset = readTargetTileset(pathFromUtf8(options.tileset));
        // Said once, not for every level it goes into.
        Warnings warnings = interruptedWriteWarnings(options.tileset);
        // The warnings of an interrupted write come first, followed by those from reading the
        // picture, and the list is then refused or printed as one.
        for (const Warning& warning : tileset.warnings()) warnings.push_back(warning);
        if (options.strict && !warnings.empty())
            throw KarvellError("did not swap (--strict): the --tileset " + inQuotes(options.tileset) + ": " +
                               joinedWarnings(warnings));
        printWarnings(options.tileset, warnings);
        // Moved out last: the warnings were taken from `tileset` above, and its image must not be
        // used after this.
        settings.tileset = std::move(tileset.image);
    }
    settings.match = options.match;
    settings.strict = options.strict;
    settings.remapTiles = options.remapTiles;
    // The target side of the matching is the same for all levels and is checked once here. Each
    // level's own pictures are checked in swapOne, where a lack of them fails only that level.
    if (settings.match && !hasTilePictures(*settings.tileset))
        throwFileError("cannot match tiles against", pathFromUtf8(options.tileset),
                       "the tileset has no tile pictures");
    if (!options.outDir.empty()) {
        std::error_code ec;
        const fs::path outDir = pathFromUtf8(options.outDir);
        // Makes missing parent folders too, and a folder that already exists is no error. It comes
        // after the checks and the loading, so a command that fails there leaves no new folder
        // behind.
        fs::create_directories(outDir, ec);
        if (ec) throwFileError("cannot create the output folder", outDir, ec.message());
    }

    // The progress line needs a terminal; when standard error goes to a file or a pipe, only the
    // messages are written.
    SwapReporter reporter(jobs.size(), !options.quiet && stderrIsTerminal(), options.quiet);
    BatchResult result;
    {
        // Only now: before this no file has been made, so ending at once is fine.
        const StopOnInterrupt interrupt;
        // Points into `interrupt`, which ends with this block, so the batch must run inside it and
        // settings.stop must not be read afterwards.
        settings.stop = &interrupt.flag();
        result = runSwapBatch(jobs, settings, reporter);
    }
    // Before the summary, which would otherwise be printed onto the progress line.
    reporter.finish();
    // A stopped batch says how far it got even when asked to be quiet: it did not do what was asked.
    if (!options.quiet || result.stopped) std::fprintf(stderr, "%s\n", batchSummary(result).c_str());
    // Tested first: a stopped batch returns the interrupted status even if some levels had failed
    // before the stop.
    if (result.stopped) return kInterruptedStatus;
    return result.failed > 0 ? 1 : 0;
}

namespace {

// A raw string, so its line breaks are part of the help text. It quotes wording and rules that the
// code carries out, such as batchSummary's sentence and the refusals in planSwapJobs; a change to
// those has to be made here too.
const char* const kSwapDetails = R"(The new level is the target tileset as a BMP image, then every record of the
source moved by the rotation and mirrors and translated through the table; a
record whose code translates to 0 is left out. Whatever their order on the
command line, the transforms run in the Map menu's order: rotate right, rotate
left, mirror top-bottom (the menu's "Horizontally"), mirror left-right
("Vertically").

A table file holds one "source target" pair of codes a line, as Swap > "Save
table..." writes it; codes it does not list translate to themselves. --match
then fills the codes 1-190 whose pictures it finds in --tileset, for each
level from its own tileset, as Swap > "Match tiles by picture" does: a code is
only paired with a code of the same kind (wall tile, door, flag, safe zone,
goal, fly-over, fly-under).

A table that sends codes a level uses to another kind, or to 0, is warned of
on standard error ("12 flags become wall tiles; 40 safe-zone tiles are
dropped"); the level is still written.

--remap-tiles, with --rotate or --mirror, keeps the target tileset's pictures
as they are and sends each code (after the table) to the code of the same kind
whose picture is its own turned or mirrored as the map is, the same picture
first, then the nearest close enough. Used codes without such a twin stay as
they were and are named in a warning.

--out-dir is made when missing. Each new level is written under a temporary
name and renamed over its target only once complete, so a failure leaves every
file as it was. A batch goes on past a failing level, names it on standard
error, and ends with a summary ("Swapped 1,323 levels, 3 failed, in 4.2 s"); on
a terminal a progress line shows how far it is. Two sources with the same file
name in one --out-dir, an output that is a source without --in-place, and an
output that is the --table or --tileset file (by any name or link) are refused
before anything is written.

Odd inputs are written with a warning on standard error that says what: a
tileset cut short (its missing rows read as black), records outside the map
(most of them: "is this a level?"), a tileset and no tiles, bytes that are
neither tileset, metadata nor records (left out of the new level), metadata
damaged or lost on the way, a level with several hard links that a write into
it in place left cut (its old bytes kept beside it). --strict makes each
warning a failure of that level: it is not written, and the exit status is 1.
A tileset header that promises more than 64 MiB of pixels, or rows more than
16 times its file, is refused.

--lvz FILE.lvz (one level; may be given for each of the arena's LVZ files)
writes each LVZ file into the new level's folder under its own name, turned
with the map: every map object moved so that its picture covers the place the
turned map puts under it, and its picture turned (mirrored) with the map, each
frame of an animation in its place. A picture that screen objects also show
stays as it is for them and the map objects get a turned copy under a new name
("sign-turned.bmp"). Pictures are written back as BMP or PNG; a GIF or JPEG is
turned into a PNG of a new name, said on standard error. Pictures are found in
the objects' own file first, then in the others given. Screen objects and
every other section stay as they are; without a turn the files are copied
byte for byte. --with-lvz does the same for each level with the LVZ file of its
name beside it (maps/a.lvl with maps/a.lvz), and with --in-place they are
replaced in place. A damaged LVZ file is written with what could be read and
the rest as it stood, with a warning; a picture that cannot be turned keeps
its objects' centres in place and is warned of; --strict fails the level for
either, and nothing of it is written.)";

// Checked before the conversion, whose own message ("Could not convert") does not say why.
const CLI::Validator wholeNumber(
    [](std::string& value) {
        // An empty result accepts the value, any other text is the error shown. "4" passes; "-1",
        // "1.5" and an empty value contain something other than digits, or nothing, and give a
        // message like "1.5 is not a number".
        const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : value + " is not a number";
    },
    "");

}  // namespace

// Only describes the subcommand; nothing is swapped while the line is parsed. `command` is
// captured by reference and so must still exist when the parser calls the callback.
void addSwapCommand(CLI::App& app, Command& command) {
    // Filled by the parser and read by the command, as long as the parser lives.
    auto options = std::make_shared<SwapOptions>();
    CLI::App* swap = app.add_subcommand("swap", "Re-tile levels as \"Swap tiles!\" does");
    swap->add_option("sources", options->sources, "Source levels")->required()->type_name("SOURCE");
    swap->add_option("-o,--output", options->output, "The new level (one source only)")
        ->type_name("TARGET");
    swap->add_option("--out-dir", options->outDir,
                     "Folder for the new levels, under their sources' names")
        ->type_name("DIR");
    swap->add_option("--tileset", options->tileset,
                     "Target tileset: a BMP file or a level's (default: its own)")
        ->type_name("FILE");
    swap->add_option("--table", options->table, "Translation table file (default: every code to itself)")
        ->type_name("FILE");
    swap->add_flag("--match", options->match, "Fill the table by matching tile pictures to --tileset");
    // The empty description keeps the validator from adding its own list of values to the help,
    // where type_name already shows them.
    swap->add_option("--rotate", options->rotate, "Turn the map a quarter turn")
        ->check(CLI::IsMember({"right", "left"}).description(""))
        ->type_name("right|left");
    // Each --mirror takes exactly one value, so in "--mirror top-bottom a.lvl" the level stays a
    // source. take_all collects the values when the option is repeated.
    swap->add_option("--mirror", options->mirrors, "Mirror the map; may be given for both")
        ->check(CLI::IsMember({"top-bottom", "left-right"}).description(""))
        ->type_name("top-bottom|left-right")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    swap->add_flag("--remap-tiles", options->remapTiles, "Keep the tileset: each code to its turned twin");
    // The range starts at 1, so 0 cannot be typed and stays free to mean that the option was not
    // given.
    swap->add_option("--jobs", options->jobs, "Levels swapped at once (default: one a processor core)")
        ->check(wholeNumber)
        ->check(CLI::Range(1u, 1024u).description(""))
        ->type_name("N");
    swap->add_flag("--in-place", options->inPlace,
                   "Allow writing over sources; alone, replaces each one");
    swap->add_flag("-q,--quiet", options->quiet, "No progress line and no summary, only errors");
    swap->add_flag("--strict", options->strict, "A level with a warning fails and is not written");
    // One value each time, as with --mirror: in "--lvz a.lvz b.lvl" the second name is still a
    // source level.
    swap->add_option("--lvz", options->lvz, "An LVZ file turned with the level, written beside the new one")
        ->type_name("FILE.lvz")
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    swap->add_flag("--with-lvz", options->withLvz, "Each level's LVZ file of its name turns with it");
    addRemoveLeftoversFlag(*swap, options->removeLeftovers);
    swap->footer(std::string(kSwapDetails) + "\n\n" + kLeftoversHelp);
    // The callback stores the command instead of running it, so the work starts only when the
    // caller invokes it. Both lambdas hold a share of the options, which keeps them alive until
    // then.
    swap->callback([options, &command] {
        command = [options] {
            // Expanded before planning, so its checks count real files: one pattern that matches
            // three levels is refused together with -o.
            options->sources = expandPatterns(options->sources);
            return runSwapCommand(*options);
        };
    });
}

}  // namespace karvell::cli
