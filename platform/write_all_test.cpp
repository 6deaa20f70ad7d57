/*
 * Runs writeAll on real descriptors: a non-blocking pipe drained by a second thread must deliver
 * every byte in order, while a bad descriptor and a full device must give back their error
 * numbers.
 */
#include "platform/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(WriteAll, AFullPipeThatDoesNotBlockIsWaitedForUntilAllIsWritten) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  ASSERT_EQ(0, ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK));
  // Many times what a pipe holds, so that the writer meets EAGAIN and partial writes.
  std::string bytes(4 << 20, '\0');
  // Values repeat every 251 bytes, so a lost or doubled 4096-byte chunk shifts the pattern by 80
  // and shows in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    // Read returns 0 only once the write end is closed, so that close must precede the join.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  const Written written = writeAll(fds[1], bytes);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(bytes.size(), written.bytes);
  EXPECT_TRUE(received == bytes);
}

TEST(WriteAll, AnErrorEndsTheWritingWithItsNumber) {
  const Written closed = writeAll(-1, "text");
  EXPECT_EQ(EBADF, closed.error);
  EXPECT_EQ(0u, closed.bytes);
  // Opening this device succeeds; each write to it fails with ENOSPC.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const Written onFull = writeAll(full, "text");
  ::close(full);
  EXPECT_EQ(ENOSPC, onFull.error);
  EXPECT_FALSE(onFull.ok());
}

}  // namespace
}  // namespace platform
