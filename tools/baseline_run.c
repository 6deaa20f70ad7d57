/* The least any program must do for a run through a pipe, the baseline of
 * tools/bench_run.sh: read the keys on standard input, the market file
 * SPIN.ARM and the first 560 records of the stock file the keys name, and write
 * a result file of 542 lines, about 35 kB (TICKER.BASE). No parsing, no model.
 *
 *   baseline_run < KEYS
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kRecords = 560, kResultLines = 542, kLineBytes = 64 };

static char keys[4096];
static char market[1 << 16];
static char stock[1 << 16];
static char result[kResultLines * kLineBytes];

/* Reads `path` into `buffer` until `records` CR LF lines or its end; the bytes read. */
static size_t readRecords(const char* path, char* buffer, size_t size, int records) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t used = 0;
  int lines = 0;
  while (used < size && lines < records) {
    const ssize_t got = read(fd, buffer + used, size - used);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) lines += buffer[used + (size_t)i] == '\n';
    used += (size_t)got;
  }
  close(fd);
  return used;
}

int main(void) {
  ssize_t got = read(STDIN_FILENO, keys, sizeof keys - 1);
  if (got <= 0) return 1;
  keys[got] = '\0';
  /* The ticker is the second line of the keys. */
  char* ticker = strchr(keys, '\n');
  if (ticker == NULL) return 1;
  ++ticker;
  ticker[strcspn(ticker, "\r\n")] = '\0';
  if (ticker[0] == '\0' || strchr(ticker, '/') != NULL) return 1;
  char path[64];
  if (snprintf(path, sizeof path, "%s.ARM", ticker) >= (int)sizeof path) return 1;
  if (readRecords("SPIN.ARM", market, sizeof market, kRecords) == 0) return 1;
  const size_t stockBytes = readRecords(path, stock, sizeof stock, kRecords);
  if (stockBytes == 0) return 1;
  /* Each result line is a stock line's first bytes, so that it depends on what was read. */
  for (int line = 0; line < kResultLines; ++line) {
    char* out = result + (size_t)line * kLineBytes;
    memcpy(out, stock + ((size_t)line * kLineBytes) % (stockBytes - kLineBytes), kLineBytes - 2);
    out[kLineBytes - 2] = '\r';
    out[kLineBytes - 1] = '\n';
  }
  if (snprintf(path, sizeof path, "%s.BASE", ticker) >= (int)sizeof path) return 1;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  size_t written = 0;
  while (written < sizeof result) {
    const ssize_t n = write(fd, result + written, sizeof result - written);
    if (n <= 0) return 1;
    written += (size_t)n;
  }
  return close(fd) == 0 ? 0 : 1;
}
