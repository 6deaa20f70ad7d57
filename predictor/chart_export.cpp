/*
 * Makes a chart picture without a user: given answers are checked against the run's limits, the
 * resulting request is drawn on the process's machine behind a driver that has no input, and the
 * copied screen is then encoded and put in place under its final name. Failures come back as text,
 * not as exceptions of this code's own: a refusal for answers out of range, or a message that
 * starts with the path for a file.
 */
#include "predictor/chart_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/console.h"
#include "platform/machine.h"
#include "platform/png_writer.h"
#include "platform/write_all.h"
#include "predictor/chart_drawing.h"

namespace predictor {
namespace {

// The first records of a run hold no full set of chart values; as in the dialogue.
constexpr int kUnplottedDays = 13;

// A machine that shows nothing and is never asked for a key.
class OffscreenDriver final : public platform::Driver {
 public:
  platform::WaitResult waitForInput(platform::Machine&) override {
    return platform::WaitResult::EndOfInput;
  }
  bool redirected() const override { return true; }
};

}  // namespace

ChartRequestOrRefusal chartRequestFor(const ChartData& chart, const ChartAnswers& answers) {
  // With 100 records this gives 87. A run of fewer than 13 records makes it negative, and an unset
  // count then passes that negative number on, which draws no segments.
  const int plottable = chart.recordCount - kUnplottedDays;
  const int lastRecord = chart.recordCount >= 1 ? chart.recordCount : kMaxDays;
  const int records = answers.records.value_or(plottable);
  // The count is tested first, so when both answers are out of range the refusal speaks of the
  // count alone.
  if (records > plottable) {
    return {std::nullopt, "only " + std::to_string(plottable) + " records can be plotted"};
  }
  const int last = answers.lastRecord.value_or(lastRecord);
  if (last < 1 || last > lastRecord) {
    return {std::nullopt, "record numbers run from 1 to " + std::to_string(lastRecord)};
  }
  return {ChartRequest{static_cast<std::int16_t>(records), static_cast<std::int16_t>(last),
                       answers.oscillator},
          {}};
}

std::unique_ptr<platform::GraphicsScreen> chartPicture(const ChartData& chart,
                                                       const ChartRequest& request) {
  // Static, so that the driver outlives this call along with the machine it was given to.
  static OffscreenDriver offscreen;
  platform::resetMachine(offscreen, nullptr);
  common::setGraphicsMode(true);
  drawChart(chart, request, priceScaleOf(chart, request));
  // The screen is copied before the return to text mode, so the picture depends neither on that
  // switch nor on later drawing.
  auto picture = std::make_unique<platform::GraphicsScreen>(platform::machine().graphics);
  common::setGraphicsMode(false);
  return picture;
}

std::string writeChartPng(const platform::GraphicsScreen& picture, int scale,
                          const std::string& path) {
  const platform::IndexedPicture scaled = platform::scaledScreen(picture, scale);
  const std::string bytes = platform::encodePng(scaled.pixels.data(), scaled.width, scaled.height);
  if (bytes.empty()) {
    const std::string why = platform::pngUnavailable();
    return path + ": " + (why.empty() ? "the picture could not be encoded" : "no PNG: " + why);
  }
  const std::filesystem::path target(path);
  // A bare file name has no parent, so "one.png" gets a temporary name like "./.one.png.XXXXXX".
  // Staying in the target's directory keeps the rename within one file system.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp replaces the X's in place, so it needs a writable buffer with a terminating zero.
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return path + ": " + std::strerror(errno);
  const std::string temporaryName(temporary.data());
  // The picture is as readable as any file the user makes; mkstemp gives only its owner access.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const platform::Written written = platform::writeAll(fd, bytes);
  // The first error is the one reported. A failed close counts too, since a delayed write error
  // may first show there, and the rename is reached only without an error.
  int error = written.ok() ? 0 : written.error;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporaryName.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return {};
  ::unlink(temporaryName.c_str());
  return path + ": " + std::strerror(error);
}

}  // namespace predictor
