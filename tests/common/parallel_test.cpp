/*
 * Checks at several thread counts that parallelFor calls its body once per index, and that an
 * exception from one index reaches the caller without stopping the others.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace karvell {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceAndThrowsTheFirstFailureAfterAllEnded) {
    for (const unsigned threads : {0u, 1u, 3u}) {
        std::vector<std::atomic<int>> runs(1000);
        parallelFor(runs.size(), [&](std::size_t i) { ++runs[i]; }, threads);
        for (const std::atomic<int>& n : runs) ASSERT_EQ(n.load(), 1);

        std::atomic<int> done{0};
        EXPECT_THROW(parallelFor(
                         100,
                         [&](std::size_t i) {
                             // Counting comes before the throw, so index 7 is part of the 100
                             // expected below.
                             ++done;
                             if (i == 7) throw std::runtime_error("seven");
                         },
                         threads),
                     std::runtime_error);
        EXPECT_EQ(done.load(), 100);
    }
    // An empty range must return without calling the body, as any call fails the test.
    parallelFor(0, [](std::size_t) { FAIL(); });
}

}  // namespace
}  // namespace karvell
