// Times whole programs as a user starts them: each PROGRAM with standard input
// from INPUT and its output discarded, in ROUNDS rounds that take the programs
// in turn, so that a slow moment of the machine falls on all of them alike.
// Prints each program's median wall time and its ratio to the first one's.
//
//   time_run ROUNDS INPUT PROGRAM...

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One run's wall time in microseconds, or a negative value when the program
// could not start or did not exit with status 0.
double timeOnce(const char* program, const char* input) {
  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  int status = 0;
  const bool ended = spawned == 0 && ::waitpid(pid, &status, 0) == pid;
  const Clock::time_point end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  ::close(out);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: time_run ROUNDS INPUT PROGRAM...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* input = argv[2];
  const int programs = argc - 3;
  if (rounds < 1) {
    std::fprintf(stderr, "time_run: ROUNDS must be at least 1\n");
    return 2;
  }
  std::vector<std::vector<double>> times(programs);
  for (int round = 0; round < rounds; ++round) {
    for (int p = 0; p < programs; ++p) {
      const double micros = timeOnce(argv[3 + p], input);
      if (micros < 0) {
        std::fprintf(stderr, "time_run: %s failed on %s\n", argv[3 + p], input);
        return 1;
      }
      times[p].push_back(micros);
    }
  }
  const double first = median(times[0]);
  for (int p = 0; p < programs; ++p) {
    const double m = median(times[p]);
    std::printf("%-40s median %8.3f ms  = %5.2f x %s  (%d runs)\n", argv[3 + p], m / 1000,
                m / first, argv[3], rounds);
  }
  return 0;
}
