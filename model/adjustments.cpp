/*
 * Corrects the newest entry of two price windows for a ticker's dividends and reports a split that
 * falls on the given day. The data is a set of constant row arrays tied to tickers by one lookup
 * table, and applyAdjustments walks the rows of the entry that matches. Nothing is remembered
 * between calls: each one adds the whole sum due up to stkDate, so entry 0 must hold the
 * uncorrected value beforehand.
 */
#include "model/adjustments.h"

#include <span>

namespace model {
namespace {

// A dividend row adds its amount from its date on; a message row (amount 0, text set) only names
// a split on its exact date, since a split changes no price.
struct AdjustmentRow {
  // Year, month and day as one number, so 921223 < 930319 follows the calendar; whole numbers of
  // this size are exact in double, which lets a split date be tested with ==.
  double date;
  float amount;
  // Empty text is what marks a dividend row. The texts are literals, so a view handed to the
  // caller stays valid.
  std::string_view message;
};

struct TickerAdjustments {
  std::string_view ticker;
  std::span<const AdjustmentRow> rows;
};

// The amounts are single-precision constants, as the prices were always corrected with them.
constexpr AdjustmentRow kCcRows[] = {
    {920921, 0.03f, {}}, {921223, 0.03f, {}}, {930319, 0, "1 for 1 stock split on 930319 for CC."},
    {930325, 0.02f, {}}, {930623, 0.02f, {}},
};
constexpr AdjustmentRow kCcbRows[] = {
    {920921, 0.05f, {}},
    {921224, 0.05f, {}},
    {930322, 0.05f, {}},
    {930624, 0.05f, {}},
};
constexpr AdjustmentRow kDisRows[] = {
    {921005, 0.0525f, {}},
    {930105, 0.0525f, {}},
    {930405, 0.0625f, {}},
    {930702, 0.0625f, {}},
};
constexpr AdjustmentRow kHdRows[] = {
    {921130, 0.03f, {}},
    {930304, 0.03f, {}},
    {930414, 0, "3 for 1 stock split on 930414 for HD."},
    {930610, 0.03f, {}},
};
constexpr AdjustmentRow kIntcRows[] = {
    {921026, 0.10f, {}},
    {930126, 0.10f, {}},
    {930426, 0.10f, {}},
};
constexpr AdjustmentRow kMatRows[] = {
    {920909, 0.05f, {}},
    {921207, 0.05f, {}},
    {930308, 0.05f, {}},
    {930607, 0.06f, {}},
};
constexpr AdjustmentRow kNueRows[] = {
    {920924, 0.07f, {}},
    {921224, 0.07f, {}},
    {930325, 0.08f, {}},
    {930624, 0.08f, {}},
};
constexpr AdjustmentRow kPriRows[] = {
    {930330, 0, "1 for 1 stock split on 930330 for PRI."},
};
constexpr AdjustmentRow kSfaRows[] = {
    {921125, 0.045f, {}},
    {921223, 0, "2 for 1 stock split on 921223 for SFA."},
    {930222, 0.03f, {}},
    {930526, 0.03f, {}},
};
constexpr AdjustmentRow kTycRows[] = {
    {920930, 0.09f, {}},
    {921229, 0.10f, {}},
    {930331, 0.10f, {}},
    {930701, 0.10f, {}},
};
constexpr AdjustmentRow kWmtRows[] = {
    {921204, 0.0525f, {}},
    {930226, 0, "1 for 1 stock split on 930226 for WMT."},
    {930317, 0.0325f, {}},
    {930608, 0.0325f, {}},
};

constexpr TickerAdjustments kAdjustments[] = {
    {"CC", kCcRows},     {"CCB", kCcbRows}, {"DIS", kDisRows}, {"HD", kHdRows},
    {"INTC", kIntcRows}, {"MAT", kMatRows}, {"NUE", kNueRows}, {"PRI", kPriRows},
    {"SFA", kSfaRows},   {"TYC", kTycRows}, {"WMT", kWmtRows},
};

}  // namespace

std::string_view applyAdjustments(std::string_view ticker, double stkDate, Window& priceWin,
                                  Window& closeWin) {
  for (const TickerAdjustments& stock : kAdjustments) {
    // The whole text must match, case included, so CCB does not pick up the rows of CC.
    if (stock.ticker != ticker) continue;
    std::string_view message;
    for (const AdjustmentRow& row : stock.rows) {
      if (row.message.empty()) {
        // CC on 930325 gets 0.03, 0.03 and 0.02; the split row between them adds nothing.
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
  return {};
}

}  // namespace model
