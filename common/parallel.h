#pragma once

#include <cstddef>
#include <functional>

namespace common {

// Calls work(i) for every i below count, shared out over `threads` threads
// (0: one per core, never more than there is work); on the calling thread
// alone when there is only one. Returns when every call has returned. The
// calls must not share anything they write.
void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work);

}  // namespace common
