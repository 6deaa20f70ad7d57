// `tollan --chart` and `tollan --run --charts` as a user starts them: the real
// binary in a directory of data, its pictures read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/png_writer.h"
#include "predictor/batch.h"
#include "predictor/chart_export.h"
#include "tests/e2e/small_disk.h"
#include "tests/support/child_process.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/under_ci.h"

namespace {

using testing_support::ChildExit;
using testing_support::ScratchDir;

ChildExit tollan(const std::vector<std::string>& arguments) {
  return testing_support::runChild(TOLLAN_BIN,
                                   {.arguments = arguments, .timeout = std::chrono::seconds(60)});
}

// The chart of the ticker's run for the answers, as this process draws it.
std::unique_ptr<platform::GraphicsScreen> expectedChart(const std::string& ticker,
                                                        const predictor::ChartAnswers& answers) {
  // The expected picture comes from the predictor library called in this process, not from a
  // stored image, so the tests compare the binary with the code they are linked with. A null
  // result means the run gave no chart or the answers made no request; callers assert on it before
  // they dereference it.
  const std::vector<predictor::BatchResult> results =
      predictor::runBatch({ticker}, 1, std::nullopt, true);
  if (results.size() != 1 || !results[0].chart) return nullptr;
  const std::optional<predictor::ChartRequest> request =
      predictor::chartRequestFor(*results[0].chart, answers).request;
  if (!request) return nullptr;
  return predictor::chartPicture(*results[0].chart, *request);
}

// How many pixels of the picture are not those of the chart scaled by `scale`.
int wrongPixels(const platform::IndexedPicture& picture, const platform::GraphicsScreen& chart,
                int scale) {
  // The size is checked before any pixel is read, since a larger picture would make x / scale and
  // y / scale run past the chart. The -1 cannot be mistaken for a count, so a caller expecting 0
  // fails on a wrong size too.
  if (picture.width != platform::kGraphicsWidth * scale ||
      picture.height != platform::kGraphicsHeight * scale) {
    return -1;
  }
  int wrong = 0;
  // Integer division maps each scale x scale block back to one chart pixel: at scale 3, picture
  // columns 0 to 2 read chart column 0 and columns 3 to 5 read column 1.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      wrong += picture.pixels[static_cast<std::size_t>(y) * picture.width + x] !=
                       chart.pixel(x / scale, y / scale)
                   ? 1
                   : 0;
  return wrong;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no specified order, so the names are sorted to be
  // comparable with literal lists. Subdirectories are listed by name too, but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ChartFile, OneTickersChartAtEachScale) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  // Empty answers stand for a command line without chart options, and the first case, which gives
  // no --scale, expects a scale of 2. The file name has to be in the last argument, because the
  // loop takes it from there.
  struct Case {
    std::vector<std::string> arguments;
    predictor::ChartAnswers answers;
    int scale;
  } cases[] = {
      {{"--chart", "fmc", "-o", "fmc.png"}, {}, 2},
      {{"--chart", "FMC", "--records", "100", "--last", "300", "--no-oscillator", "--scale", "1",
        "--output=one.png"},
       {100, 300, false},
       1},
      {{"--chart=CC", "--scale=3", "-o", "cc.png"}, {}, 3},
  };
  for (const Case& c : cases) {
    // Handles both spellings of the option. In "--output=one.png" the '=' is at index 8, so the
    // name starts at 9; in "fmc.png" there is none, and npos + 1 wraps to 0, which keeps the whole
    // string.
    const std::string file = c.arguments.back().substr(c.arguments.back().find_first_of("=") + 1);
    SCOPED_TRACE(file);
    ChildExit run = tollan(c.arguments);
    EXPECT_EQ(0, run.status()) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ("", run.out);
    // The first case passes "fmc" in lower case and still expects FMC.DAT. A case for a third
    // ticker would need this line changed, as everything but "--chart=CC" counts as FMC.
    const std::string ticker = c.arguments[0] == "--chart=CC" ? "CC" : "FMC";
    // Checked before expectedChart runs the same ticker in this process. The cases share one
    // directory, so the second FMC case finds the file already there from the first.
    EXPECT_TRUE(dir.exists(ticker + ".DAT"));
    const std::unique_ptr<platform::GraphicsScreen> chart = expectedChart(ticker, c.answers);
    ASSERT_TRUE(chart);
    const std::optional<platform::IndexedPicture> picture =
        platform::readPngPicture((dir.path() / file).string());
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(0, wrongPixels(*picture, *chart, c.scale));
  }
}

// Read by a decoder of its own (ImageMagick's), not by the program's: each
// pixel of the picture is the RGB of its screen pixel's PC colour, at K = 1 and 2.
TEST(ChartFile, AnotherDecoderSeesTheScreensColours) {
  constexpr const char* kConvert = "/usr/bin/convert";
  if (::access(kConvert, X_OK) != 0) SKIP_WITHOUT_INSTALLED_TOOL("ImageMagick is not installed");
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  const std::unique_ptr<platform::GraphicsScreen> chart = expectedChart("FMC", {});
  ASSERT_TRUE(chart);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const std::string file = "fmc" + std::to_string(scale) + ".png";
    ChildExit run = tollan({"--chart", "FMC", "--scale", std::to_string(scale), "-o", file});
    ASSERT_EQ(0, run.status()) << run.err;
    // With "ppm:-" the decoded picture arrives on standard output, and "-depth 8" asks for one
    // byte per colour sample, which the offsets below depend on.
    const ChildExit ppm = testing_support::runChild(
        kConvert,
        {.arguments = {file, "-depth", "8", "ppm:-"}, .timeout = std::chrono::seconds(60)});
    ASSERT_EQ(0, ppm.status()) << ppm.err;
    std::istringstream in(ppm.out);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // Exactly one whitespace byte separates the PPM header from the binary pixels, and >> leaves
    // it unread. Skipping whitespace in general could swallow first pixels whose bytes happen to
    // equal a blank or a newline.
    in.get();
    ASSERT_EQ("P6", magic);
    ASSERT_EQ(255, depth);
    ASSERT_EQ(platform::kGraphicsWidth * scale, width);
    ASSERT_EQ(platform::kGraphicsHeight * scale, height);
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    // Three bytes per pixel must fill the rest of the output exactly; this keeps the raw pointer
    // reads below within the buffer.
    ASSERT_EQ(start + 3u * width * height, ppm.out.size());
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(ppm.out.data()) + start +
                        3u * (static_cast<std::size_t>(y) * width + x);
        // Packs the bytes as 0xRRGGBB, the form of the palette entries: AA 55 00 becomes 0xAA5500.
        const std::uint32_t rgb = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        wrong += rgb != platform::kPcPalette[chart->pixel(x / scale, y / scale)] ? 1 : 0;
      }
    EXPECT_EQ(0, wrong);
  }
}

TEST(ChartFile, ChartsOfABatchAndTheTickersWithout) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  // The folder is made beforehand because the program refuses one that does not exist, as the
  // "missing" case of the error test shows.
  std::filesystem::create_directory(dir.path() / "charts");
  ChildExit run = tollan({"--run", "--charts", "charts", "--scale", "1", "CC", "nope", "HD"});
  // One failing ticker makes the status 1, but the other two still get their result and picture.
  // The message names NOPE although the argument was "nope".
  EXPECT_EQ(1, run.status());
  EXPECT_EQ("tollan: NOPE: File not found when opening NOPE.ARM\n", run.err);
  // The leading newline ties the match to the start of a line, so CC inside other text does not
  // count.
  EXPECT_NE(std::string::npos, run.out.find("\nCC ")) << run.out;
  EXPECT_EQ((std::vector<std::string>{"CC.png", "HD.png"}), namesIn(dir.path() / "charts"));
  for (const char* ticker : {"CC", "HD"}) {
    const std::unique_ptr<platform::GraphicsScreen> chart = expectedChart(ticker, {});
    ASSERT_TRUE(chart);
    const std::optional<platform::IndexedPicture> picture =
        platform::readPngPicture((dir.path() / "charts" / (std::string(ticker) + ".png")).string());
    ASSERT_TRUE(picture) << ticker;
    EXPECT_EQ(0, wrongPixels(*picture, *chart, 1)) << ticker;
  }

  // Every stock file of the directory, by default.
  ChildExit all = tollan({"--run", "--charts=charts"});
  EXPECT_EQ(0, all.status()) << all.err;
  // CC.png and HD.png are left from the run above, so this list proves seven new pictures.
  EXPECT_EQ((std::vector<std::string>{"CC.png", "CNF.png", "DGN.png", "FMC.png", "GHV.png",
                                      "HD.png", "LIT.png", "SFA.png", "SHN.png"}),
            namesIn(dir.path() / "charts"));
}

TEST(ChartFile, ErrorsAreNamedAndLeaveNoPicture) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  // Status 2 goes with mistakes in the command line itself, whose messages end in "(try --help)";
  // status 1 goes with requests that fail against the data or the file system. So --records 440 is
  // within the option's 1 to 560 and gets status 1 for exceeding FMC's 439, while -5 gets status
  // 2.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  } cases[] = {
      {{"--chart", "FMC", "--records", "440", "-o", "x.png"},
       1,
       "tollan: FMC: only 439 records can be plotted\n"},
      {{"--chart", "FMC", "--last", "453", "-o", "x.png"},
       1,
       "tollan: FMC: record numbers run from 1 to 452\n"},
      {{"--chart", "NOPE", "-o", "x.png"},
       1,
       "tollan: NOPE: File not found when opening NOPE.ARM\n"},
      {{"--chart", "FMC", "-o", "missing/x.png"},
       1,
       "tollan: missing/x.png: No such file or directory\n"},
      {{"--run", "--charts", "missing"}, 1, "tollan: missing: not a directory\n"},
      {{"--chart", "FMC"}, 2, "tollan: --chart needs -o FILE.png (try --help)\n"},
      {{"--chart", "FMC", "--scale", "0", "-o", "x.png"},
       2,
       "tollan: --scale takes a whole number from 1 to 8, not '0' (try --help)\n"},
      {{"--chart", "FMC", "--records", "-5", "-o", "x.png"},
       2,
       "tollan: --records takes a whole number from 1 to 560, not '-5' (try --help)\n"},
      {{"--chart", "FMC", "-o", "x.png", "HD"}, 2, "tollan: unknown argument 'HD' (try --help)\n"},
      {{"--run", "--chart", "FMC", "-o", "x.png"},
       2,
       "tollan: --chart does not go with --run (try --help)\n"},
      {{"--run", "-o", "x.png"}, 2, "tollan: --output goes with --chart (try --help)\n"},
      {{"--run", "--scale", "2"},
       2,
       "tollan: --scale goes with --chart or --charts (try --help)\n"},
      {{"--charts", "charts"}, 2, "tollan: --charts goes with --run (try --help)\n"},
      {{"--no-oscillator"}, 2, "tollan: --no-oscillator goes with --chart (try --help)\n"},
  };
  for (const Case& c : cases) {
    ChildExit run = tollan(c.arguments);
    EXPECT_EQ(c.status, run.status()) << c.error;
    EXPECT_EQ(c.error, run.err);
    EXPECT_EQ("", run.out);
  }
  // One sweep after the loop covers all the cases, since they share the directory: a leftover
  // x.png or a partly written file under another ending would fail here.
  for (const std::string& name : namesIn(dir.path())) {
    EXPECT_TRUE(name.ends_with(".ARM") || name.ends_with(".DAT")) << name;
  }
}

// A picture that fills the disk (here a file size limit below its size) is
// named with the reason and the status is 1; the picture that was there
// before stays as it was, and no part of the new one is left.
TEST(ChartFile, AFullDiskLeavesTheOlderPictureAndNoPart) {
  ScratchDir dir;
  testing_support::copySampleData(dir.path());
  std::filesystem::create_directory(dir.path() / "charts");
  dir.write("old.png", "an older picture");
  dir.write("charts/CC.png", "an older picture");
  // A result file is about 22 kB and a chart at eight times its size about 100 kB.
  constexpr int kKilobytes = 40;
  // The limit lies between the two sizes, so the result file can still be written and the picture
  // is what fails. Scale 8 is needed for that; a smaller picture might fit under 40 kB.
  ChildExit one =
      e2e::tollanOnASmallDisk(kKilobytes, {"--chart", "FMC", "--scale", "8", "-o", "old.png"});
  EXPECT_EQ(1, one.status());
  EXPECT_EQ("tollan: old.png: File too large\n", one.err);
  EXPECT_EQ("an older picture", dir.read("old.png"));
  ChildExit batch = e2e::tollanOnASmallDisk(
      kKilobytes, {"--run", "--charts", "charts", "--scale", "8", "CC", "HD"});
  EXPECT_EQ(1, batch.status());
  // The tickers run side by side: their lines come in either order.
  std::vector<std::string> errors;
  // Splits the text into lines without a trailing empty one: "a\nb\n" gives "a" and "b", then `at`
  // equals the size and the loop ends. A last line without a newline is kept whole, as substr cuts
  // the length at the end of the text.
  for (std::size_t at = 0; at < batch.err.size();) {
    const std::size_t end = batch.err.find('\n', at);
    errors.push_back(batch.err.substr(at, end - at));
    at = end == std::string::npos ? batch.err.size() : end + 1;
  }
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ((std::vector<std::string>{"tollan: charts/CC.png: File too large",
                                      "tollan: charts/HD.png: File too large"}),
            errors);
  EXPECT_EQ("an older picture", dir.read("charts/CC.png"));
  // HD had no older picture, so its failed chart must leave no file at all, under its own name or
  // a temporary one.
  EXPECT_EQ((std::vector<std::string>{"CC.png"}), namesIn(dir.path() / "charts"));
  for (const std::string& name : namesIn(dir.path())) {
    EXPECT_TRUE(name.ends_with(".ARM") || name.ends_with(".DAT") || name == "old.png" ||
                name == "charts")
        << name;
  }
}

TEST(ChartFile, HelpNamesTheChartOptions) {
  ChildExit run = tollan({"--help"});
  EXPECT_EQ(0, run.status());
  for (const char* option : {"--chart TICKER", "--charts DIR", "--records N", "--last R",
                             "--no-oscillator", "--scale K", "-o FILE.png"}) {
    // Looks for each option together with its argument's placeholder, so renaming either in the
    // help text means changing this list.
    EXPECT_NE(std::string::npos, run.out.find(option)) << option;
  }
}

}  // namespace
