// Writes the synthetic sample data that Tollan runs on out of the box: the market file SPIN.ARM
// and nine stock files, all on the same 452 trading days from 920803 to 940516.
//
// Built with the tests (the target make_sample_data); run from the repository root:
//   build/bin/make_sample_data data/sample
//
// With --stocks N --days D it writes N made-up stocks S0001, S0002, ... on D trading days from
// 920803 instead, for benchmarks; with --csv as well, the same data as the daily CSV files that
// `dorvane --import` reads (INDEX.csv, ARMS.csv and one S0001.csv per stock, volume in shares).
//
// The output depends only on the fixed seed: the generator uses its own random numbers and
// only +, -, *, / and rounding on doubles, so no library distribution or libm routine can
// change a single byte of the files.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 0x70'11a9'1994'0516ULL;

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // The sum of twelve uniforms is close enough to a standard normal for price noise and needs
  // no transcendental function.
  double normal() {
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }

 private:
  std::uint64_t state_;
};

// exp by halving and a Taylor series, so that every platform gets the same bits.
double expSeries(double x) {
  int halvings = 0;
  while (std::fabs(x) > 0.5) {
    x /= 2.0;
    ++halvings;
  }
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 20; ++k) {
    term = term * x / k;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

double toEighth(double price) { return std::floor(price * 8.0 + 0.5) / 8.0; }

long long toHundredths(double value) {
  return static_cast<long long>(std::floor(value * 100.0 + 0.5));
}

// NYSE closings on weekdays between the first and the last sample day.
constexpr std::array<int, 15> kHolidays = {
    920907, 921126, 921225, 930101, 930215, 930409, 930531, 930705,
    930906, 931125, 931224, 940221, 940401, 940427, 940530,
};

int dateNumber(const std::chrono::year_month_day& day) {
  return (static_cast<int>(day.year()) % 100) * 10000 +
         static_cast<int>(static_cast<unsigned>(day.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(day.day()));
}

// The trading days from 920803, up to 940516 or, given a count, that many.
std::vector<int> tradingDays(std::size_t count = 0) {
  using namespace std::chrono;
  std::vector<int> days;
  const sys_days last{1994y / May / 16d};
  for (sys_days day{1992y / August / 3d}; count > 0 ? days.size() < count : day <= last;
       day += std::chrono::days{1}) {
    const weekday wd{day};
    if (wd == Saturday || wd == Sunday) continue;
    const int date = dateNumber(year_month_day{day});
    if (std::find(kHolidays.begin(), kHolidays.end(), date) != kHolidays.end()) continue;
    days.push_back(date);
  }
  return days;
}

struct MarketDay {
  int date;
  long long indexCents;
  long long armsHundredths;
};

// The Arms index runs against the day's market move and, being a contrarian signal, a high
// value leans the next day upwards: that gives the regression something to find.
std::vector<MarketDay> makeMarket(const std::vector<int>& dates) {
  SplitMix64 rng(kSeed);
  std::vector<MarketDay> market;
  double index = 490.0;
  double logArms = 0.0;
  for (const int date : dates) {
    const double shock = rng.normal();
    const double move = 0.0002 + 0.003 * logArms + 0.0075 * shock - 0.01 * (index / 510.0 - 1.0);
    index = static_cast<double>(toHundredths(index * (1.0 + move))) / 100.0;
    logArms = 0.15 * logArms - 0.18 * shock + 0.18 * rng.normal();
    const double arms = std::clamp(expSeries(logArms), 0.3, 3.5);
    market.push_back({date, toHundredths(index), toHundredths(arms)});
  }
  return market;
}

struct Dividend {
  int date;
  double amount;
};

struct StockModel {
  const char* ticker;
  double level;
  double beta;
  double ownVolatility;
  double rangeVolatility;
  double medianVolume;
  std::vector<Dividend> dividends;
};

struct StockDay {
  int date;
  double open;
  double high;
  double low;
  double close;
  long long volume;
};

const std::vector<StockModel>& stockModels() {
  static const std::vector<StockModel> models = {
      {"FMC", 50.0, 0.9, 0.012, 0.007, 1800.0, {}},
      {"GHV", 25.0, 1.1, 0.016, 0.009, 900.0, {}},
      {"CNF", 20.0, 1.0, 0.015, 0.009, 1200.0, {}},
      {"SHN", 18.0, 0.8, 0.014, 0.008, 700.0, {}},
      {"LIT", 45.0, 1.0, 0.011, 0.007, 2500.0, {}},
      {"DGN", 10.0, 1.3, 0.020, 0.012, 600.0, {}},
      {"CC",
       30.0,
       1.2,
       0.015,
       0.009,
       1500.0,
       {{920921, 0.03}, {921223, 0.03}, {930325, 0.02}, {930623, 0.02}}},
      {"HD", 40.0, 1.1, 0.014, 0.008, 4000.0, {{921130, 0.03}, {930304, 0.03}, {930610, 0.03}}},
      {"SFA", 15.0, 1.2, 0.017, 0.010, 800.0, {{921125, 0.045}, {930222, 0.03}, {930526, 0.03}}},
  };
  return models;
}

// Splits are not modelled: the dividends above are per split-adjusted share, so the prices are
// a split-adjusted series as a data vendor would deliver it.
constexpr std::array<int, 3> kSplitDates = {930319, 930414, 921223};

std::vector<StockDay> makeStock(const StockModel& model, std::uint64_t seed,
                                const std::vector<MarketDay>& market) {
  SplitMix64 rng(seed);
  std::vector<StockDay> days;
  double previousClose = model.level;
  long long previousIndex = market.front().indexCents;
  for (const MarketDay& day : market) {
    const double marketMove =
        static_cast<double>(day.indexCents) / static_cast<double>(previousIndex) - 1.0;
    previousIndex = day.indexCents;
    for (const Dividend& dividend : model.dividends) {
      if (dividend.date == day.date) previousClose -= dividend.amount;
    }
    const double open = toEighth(previousClose * expSeries(0.003 * rng.normal()));
    const double move = model.beta * marketMove + model.ownVolatility * rng.normal() -
                        0.004 * (previousClose / model.level - 1.0);
    const double trueClose = previousClose * expSeries(move);
    const double close = toEighth(trueClose);
    const double top = std::max(open, trueClose);
    const double bottom = std::min(open, trueClose);
    const double high = std::max(
        {toEighth(top * expSeries(model.rangeVolatility * std::fabs(rng.normal()))), open, close});
    const double low =
        std::min({toEighth(bottom * expSeries(-model.rangeVolatility * std::fabs(rng.normal()))),
                  open, close});
    const double volume =
        model.medianVolume * expSeries(0.35 * rng.normal() + 15.0 * std::fabs(move));
    const long long hundreds =
        std::clamp(static_cast<long long>(std::floor(volume + 0.5)), 200LL, 9000LL);
    days.push_back({day.date, open, high, low, close, hundreds});
    previousClose = trueClose;
  }
  return days;
}

// The number as a list-form field: no zero before the point and no trailing zeros.
std::string hundredthsText(long long hundredths) {
  const long long whole = hundredths / 100;
  long long fraction = hundredths % 100;
  std::string text = whole == 0 && fraction != 0 ? "" : std::to_string(whole);
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    fraction %= 10;
    if (fraction != 0) text += static_cast<char>('0' + fraction);
  }
  return text;
}

std::string marketLine(const MarketDay& day) {
  return std::to_string(day.date) + "," + hundredthsText(day.indexCents) + "," +
         hundredthsText(day.armsHundredths) + "\r\n";
}

std::string stockLine(const StockDay& day) {
  // Every price is a multiple of 1/8, so three decimals print it exactly.
  char line[80];
  std::snprintf(line, sizeof line, "%6d   %7.3f   %7.3f   %7.3f   %7.3f   %7lld\r\n", day.date,
                day.open, day.high, day.low, day.close, day.volume);
  return line;
}

// The width of a stock line without its CR LF.
constexpr std::size_t kStockLineWidth = 56;

bool isEighth(double price) { return toEighth(price) == price; }

// Refuses data that Tollan would misread or that no market would have quoted.
std::string findFault(const std::vector<MarketDay>& market, const StockModel& model,
                      const std::vector<StockDay>& days) {
  if (days.size() != market.size()) return "wrong number of days";
  for (std::size_t i = 0; i < days.size(); ++i) {
    const StockDay& d = days[i];
    const std::string where = std::string(model.ticker) + " " + std::to_string(d.date) + ": ";
    if (d.date != market[i].date) return where + "date differs from the market file";
    if (stockLine(d).size() != kStockLineWidth + 2) return where + "line is not 56 characters";
    for (const double price : {d.open, d.high, d.low, d.close}) {
      if (price < 1.0 || price >= 1000.0) return where + "price out of range";
      if (!isEighth(price)) return where + "price is not a multiple of 1/8";
    }
    if (d.high < std::max(d.open, d.close)) return where + "high below open or close";
    if (d.low > std::min(d.open, d.close)) return where + "low above open or close";
    if (d.volume < 200 || d.volume > 9000) return where + "volume out of range";
  }
  return "";
}

std::string findMarketFault(const std::vector<MarketDay>& market) {
  for (std::size_t i = 0; i < market.size(); ++i) {
    const MarketDay& d = market[i];
    const std::string where = "SPIN " + std::to_string(d.date) + ": ";
    if (i > 0 && d.date <= market[i - 1].date) return where + "dates not increasing";
    if (d.indexCents < 40000 || d.indexCents > 60000) return where + "index out of 400..600";
    if (d.armsHundredths < 30 || d.armsHundredths > 350) return where + "Arms index out of range";
  }
  for (const int split : kSplitDates) {
    const bool found = std::any_of(market.begin(), market.end(),
                                   [split](const MarketDay& d) { return d.date == split; });
    if (!found) return "split date " + std::to_string(split) + " is not a trading day";
  }
  return "";
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "make_sample_data: cannot write " << path << "\n";
    return false;
  }
  return true;
}

// A made-up stock for the benchmarks; its figures come from the seed like everything else.
StockModel syntheticModel(const char* ticker, SplitMix64& rng) {
  return {ticker,
          10.0 + 70.0 * rng.uniform(),
          0.8 + 0.5 * rng.uniform(),
          0.010 + 0.010 * rng.uniform(),
          0.006 + 0.005 * rng.uniform(),
          600.0 + 3000.0 * rng.uniform(),
          {}};
}

std::string isoDate(int date) {
  char text[16];
  const int year = date / 10000 < 50 ? 2000 + date / 10000 : 1900 + date / 10000;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, date / 100 % 100, date % 100);
  return text;
}

std::string closesCsv(const std::vector<MarketDay>& market, bool arms) {
  std::string text = "Date,Close\r\n";
  for (const MarketDay& day : market) {
    text += isoDate(day.date) + "," + hundredthsText(arms ? day.armsHundredths : day.indexCents) +
            "\r\n";
  }
  return text;
}

std::string stockCsv(const std::vector<StockDay>& days) {
  std::string text = "Date,Open,High,Low,Close,Volume\r\n";
  for (const StockDay& day : days) {
    char line[120];
    std::snprintf(line, sizeof line, "%s,%.3f,%.3f,%.3f,%.3f,%lld\r\n", isoDate(day.date).c_str(),
                  day.open, day.high, day.low, day.close, day.volume * 100);
    text += line;
  }
  return text;
}

// The benchmark data: many stocks on one market, as ARM files or as CSV files.
int writeSynthetic(const std::filesystem::path& directory, int stocks, int days, bool csv) {
  const std::vector<MarketDay> market = makeMarket(tradingDays(static_cast<std::size_t>(days)));
  std::vector<std::pair<std::string, std::string>> files;
  if (csv) {
    files.emplace_back("INDEX.csv", closesCsv(market, false));
    files.emplace_back("ARMS.csv", closesCsv(market, true));
  } else {
    std::string marketText;
    for (const MarketDay& day : market) marketText += marketLine(day);
    files.emplace_back("SPIN.ARM", marketText);
  }
  SplitMix64 rng(kSeed ^ 0x5eed);
  for (int number = 1; number <= stocks; ++number) {
    char ticker[16];
    std::snprintf(ticker, sizeof ticker, "S%04d", number);
    const StockModel model = syntheticModel(ticker, rng);
    const std::vector<StockDay> stockDays = makeStock(model, rng.next(), market);
    if (const std::string fault = findFault(market, model, stockDays); !fault.empty()) {
      std::cerr << "make_sample_data: " << fault << "\n";
      return 1;
    }
    std::string text;
    if (csv) {
      text = stockCsv(stockDays);
    } else {
      for (const StockDay& day : stockDays) text += stockLine(day);
    }
    files.emplace_back(std::string(ticker) + (csv ? ".csv" : ".ARM"), text);
  }
  for (const auto& [name, text] : files) {
    if (!writeFile(directory / name, text)) return 1;
  }
  std::cout << "wrote " << files.size() << " files of " << market.size() << " days to "
            << directory.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int stocks = 0;
  int days = 0;
  bool csv = false;
  int arg = 1;
  for (; arg + 1 < argc; ++arg) {
    const std::string option = argv[arg];
    if (option == "--csv") {
      csv = true;
    } else if (option == "--stocks" && arg + 2 < argc) {
      stocks = std::atoi(argv[++arg]);
    } else if (option == "--days" && arg + 2 < argc) {
      days = std::atoi(argv[++arg]);
    } else {
      break;
    }
  }
  if (arg + 1 != argc || (stocks > 0) != (days > 0) || stocks < 0 || days < 0 ||
      (csv && stocks == 0)) {
    std::cerr << "usage: make_sample_data [--stocks N --days D [--csv]] <output directory>\n";
    return 2;
  }
  const std::filesystem::path directory = argv[arg];
  if (stocks > 0) return writeSynthetic(directory, stocks, days, csv);

  const std::vector<MarketDay> market = makeMarket(tradingDays());
  if (const std::string fault = findMarketFault(market); !fault.empty()) {
    std::cerr << "make_sample_data: " << fault << "\n";
    return 1;
  }

  std::vector<std::pair<std::string, std::string>> files;
  std::string marketText;
  for (const MarketDay& day : market) marketText += marketLine(day);
  files.emplace_back("SPIN.ARM", marketText);

  std::uint64_t seed = kSeed;
  for (const StockModel& model : stockModels()) {
    seed = SplitMix64(seed).next();
    const std::vector<StockDay> days = makeStock(model, seed, market);
    if (const std::string fault = findFault(market, model, days); !fault.empty()) {
      std::cerr << "make_sample_data: " << fault << "\n";
      return 1;
    }
    std::string text;
    for (const StockDay& day : days) text += stockLine(day);
    files.emplace_back(std::string(model.ticker) + ".ARM", text);
  }

  for (const auto& [name, text] : files) {
    if (!writeFile(directory / name, text)) return 1;
  }
  std::cout << "wrote " << files.size() << " files of " << market.size() << " days to "
            << directory.string() << "\n";
  return 0;
}
