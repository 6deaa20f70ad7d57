/*
 * Hands out indices from one atomic counter, so a thread that finishes early simply draws the next
 * one.
 */
#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace common {

void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  if (threads <= 1) {
    worker();
    return;
  }
  std::vector<std::jthread> pool;
  pool.reserve(threads);
  // The pool is destroyed before the counter, and each jthread joins then, so no worker outlives
  // what it refers to.
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
}

}  // namespace common
