#include "predictor/adjustments.h"

#include <array>

namespace predictor {
namespace {

// A dividend row adds its amount from its date on; a message row (amount 0, text set) only names
// a split on its exact date, since a split changes no price.
struct AdjustmentRow {
  std::string_view ticker;
  // Year, month and day as one number, so that later dates compare greater: 921224 < 930105. Such
  // whole numbers are exact in a double, which the == test for splits relies on.
  double date;
  float amount;
  std::string_view message;
};

// The amounts are single-precision constants, as the prices were always corrected with them.
constexpr std::array<AdjustmentRow, 41> kAdjustments = {{
    {"CC", 920921, 0.03f, {}},
    {"CC", 921223, 0.03f, {}},
    {"CC", 930319, 0, "1 for 1 stock split on 930319 for CC."},
    {"CC", 930325, 0.02f, {}},
    {"CC", 930623, 0.02f, {}},
    {"CCB", 920921, 0.05f, {}},
    {"CCB", 921224, 0.05f, {}},
    {"CCB", 930322, 0.05f, {}},
    {"CCB", 930624, 0.05f, {}},
    {"DIS", 921005, 0.0525f, {}},
    {"DIS", 930105, 0.0525f, {}},
    {"DIS", 930405, 0.0625f, {}},
    {"DIS", 930702, 0.0625f, {}},
    {"HD", 921130, 0.03f, {}},
    {"HD", 930304, 0.03f, {}},
    {"HD", 930414, 0, "3 for 1 stock split on 930414 for HD."},
    {"HD", 930610, 0.03f, {}},
    {"INTC", 921026, 0.10f, {}},
    {"INTC", 930126, 0.10f, {}},
    {"INTC", 930426, 0.10f, {}},
    {"MAT", 920909, 0.05f, {}},
    {"MAT", 921207, 0.05f, {}},
    {"MAT", 930308, 0.05f, {}},
    {"MAT", 930607, 0.06f, {}},
    {"NUE", 920924, 0.07f, {}},
    {"NUE", 921224, 0.07f, {}},
    {"NUE", 930325, 0.08f, {}},
    {"NUE", 930624, 0.08f, {}},
    {"PRI", 930330, 0, "1 for 1 stock split on 930330 for PRI."},
    {"SFA", 921125, 0.045f, {}},
    {"SFA", 921223, 0, "2 for 1 stock split on 921223 for SFA."},
    {"SFA", 930222, 0.03f, {}},
    {"SFA", 930526, 0.03f, {}},
    {"TYC", 920930, 0.09f, {}},
    {"TYC", 921229, 0.10f, {}},
    {"TYC", 930331, 0.10f, {}},
    {"TYC", 930701, 0.10f, {}},
    {"WMT", 921204, 0.0525f, {}},
    {"WMT", 930226, 0, "1 for 1 stock split on 930226 for WMT."},
    {"WMT", 930317, 0.0325f, {}},
    {"WMT", 930608, 0.0325f, {}},
}};

}  // namespace

std::string_view applyAdjustments(std::string_view ticker, double stkDate, Window& priceWin,
                                  Window& closeWin) {
  std::string_view message;
  for (const AdjustmentRow& row : kAdjustments) {
    if (row.ticker != ticker) continue;
    if (row.message.empty()) {
      if (stkDate >= row.date) {
        priceWin[0] += static_cast<double>(row.amount);
        closeWin[0] += static_cast<double>(row.amount);
      }
    } else if (stkDate == row.date) {
      message = row.message;
    }
  }
  return message;
}

}  // namespace predictor
