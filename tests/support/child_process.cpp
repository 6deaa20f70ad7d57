/*
 * Runs a child program for the tests and gathers what it prints in memory files rather than pipes,
 * so a child with a lot to say never blocks waiting for a reader. The constructor prepares the
 * descriptors and spawns; the output can then be read at any moment, even while the child runs.
 * hasEnded and wait both reap the child and share rawStatus_ and reaped_, because its status can
 * be collected just once and its process id must not be signalled after that.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "tests/support/wait_for.h"

extern char** environ;

namespace testing_support {

namespace {

std::string readAll(int fd) {
  std::string text;
  if (fd < 0) return text;
  char block[65536];
  for (off_t at = 0;;) {
    // pread leaves the file offset alone. The child writes through the same open file, so a moved
    // offset would misplace its next output.
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// The bytes go into the pipe before the child starts, so that a child which
// ends without reading them cannot make the write fail; false when they do
// not fit into the largest pipe the system allows.
bool fillPipe(int fd, const std::string& bytes) {
  if (bytes.size() > static_cast<std::size_t>(::fcntl(fd, F_GETPIPE_SZ)))
    ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes.size()));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Nobody reads yet, so a blocking write larger than the pipe would hang here; without blocking
  // it comes back short or fails.
  const bool complete =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return complete;
}

}  // namespace

int ChildExit::status() const {
  if (!started || timedOut) return -1;
  if (exitCode) return *exitCode;
  // The shell's convention: a child ended by SIGTERM (15) gives 143.
  if (signal) return 128 + *signal;
  return -1;
}

ChildProcess::ChildProcess(const std::string& program, const ChildOptions& options)
    : timeout_(options.timeout) {
  out_ = ::memfd_create("child-out", MFD_CLOEXEC);
  err_ = options.errorsToOutput ? -1 : ::memfd_create("child-err", MFD_CLOEXEC);
  if (out_ < 0 || (!options.errorsToOutput && err_ < 0)) return;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  bool ready = true;
  if (options.input || options.interactive) {
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never see the end of it.
    ready = ::pipe2(pipeEnds, O_CLOEXEC) == 0 &&
            (!options.input || fillPipe(pipeEnds[1], *options.input));
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  } else if (!options.inputFile.empty()) {
    posix_spawn_file_actions_addopen(
        &actions, 0, std::filesystem::absolute(options.inputFile).c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_, 1);
  // When errors join the output, both descriptors share one file offset, so the streams stay in
  // the order written and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, options.errorsToOutput ? out_ : err_, 2);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());

  std::vector<std::string> words = {program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, which must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The child takes the signals that end a program as one started from an interactive shell
  // does, whatever this test binary was started ignoring (a background job ignores SIGINT).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (!ready ||
      ::posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  // With the parent's read end closed, a write after the child has gone fails instead of filling
  // the pipe.
  if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
  input_ = pipeEnds[1];
  if (!options.interactive) closeInput();
}

ChildProcess::~ChildProcess() {
  closeInput();
  if (started() && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ChildProcess::send(std::string_view bytes) {
  // Ignored once for the whole process, so that writing to a child that has ended returns an error
  // rather than killing the tests.
  static const bool pipeErrorsReturn = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)pipeErrorsReturn;
  while (input_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::signal(int number) {
  // Once reaped, the process id may already belong to someone else.
  if (started() && !reaped_) ::kill(pid_, number);
}

bool ChildProcess::hasEnded() {
  // WNOHANG gives 0 while the child still runs. A child that never started counts as ended, so
  // polling loops stop.
  if (started() && !reaped_ && ::waitpid(pid_, &rawStatus_, WNOHANG) == pid_) reaped_ = true;
  return !started() || reaped_;
}

std::string ChildProcess::outputSoFar() const { return readAll(out_); }
std::string ChildProcess::errorsSoFar() const { return readAll(err_); }

ChildExit ChildProcess::wait() { return wait(timeout_); }

ChildExit ChildProcess::wait(std::chrono::milliseconds timeout) {
  ChildExit result;
  result.started = started();
  if (!started()) return result;
  if (!reaped_) {
    const bool ended = waitFor([&] { return ::waitpid(pid_, &rawStatus_, WNOHANG) == pid_; },
                               timeout, std::chrono::milliseconds(1));
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &rawStatus_, 0);
      // Kept in the object, so a later wait reports the timeout again.
      timedOut_ = true;
    }
    reaped_ = true;
  }
  // Input stays open during the wait: an interactive child that reads to the end of its input
  // needs closeInput beforehand, or it runs into the timeout.
  closeInput();
  result.timedOut = timedOut_;
  if (!timedOut_ && WIFEXITED(rawStatus_)) result.exitCode = WEXITSTATUS(rawStatus_);
  if (!timedOut_ && WIFSIGNALED(rawStatus_)) result.signal = WTERMSIG(rawStatus_);
  result.out = outputSoFar();
  result.err = errorsSoFar();
  return result;
}

ChildExit runChild(const std::string& program, const ChildOptions& options) {
  ChildProcess child(program, options);
  return child.wait();
}

}  // namespace testing_support
