#include "platform/system_printer.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <utility>

#include "platform/write_all.h"

namespace platform {
namespace {

// Ends each job in the printer file, as a printer ends a page.
constexpr std::string_view kFormFeed = "\f";

// Runs a program directly (no shell) with input on its standard input and
// its standard output collected; its errors are discarded. Returns the exit
// status, or -1 when it could not be run or was killed.
int runCommand(const std::vector<std::string>& args, std::string_view input, std::string* output) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  // A command that ends without reading its input must not kill us with SIGPIPE.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool sent = writeAll(in[1], input).ok();
  ::close(in[1]);
  if (!sent) {
    timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> queueFromLpstat() {
  std::string output;
  if (runCommand({"lpstat", "-d"}, {}, &output) != 0) return std::nullopt;
  return defaultQueueIn(output);
}

class SystemPrinter : public Printer {
 public:
  SystemPrinter(std::optional<std::string> (*findQueue)(), std::vector<std::string> lpCommand)
      : findQueue_(findQueue), lpCommand_(std::move(lpCommand)) {}
  ~SystemPrinter() override {
    if (inJob_) endJob();
  }

  void beginJob(std::string_view heading) override {
    if (inJob_) endJob();
    printLine(heading);
  }

  bool printLine(std::string_view line) override {
    if (!inJob_) startJob();
    if (queue_) {
      job_.append(line);
      job_ += '\n';
      return true;
    }
    return appendToFile(line);
  }

  bool endJob() override {
    if (!inJob_) return true;
    inJob_ = false;
    bool delivered = true;
    if (queue_) {
      delivered = runCommand(lpCommand_, job_, nullptr) == 0;
      if (!delivered) delivered = fallBackToFile();
    }
    if (fd_ >= 0) {
      if (fileOk_) appendToFile(kFormFeed);
      if (::close(fd_) != 0) delivered = false;
      fd_ = -1;
    }
    job_.clear();
    return delivered && fileOk_;
  }

  const char* destination() const override { return destination_.c_str(); }

 private:
  void startJob() {
    inJob_ = true;
    fileOk_ = true;
    queue_ = findQueue_();
    destination_ = queue_ ? "PRINT QUEUE " + *queue_ : std::string(kPrinterFile);
  }

  bool appendToFile(std::string_view line) {
    if (!fileOk_) return false;
    if (fd_ < 0) fd_ = ::open(kPrinterFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    std::string whole(line);
    whole += "\r\n";
    // One write per line, so that a line is in the file whole or not at all
    // unless the disk fills in its middle.
    fileOk_ = fd_ >= 0 && writeAll(fd_, whole).ok();
    return fileOk_;
  }

  // The queue refused the job: its lines go to the file instead.
  bool fallBackToFile() {
    queue_.reset();
    destination_ = std::string(kPrinterFile) + " (QUEUE REFUSED THE JOB)";
    std::string_view rest = job_;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      if (!appendToFile(rest.substr(0, end))) return false;
      rest.remove_prefix(end + 1);
    }
    return true;
  }

  std::optional<std::string> (*findQueue_)();
  std::vector<std::string> lpCommand_;
  bool inJob_ = false;
  std::optional<std::string> queue_;
  std::string job_;
  std::string destination_ = kPrinterFile;
  int fd_ = -1;
  bool fileOk_ = true;
};

}  // namespace

std::optional<std::string> defaultQueueIn(std::string_view lpstatOutput) {
  constexpr std::string_view kPrefix = "system default destination: ";
  std::size_t at = lpstatOutput.find(kPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = lpstatOutput.substr(at + kPrefix.size());
  std::size_t end = rest.find_first_of(" \t\r\n");
  std::string_view name = rest.substr(0, end);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::unique_ptr<Printer> makeSystemPrinter() {
  return makeSystemPrinter(queueFromLpstat, {"lp", "-s", "-t", "Tollan graph data"});
}

std::unique_ptr<Printer> makeSystemPrinter(std::optional<std::string> (*findQueue)(),
                                           std::vector<std::string> lpCommand) {
  return std::make_unique<SystemPrinter>(findQueue, std::move(lpCommand));
}

}  // namespace platform
