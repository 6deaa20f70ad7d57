#include "model/prediction_score.h"

#include <gtest/gtest.h>

namespace model {
namespace {

// Five lines, worked out by hand:
//   day 19: 10.00, +2 %  -> P(20) = 10.20; day 20 at 10.50: up, a hit
//   day 20: 10.50, -1 %  -> P(21) = 10.395; day 21 at 10.50: no change, no hit
//   day 21: 10.50, +0 %  -> P(22) = 10.50; day 22 at 10.00: down, no hit (0 %)
//   day 22: 10.00, -3 %  -> P(23) = 9.70; day 23 at 9.00: down, a hit
//   day 23:  9.00, +5 %  (no day 24: does not count)
// Errors: |10.2 - 10.5| / 10.5 = 2.857143 %, |10.395 - 10.5| / 10.5 = 1 %,
// |10.5 - 10| / 10 = 5 %, |9.7 - 9| / 9 = 7.777778 %: mean 4.158730 %.
// No change: 0.5 / 10.5 = 4.761905 %, 0 %, 5 %, 11.111111 %: mean 5.218254 %.
TEST(PredictionScore, WorkedExample) {
  PredictionScore score;
  score.addLine(19, 10.0f, 2.0f);
  score.addLine(20, 10.5f, -1.0f);
  score.addLine(21, 10.5f, 0.0f);
  score.addLine(22, 10.0f, -3.0f);
  score.addLine(23, 9.0f, 5.0f);
  EXPECT_EQ(4, score.days());
  EXPECT_DOUBLE_EQ(50.0, *score.hitsPercent());
  const double error = (0.3 / 10.5 + 0.105 / 10.5 + 0.5 / 10.0 + 0.7 / 9.0) * 100 / 4;
  const double noChange = (0.5 / 10.5 + 0 + 0.5 / 10.0 + 1.0 / 9.0) * 100 / 4;
  EXPECT_NEAR(4.158730, error, 1e-6);
  EXPECT_NEAR(5.218254, noChange, 1e-6);
  EXPECT_NEAR(error, *score.errorPercent(), 1e-5);
  EXPECT_NEAR(error / noChange, *score.againstNoChange(), 1e-6);
  EXPECT_NEAR(0.796959, *score.againstNoChange(), 1e-5);
}

TEST(PredictionScore, FewerThanTwoDaysGiveNoFigures) {
  PredictionScore none;
  EXPECT_FALSE(none.hitsPercent());
  PredictionScore one;
  one.addLine(19, 10, 1);
  one.addLine(20, 11, 1);
  EXPECT_EQ(1, one.days());
  EXPECT_FALSE(one.hitsPercent());
  EXPECT_FALSE(one.errorPercent());
  EXPECT_FALSE(one.againstNoChange());
}

TEST(PredictionScore, OnlyDaysWithTheNextDaysLineCount) {
  PredictionScore score;
  score.addLine(19, 10, 1);
  score.addLine(21, 11, 1);  // day 20 has no line: day 19 does not count
  score.addLine(22, 12, 1);
  score.addLine(23, 13, -1);
  EXPECT_EQ(2, score.days());
  EXPECT_DOUBLE_EQ(100.0, *score.hitsPercent());
}

TEST(PredictionScore, PriceThatNeverMovesHasNoRatio) {
  PredictionScore score;
  for (int day = 19; day <= 22; ++day) score.addLine(day, 20, 0.5f);
  EXPECT_DOUBLE_EQ(0.0, *score.hitsPercent());
  EXPECT_NEAR(0.5, *score.errorPercent(), 1e-9);
  EXPECT_FALSE(score.againstNoChange());
}

}  // namespace
}  // namespace model
