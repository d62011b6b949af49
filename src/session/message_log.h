#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace karvell {

// Every sentence this run's windows said, in full, with the list behind it
// and when: a status line shows one sentence, often cut short; the log keeps
// them all for the user to read back. The oldest go past a bound.
class MessageLog {
public:
    struct Entry {
        std::chrono::system_clock::time_point at;
        std::string where;  // the window that said it: "Main window", "Map editor"
        std::string text;
        std::vector<std::string> details;
        bool failed = false;
    };
    static constexpr std::size_t kKept = 1000;

    void add(Entry entry) {
        if (entry.text.empty()) return;
        entries_.push_back(std::move(entry));
        if (entries_.size() > kKept) entries_.pop_front();
    }
    // Oldest first.
    const std::deque<Entry>& entries() const { return entries_; }

private:
    std::deque<Entry> entries_;
};

}  // namespace karvell
