/*
 * Checks the sharing out by counting the calls for each index and by recording which threads made
 * them.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace common {
namespace {

TEST(Parallel, EveryIndexOnceWhateverTheThreads) {
  for (std::size_t count : {0u, 1u, 7u, 100u}) {
    for (unsigned threads : {0u, 1u, 3u, 16u}) {
      // Atomic, so that an index handed out twice at once would still be counted as two.
      std::vector<std::atomic<int>> calls(count);
      forEachInParallel(count, threads, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(1, calls[i].load()) << count << " on " << threads << ", index " << i;
      }
    }
  }
}

TEST(Parallel, OneThreadIsTheCallersOwn) {
  const std::thread::id caller = std::this_thread::get_id();
  std::set<std::thread::id> seen;
  // The set needs no lock, as one thread makes all five inserts.
  forEachInParallel(5, 1, [&](std::size_t) { seen.insert(std::this_thread::get_id()); });
  EXPECT_EQ(std::set<std::thread::id>{caller}, seen);
}

}  // namespace
}  // namespace common
