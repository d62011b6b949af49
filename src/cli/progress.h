#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace karvell::cli {

// "37/1,323 levels, 412 levels/s, 3 s left"; rate and time left once something is done.
std::string progressText(std::uint64_t done, std::uint64_t total, double seconds);
// "4.2 s", "3 min 12 s", "1 h 5 min".
std::string durationText(double seconds);

// One line on a terminal, redrawn in place at most ten times a second.
// Not thread-safe: the batch calls it under its own lock.
class ProgressLine {
public:
    ProgressLine(std::FILE* out, std::uint64_t total);
    void update(std::uint64_t done);
    // Blanks the line, so that an error or the summary starts on a clean one.
    void clear();

private:
    void draw(const std::string& text);
    std::FILE* out_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    std::size_t shown_ = 0;
};

}  // namespace karvell::cli
