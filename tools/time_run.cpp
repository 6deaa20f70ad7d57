// Times whole programs as a user starts them: each PROGRAM with standard input
// from INPUT and its output discarded, in ROUNDS rounds that take the programs
// in turn, so that a slow moment of the machine falls on all of them alike.
// Prints each program's median wall time and median CPU time (user and system,
// of the program and whatever it waited for) and their ratios to the first
// one's; with --goal, the last program's CPU ratio beside that goal.
//
//   time_run [--goal RATIO] ROUNDS INPUT PROGRAM...

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
  double wall = -1;  // microseconds
  double cpu = -1;
};

double micros(const timeval& time) { return time.tv_sec * 1e6 + time.tv_usec; }

// One run's wall and CPU times, or negative times when the program could not
// start or did not exit with status 0.
Times timeOnce(const char* program, const char* input) {
  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (in < 0 || out < 0) return {};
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
  rusage usage{};
  const bool ended = spawned == 0 && ::wait4(pid, &status, 0, &usage) == pid;
  const Clock::time_point end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in);
  ::close(out);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {std::chrono::duration<double, std::micro>(end - start).count(),
          micros(usage.ru_utime) + micros(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  double goal = 0;
  if (argc > 2 && std::strcmp(argv[1], "--goal") == 0) {
    goal = std::atof(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: time_run [--goal RATIO] ROUNDS INPUT PROGRAM...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* input = argv[2];
  const int programs = argc - 3;
  if (rounds < 1) {
    std::fprintf(stderr, "time_run: ROUNDS must be at least 1\n");
    return 2;
  }
  std::vector<std::vector<double>> walls(programs), cpus(programs);
  for (int round = 0; round < rounds; ++round) {
    for (int p = 0; p < programs; ++p) {
      const Times times = timeOnce(argv[3 + p], input);
      if (times.wall < 0) {
        std::fprintf(stderr, "time_run: %s failed on %s\n", argv[3 + p], input);
        return 1;
      }
      walls[p].push_back(times.wall);
      cpus[p].push_back(times.cpu);
    }
  }
  const double firstWall = median(walls[0]);
  const double firstCpu = std::max(median(cpus[0]), 1.0);
  for (int p = 0; p < programs; ++p) {
    const double wall = median(walls[p]);
    const double cpu = median(cpus[p]);
    std::printf("  %-28s wall %7.3f ms = %5.2f x, CPU %7.3f ms = %5.2f x the first (%d runs)",
                argv[3 + p], wall / 1000, wall / firstWall, cpu / 1000, cpu / firstCpu, rounds);
    if (goal > 0 && p == programs - 1) std::printf("; goal: CPU at most %.2f x", goal);
    std::printf("\n");
  }
  return 0;
}
