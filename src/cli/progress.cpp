/*
 * Turns counts and elapsed seconds into short text and keeps one such line redrawn in place on a
 * stream. The line object notes its start time when built and draws zero progress at once; updates
 * measure from that time. The length last drawn is what redrawing and clearing share: it tells how
 * much old text to cover.
 */
#include "cli/progress.h"

#include <cmath>

#include "common/text.h"

namespace karvell::cli {

std::string durationText(double seconds) {
    char text[32];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
        return text;
    }
    // Rounded before it is split, so that the parts carry: 119.6 becomes 120 and reads "2 min 0
    // s", not "1 min 60 s".
    const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%llu min %llu s",
                      static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    else
        std::snprintf(text, sizeof text, "%llu h %llu min",
                      static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole % 3600 / 60));
    return text;
}

std::string progressText(std::uint64_t done, std::uint64_t total, double seconds) {
    std::string text = withThousands(done) + "/" + withThousands(total) + " levels";
    // With nothing done the rate would be zero, and the time left is divided by it.
    if (done == 0 || seconds <= 0) return text;
    const double rate = static_cast<double>(done) / seconds;
    text += ", " + withThousands(static_cast<std::uint64_t>(std::llround(rate))) + " levels/s";
    if (done < total) {
        // 100 of 400 levels in 10 seconds is a rate of 10, which leaves 30 s.
        const double left = static_cast<double>(total - done) / rate;
        // Whole seconds: a tenth of a second left is not worth redrawing for.
        text += ", " + (left < 60 ? std::to_string(static_cast<long long>(std::ceil(left))) + " s"
                                  : durationText(left)) +
                " left";
    }
    return text;
}

ProgressLine::ProgressLine(std::FILE* out, std::uint64_t total)
    : out_(out), total_(total), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {
    draw(progressText(0, total_, 0));
}

void ProgressLine::update(std::uint64_t done) {
    const auto now = std::chrono::steady_clock::now();
    // The last update passes the limit, so the final count is shown.
    if (done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    draw(progressText(done, total_, std::chrono::duration<double>(now - start_).count()));
}

void ProgressLine::clear() {
    if (shown_ == 0) return;
    // Spaces rather than an erase sequence: every console understands them.
    std::fprintf(out_, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(out_);
    shown_ = 0;
}

void ProgressLine::draw(const std::string& text) {
    // After 40 characters a text of 35 needs 5 spaces, or the old tail would stay visible.
    const int pad = shown_ > text.size() ? static_cast<int>(shown_ - text.size()) : 0;
    std::fprintf(out_, "\r%s%*s", text.c_str(), pad, "");
    std::fflush(out_);
    shown_ = text.size();
}

}  // namespace karvell::cli
