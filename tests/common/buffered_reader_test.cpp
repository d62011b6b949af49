// Seeks that land inside the bytes already buffered are served from the
// buffer; every other seek goes to the file. Either way a read after a seek
// must deliver exactly the file's bytes from that offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "test_support.h"

namespace karvell {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;  // the reader's buffer size
constexpr std::size_t kFileSize = 3 * kBuffer + 123;

std::vector<std::uint8_t> patternBytes() {
    std::vector<std::uint8_t> bytes(kFileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

struct Step {
    std::uint64_t seekTo;
    std::size_t readLength;
};

class BufferedReaderSeek : public ::testing::Test {
protected:
    void SetUp() override { test::writeBytes(dir_ / "data.bin", bytes_); }

    // Seeks and reads as the steps say and checks each read against the file.
    void expectSteps(const std::vector<Step>& steps) {
        BufferedReader reader(dir_ / "data.bin", "test file");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            reader.seek(step.seekTo);
            std::vector<std::uint8_t> got(step.readLength);
            const std::size_t n = reader.read(got.data(), got.size());
            const std::size_t begin = std::min<std::uint64_t>(step.seekTo, bytes_.size());
            const std::size_t expected = std::min(step.readLength, bytes_.size() - begin);
            ASSERT_EQ(n, expected) << "step " << i;
            got.resize(n);
            ASSERT_EQ(got, std::vector<std::uint8_t>(bytes_.begin() + begin, bytes_.begin() + begin + n))
                << "step " << i << ": seek " << step.seekTo << ", read " << step.readLength;
        }
    }

    test::TempDir dir_;
    std::vector<std::uint8_t> bytes_ = patternBytes();
};

TEST_F(BufferedReaderSeek, EveryReadAfterASeekDeliversTheFilesBytes) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // A level's pattern: the header, then its metadata, then the records.
        {"back and forth inside the first buffer", {{0, 14}, {40000, 12}, {40000, 300}, {50000, 20000}}},
        {"back to the start after a read", {{0, 1000}, {0, 10}, {999, 2}}},
        {"to the last buffered byte, reading on into the file", {{0, 1}, {kBuffer - 1, 10}}},
        {"just past the buffer", {{0, 1}, {kBuffer, 10}, {kBuffer - 5, 10}}},
        {"inside a later buffer, then back before it", {{2 * kBuffer + 7, 3}, {2 * kBuffer + 1, 5}, {kBuffer, 4}}},
        {"after a large read past the buffer, back into it", {{0, 10}, {10, 2 * kBuffer}, {5, 10}}},
        // The direct read moved the file on: a read running out of the old window goes back to the file.
        {"after a large read past the buffer, back into it and out again", {{0, 10}, {10, 2 * kBuffer}, {5, kBuffer}}},
        {"after a large read to the end, back into the buffer and out again", {{0, 10}, {10, kFileSize}, {5, kBuffer}}},
        {"past the end, then back", {{0, 10}, {kFileSize + 10, 5}, {3, 7}}},
        {"to the very end, reading nothing", {{kFileSize - 3, 10}, {kFileSize, 4}, {kFileSize - 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSteps(c.steps);
    }
}

TEST_F(BufferedReaderSeek, RandomSeeksMatchTheFile) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> offset(0, kFileSize + 16);
    std::uniform_int_distribution<std::size_t> length(0, kBuffer + 100);
    std::vector<Step> steps;
    for (int i = 0; i < 300; ++i) steps.push_back({offset(random), i % 3 == 0 ? length(random) : length(random) % 64});
    expectSteps(steps);
}

}  // namespace
}  // namespace karvell
