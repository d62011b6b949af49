// A batch of real levels re-tiled by karvell-cli's batch code on one thread,
// against a plain buffered copy of the same files, and against the same copy
// written the way every level is (flushed to the disk and renamed over the
// target, in groups as a batch does): the swap's work beyond moving the bytes (decoding and re-encoding
// each tileset, the records' transform) should stay small.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/swap_batch.h"
#include "common/file_io.h"
#include "common/platform_file.h"
#include "level/level_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 200;

// Copies of the shared levels, taken in turn, in a temporary folder removed at exit.
class LevelCopies {
public:
    LevelCopies() {
        dir_ = fs::temp_directory_path() / ("karvell-batch-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "out");
        std::vector<fs::path> shared;
        for (const auto& entry : fs::directory_iterator(KARVELL_LEVELS_DIR))
            if (entry.path().extension() == ".lvl") shared.push_back(entry.path());
        std::sort(shared.begin(), shared.end());
        for (int i = 0; i < kLevels && !shared.empty(); ++i) {
            const fs::path& from = shared[static_cast<std::size_t>(i) % shared.size()];
            const std::string name = std::to_string(i) + "-" + from.filename().string();
            fs::copy_file(from, dir_ / "in" / name);
            jobs_.push_back({(dir_ / "in" / name).string(), (dir_ / "out" / name).string()});
            bytes_ += static_cast<std::int64_t>(fs::file_size(from));
        }
    }
    ~LevelCopies() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::vector<karvell::cli::SwapJob>& jobs() const { return jobs_; }
    // Both runs write new files: replacing one makes ext4 flush it at once,
    // which would measure the disk rather than the work. The removals are put
    // on the disk here, untimed: else the next run's flush would carry them
    // (and a discard of every freed block), which only a durable run pays.
    void clearOutput() const {
        for (const karvell::cli::SwapJob& job : jobs_) fs::remove(job.target);
        karvell::platform::syncFileSystem(dir_ / "out");
    }
    std::int64_t bytes() const { return bytes_; }

private:
    fs::path dir_;
    std::vector<karvell::cli::SwapJob> jobs_;
    std::int64_t bytes_ = 0;
};

const LevelCopies& copies() {
    static const LevelCopies levels;
    return levels;
}

class Quiet : public karvell::cli::BatchListener {};

// The re-tiling a tileset change asks for: a new target tileset, a table
// and a turn; with arg 1 each level keeps its own tileset (decoded and
// written again, the default of `swap`).
void BM_BatchSwap(benchmark::State& state) {
    const LevelCopies& levels = copies();
    karvell::cli::BatchSettings settings;
    if (state.range(0) == 0) settings.tileset = karvell::levelTileset(levels.jobs().front().source);
    for (int c = 1; c < 256; ++c) settings.table.set(c, 256 - c);
    settings.table.set(17, 0);
    settings.flags.rotateRight = true;
    settings.threads = 1;
    Quiet quiet;
    for (auto _ : state) {
        state.PauseTiming();
        levels.clearOutput();
        state.ResumeTiming();
        const karvell::cli::BatchResult result = karvell::cli::runSwapBatch(levels.jobs(), settings, quiet);
        if (result.failed > 0) {
            state.SkipWithError("a level failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * levels.bytes());
}

// The plain copy; synced, its files are then put on the disk with one flush
// of the file system, as `cp -r ... && sync` would: the floor under any
// durable copy of the same bytes.
void plainCopies(benchmark::State& state, bool synced) {
    const LevelCopies& levels = copies();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        levels.clearOutput();
        state.ResumeTiming();
        for (const karvell::cli::SwapJob& job : levels.jobs()) {
            std::FILE* in = std::fopen(job.source.c_str(), "rb");
            std::FILE* out = std::fopen(job.target.c_str(), "wb");
            if (!in || !out) {
                state.SkipWithError("cannot open the copy's files");
                if (in) std::fclose(in);
                if (out) std::fclose(out);
                return;
            }
            std::size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
            std::fclose(in);
            std::fclose(out);
        }
        if (synced) karvell::platform::syncFileSystem(fs::path(levels.jobs().front().target).parent_path());
    }
    state.SetBytesProcessed(state.iterations() * levels.bytes());
}

void BM_BatchCopy(benchmark::State& state) { plainCopies(state, false); }
void BM_BatchCopySynced(benchmark::State& state) { plainCopies(state, true); }

// The same copy through the file layer a batch's levels take: each a
// temporary file, made durable in groups (one committing while the next is
// written, as a batch does), renamed over its target, the folder flushed at
// the end.
void BM_BatchCopyReplacing(benchmark::State& state) {
    const LevelCopies& levels = copies();
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        levels.clearOutput();
        state.ResumeTiming();
        karvell::CommitGroup groups[2];
        int filling = 0;
        for (const karvell::cli::SwapJob& job : levels.jobs()) {
            karvell::BufferedReader in(job.source, "level");
            karvell::AtomicFileWriter out(job.target, "copy");
            std::size_t n;
            while ((n = in.read(buffer.data(), buffer.size())) > 0) out.write(buffer.data(), n);
            out.commitInto(groups[filling]);
            if (groups[filling].full()) {
                groups[1 - filling].finishCommit();
                groups[filling].startCommit();
                filling = 1 - filling;
            }
        }
        groups[1 - filling].finishCommit();
        groups[filling].commit();
        for (karvell::CommitGroup& group : groups) group.flushFolders();
    }
    state.SetBytesProcessed(state.iterations() * levels.bytes());
}

BENCHMARK(BM_BatchCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchCopySynced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchCopyReplacing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchSwap)->ArgName("own_tilesets")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // As karvell-cli's main sets it, so the batch is measured as that program runs it.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
