#pragma once

#include <cstdint>
#include <string>

#include "predictor/chart_series.h"
#include "predictor/datafiles.h"
#include "predictor/windows.h"

namespace predictor {

// Everything a prediction run owns; a new run replaces it whole.
struct RunState {
  std::string ticker;
  std::int16_t n = 0;
  MarketRecord market;
  StockRecord stock;
  Window priceWin{};
  Window lagPriceWin{};
  Window indexBWin{};
  Window indexAWin{};
  Window closeWin{};
  Window timeWin{};
  Window h{};
  History e{};
  float price = 0;
  double nextDayEstimate = 0;
  float perDiff = 0;
  float tStat = 0;
  float psee = 0;
  float los = 0;
  float ratio = 0;
  std::int16_t oscY = 0;
  std::int16_t ratedCount = 0;
  float sumT = 0;
  float sumAbsRatio = 0;
  float avgT = 0;
  float avgP = 0;
  ChartSeries chartDate{};
  ChartSeries chartPrice{};
  ChartSeries chartPctDiff{};
  ChartOscSeries chartOsc{};
  std::int16_t recordCount = 0;
};

// The state of the current or last run.
const RunState& currentRun();

}  // namespace predictor
