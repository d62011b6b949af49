#pragma once

#include <cstddef>
#include <functional>

namespace karvell {

// Runs work(i) for every i in [0, count), on up to `threads` threads (0: one
// a core) of which this is one; where no thread can be started (the browser
// build) all of it runs here. The first exception any call throws is thrown
// here once every call has ended.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads = 0);

}  // namespace karvell
