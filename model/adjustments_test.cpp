/*
 * Checks applyAdjustments against a table of tickers and dates, each with the dividends and split
 * message it should yield, and then pins two finer points: the precision of the amounts and the
 * absence of state between calls. Every test fills its own windows, calls the function and
 * compares entry 0 with a sum built from the same single-precision constants. The comparisons are
 * exact, so the expected sums must use the same widening and the same order of additions as the
 * function.
 */
#include "model/adjustments.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace model {
namespace {

struct AdjustmentCase {
  std::string_view ticker;
  double date;
  std::initializer_list<float> amounts;  // the dividends that apply, in table order
  std::string_view message;
};

// The split texts are spelled out again here, because the table under test is private to its own
// source file; a changed wording there has to be changed here too.
constexpr std::string_view kCcSplit = "1 for 1 stock split on 930319 for CC.";
constexpr std::string_view kHdSplit = "3 for 1 stock split on 930414 for HD.";
constexpr std::string_view kPriSplit = "1 for 1 stock split on 930330 for PRI.";
constexpr std::string_view kSfaSplit = "2 for 1 stock split on 921223 for SFA.";
constexpr std::string_view kWmtSplit = "1 for 1 stock split on 930226 for WMT.";

// Many dates come in pairs around a row: the day before must not count a dividend and the day
// itself must. Splits also get a day after, such as HD on 930415, where the message must be gone
// again. The last cases look up tickers without an entry, including a prefix (C), a longer name
// (CCBX) and lower case (cc), and expect no change. The arrays behind the amounts live as long as
// kCases, since the braces initialise its members directly.
const AdjustmentCase kCases[] = {
    {"CC", 920920, {}, ""},
    {"CC", 920921, {0.03f}, ""},
    {"CC", 921222, {0.03f}, ""},
    {"CC", 921223, {0.03f, 0.03f}, ""},
    {"CC", 930318, {0.03f, 0.03f}, ""},
    {"CC", 930319, {0.03f, 0.03f}, kCcSplit},
    {"CC", 930320, {0.03f, 0.03f}, ""},
    {"CC", 930324, {0.03f, 0.03f}, ""},
    {"CC", 930325, {0.03f, 0.03f, 0.02f}, ""},
    {"CC", 930622, {0.03f, 0.03f, 0.02f}, ""},
    {"CC", 930623, {0.03f, 0.03f, 0.02f, 0.02f}, ""},
    {"CC", 940916, {0.03f, 0.03f, 0.02f, 0.02f}, ""},
    {"CCB", 920920, {}, ""},
    {"CCB", 920921, {0.05f}, ""},
    {"CCB", 921223, {0.05f}, ""},
    {"CCB", 921224, {0.05f, 0.05f}, ""},
    {"CCB", 930319, {0.05f, 0.05f}, ""},
    {"CCB", 930322, {0.05f, 0.05f, 0.05f}, ""},
    {"CCB", 930623, {0.05f, 0.05f, 0.05f}, ""},
    {"CCB", 930624, {0.05f, 0.05f, 0.05f, 0.05f}, ""},
    {"DIS", 921004, {}, ""},
    {"DIS", 921005, {0.0525f}, ""},
    {"DIS", 930104, {0.0525f}, ""},
    {"DIS", 930105, {0.0525f, 0.0525f}, ""},
    {"DIS", 930405, {0.0525f, 0.0525f, 0.0625f}, ""},
    {"DIS", 930701, {0.0525f, 0.0525f, 0.0625f}, ""},
    {"DIS", 930702, {0.0525f, 0.0525f, 0.0625f, 0.0625f}, ""},
    {"HD", 921129, {}, ""},
    {"HD", 921130, {0.03f}, ""},
    {"HD", 930303, {0.03f}, ""},
    {"HD", 930304, {0.03f, 0.03f}, ""},
    {"HD", 930413, {0.03f, 0.03f}, ""},
    {"HD", 930414, {0.03f, 0.03f}, kHdSplit},
    {"HD", 930415, {0.03f, 0.03f}, ""},
    {"HD", 930610, {0.03f, 0.03f, 0.03f}, ""},
    {"HD", 930609, {0.03f, 0.03f}, ""},
    {"INTC", 921025, {}, ""},
    {"INTC", 921026, {0.10f}, ""},
    {"INTC", 930126, {0.10f, 0.10f}, ""},
    {"INTC", 930425, {0.10f, 0.10f}, ""},
    {"INTC", 930426, {0.10f, 0.10f, 0.10f}, ""},
    {"INTC", 940916, {0.10f, 0.10f, 0.10f}, ""},
    {"MAT", 920908, {}, ""},
    {"MAT", 920909, {0.05f}, ""},
    {"MAT", 921207, {0.05f, 0.05f}, ""},
    {"MAT", 930308, {0.05f, 0.05f, 0.05f}, ""},
    {"MAT", 930606, {0.05f, 0.05f, 0.05f}, ""},
    {"MAT", 930607, {0.05f, 0.05f, 0.05f, 0.06f}, ""},
    {"NUE", 920923, {}, ""},
    {"NUE", 920924, {0.07f}, ""},
    {"NUE", 921224, {0.07f, 0.07f}, ""},
    {"NUE", 930324, {0.07f, 0.07f}, ""},
    {"NUE", 930325, {0.07f, 0.07f, 0.08f}, ""},
    {"NUE", 930624, {0.07f, 0.07f, 0.08f, 0.08f}, ""},
    {"PRI", 930329, {}, ""},
    {"PRI", 930330, {}, kPriSplit},
    {"PRI", 940916, {}, ""},
    {"SFA", 921124, {}, ""},
    {"SFA", 921223, {0.045f}, kSfaSplit},
    {"SFA", 921125, {0.045f}, ""},
    {"SFA", 930222, {0.045f, 0.03f}, ""},
    {"SFA", 930525, {0.045f, 0.03f}, ""},
    {"SFA", 930526, {0.045f, 0.03f, 0.03f}, ""},
    {"TYC", 920929, {}, ""},
    {"TYC", 920930, {0.09f}, ""},
    {"TYC", 921229, {0.09f, 0.10f}, ""},
    {"TYC", 930330, {0.09f, 0.10f}, ""},
    {"TYC", 930331, {0.09f, 0.10f, 0.10f}, ""},
    {"TYC", 930701, {0.09f, 0.10f, 0.10f, 0.10f}, ""},
    {"WMT", 921203, {}, ""},
    {"WMT", 921204, {0.0525f}, ""},
    {"WMT", 930226, {0.0525f}, kWmtSplit},
    {"WMT", 930316, {0.0525f}, ""},
    {"WMT", 930317, {0.0525f, 0.0325f}, ""},
    {"WMT", 930608, {0.0525f, 0.0325f, 0.0325f}, ""},
    {"CC", 930330, {0.03f, 0.03f, 0.02f}, ""},
    {"HD", 930319, {0.03f, 0.03f}, ""},
    {"FMC", 930319, {}, ""},
    {"FMC", 940916, {}, ""},
    {"C", 940916, {}, ""},
    {"CCBX", 940916, {}, ""},
    {"cc", 940916, {}, ""},
    {"", 940916, {}, ""},
};

TEST(Adjustments, AddsTheDividendsReachedAndNamesTheSplitOfTheDay) {
  for (const AdjustmentCase& c : kCases) {
    Window priceWin{};
    Window closeWin{};
    for (int k = 0; k < kWindowLength; ++k) {
      // Every entry differs from its neighbours and the two windows differ from each other, so a
      // write to the wrong place shows up. These values are exact in binary, which makes the later
      // equality checks on untouched entries sound.
      priceWin[k] = 24.375 - k;
      closeWin[k] = 24.5 - k;
    }
    double expectedPrice = priceWin[0];
    double expectedClose = closeWin[0];
    // Added one at a time, as the function does: summing the amounts first could round differently
    // and break the exact comparison.
    for (float amount : c.amounts) {
      expectedPrice += static_cast<double>(amount);
      expectedClose += static_cast<double>(amount);
    }
    EXPECT_EQ(c.message, applyAdjustments(c.ticker, c.date, priceWin, closeWin))
        << c.ticker << " " << c.date;
    EXPECT_EQ(expectedPrice, priceWin[0]) << c.ticker << " " << c.date;
    EXPECT_EQ(expectedClose, closeWin[0]) << c.ticker << " " << c.date;
    // Older entries must come through unchanged, as only the latest day is corrected.
    for (int k = 1; k < kWindowLength; ++k) {
      EXPECT_EQ(24.375 - k, priceWin[k]);
      EXPECT_EQ(24.5 - k, closeWin[k]);
    }
  }
}

TEST(Adjustments, AmountsAreSingleConstantsAddedInDouble) {
  Window priceWin{};
  Window closeWin{};
  applyAdjustments("CC", 920921, priceWin, closeWin);
  // Starting from zero leaves the widened 0.03f itself in the window; a table of double constants
  // would give 0.03 here.
  EXPECT_EQ(0.029999999329447746, priceWin[0]);
  EXPECT_EQ(0.029999999329447746, closeWin[0]);
  priceWin[0] = 24.0;
  // This date lies past every CC row, so all four dividends apply. Their widened sum is about
  // 0.0999999978, just short of 0.1, hence not 24.1.
  applyAdjustments("CC", 940916, priceWin, closeWin);
  EXPECT_NE(24.1, priceWin[0]);
  EXPECT_EQ(24.0 + 0.029999999329447746 + 0.029999999329447746 + 0.019999999552965164 +
                0.019999999552965164,
            priceWin[0]);
}

TEST(Adjustments, CorrectionIsNotCarriedFromCallToCall) {
  Window priceWin{};
  Window closeWin{};
  priceWin[0] = 30;
  closeWin[0] = 31;
  applyAdjustments("INTC", 930126, priceWin, closeWin);
  // Entry 0 is set back to the raw value, since a second call on the corrected one would add both
  // 0.10 amounts again and give about 30.4 instead of 30.2.
  priceWin[0] = 30;
  closeWin[0] = 31;
  applyAdjustments("INTC", 930126, priceWin, closeWin);
  EXPECT_EQ(30.0 + static_cast<double>(0.10f) + static_cast<double>(0.10f), priceWin[0]);
  EXPECT_EQ(31.0 + static_cast<double>(0.10f) + static_cast<double>(0.10f), closeWin[0]);
}

}  // namespace
}  // namespace model
