#include "appender/price_csv.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "common/ascii.h"

namespace appender {
namespace {

enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kAdjClose, kColumnCount };

struct ColumnName {
  std::string_view key;      // the heading folded: small letters and digits only
  std::string_view display;  // as messages name it
};

constexpr ColumnName kColumnNames[kColumnCount] = {
    {"date", "Date"},   {"open", "Open"},     {"high", "High"},          {"low", "Low"},
    {"close", "Close"}, {"volume", "Volume"}, {"adjclose", "Adj Close"},
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "Adj Close", "adj_close" and "AdjClose" all name the same column.
std::string foldHeading(std::string_view heading) {
  std::string key;
  for (const char ch : heading) {
    const char lower = common::lowerAscii(ch);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key += lower;
  }
  return key;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A number as data files write it; a quoted field may group its digits with commas.
std::optional<double> parseValue(std::string_view field) {
  std::string digits;
  for (char ch : field) {
    if (ch != ',') digits += ch;
  }
  std::string_view text = digits;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string numberText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The lines of a text, each with its number; a CR before the LF is dropped.
std::vector<std::pair<int, std::string_view>> numberedLines(std::string_view text) {
  std::vector<std::pair<int, std::string_view>> lines;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(++number, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<int> parseDate(std::string_view text) {
  int year = 0, month = 0, day = 0;
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char ch) { return ch >= '0' && ch <= '9'; })) {
      return false;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return true;
  };
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    if (!number(text.substr(0, 4), year) || !number(text.substr(5, 2), month) ||
        !number(text.substr(8, 2), day)) {
      return std::nullopt;
    }
  } else if (text.size() == 8) {
    if (!number(text.substr(0, 4), year) || !number(text.substr(4, 2), month) ||
        !number(text.substr(6, 2), day)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

std::string dateText(int date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

std::vector<std::string> csvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool inQuotes = false;
  bool wasQuoted = false;
  auto finish = [&] {
    fields.push_back(wasQuoted ? field : std::string(trimBlanks(field)));
    field.clear();
    wasQuoted = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (inQuotes) {
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (ch == '"') {
        inQuotes = false;
      } else {
        field += ch;
      }
    } else if (ch == '"' && trimBlanks(field).empty()) {
      field.clear();
      inQuotes = true;
      wasQuoted = true;
    } else if (ch == ',') {
      finish();
    } else if (!(wasQuoted && (ch == ' ' || ch == '\t'))) {
      field += ch;
    }
  }
  finish();
  return fields;
}

PriceFile parsePriceText(const std::string& name, std::string_view text, PriceColumns columns) {
  PriceFile file;
  file.name = name;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const auto lines = numberedLines(text);
  auto line = lines.begin();
  while (line != lines.end() && trimBlanks(line->second).empty()) ++line;
  if (line == lines.end()) {
    file.fault = name + ": no header line naming the columns";
    return file;
  }

  int position[kColumnCount];
  std::fill(std::begin(position), std::end(position), -1);
  const std::vector<std::string> headings = csvFields(line->second);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const std::string key = foldHeading(headings[i]);
    for (int c = 0; c < kColumnCount; ++c) {
      if (key == kColumnNames[c].key && position[c] < 0) position[c] = static_cast<int>(i);
    }
  }
  const int lastNeeded = columns == PriceColumns::Stock ? kVolume : kClose;
  for (int c = 0; c <= lastNeeded; ++c) {
    const bool needed = columns == PriceColumns::Stock || c == kDate || c == kClose;
    if (needed && position[c] < 0) {
      file.fault = name + " line " + std::to_string(line->first) + ": no column " +
                   std::string(kColumnNames[c].display) + " in the header line";
      return file;
    }
  }
  // The market files give one figure a day; their other columns are not read.
  if (columns != PriceColumns::Stock) {
    for (int c : {kOpen, kHigh, kLow, kVolume, kAdjClose}) position[c] = -1;
  }

  std::map<int, int> lineOfDate;
  for (++line; line != lines.end(); ++line) {
    const auto& [number, text] = *line;
    if (trimBlanks(text).empty()) continue;
    const std::vector<std::string> fields = csvFields(text);
    PriceRow row;
    row.line = number;
    std::string problem;
    double values[kColumnCount] = {};
    for (int c = 0; c < kColumnCount && problem.empty(); ++c) {
      if (position[c] < 0) continue;
      const std::string_view display = kColumnNames[c].display;
      const auto at = static_cast<std::size_t>(position[c]);
      if (at >= fields.size() || fields[at].empty()) {
        problem = "missing field " + std::string(display);
      } else if (c == kDate) {
        const std::optional<int> date = parseDate(fields[at]);
        if (!date) problem = "date " + quoted(fields[at]) + " is not YYYY-MM-DD or YYYYMMDD";
        row.date = date.value_or(0);
      } else if (const std::optional<double> value = parseValue(fields[at])) {
        values[c] = *value;
      } else {
        problem = std::string(display) + " " + quoted(fields[at]) + " is not a number";
      }
    }
    if (problem.empty()) {
      row.close = values[kClose];
      if (columns == PriceColumns::Stock) {
        row.open = values[kOpen];
        row.high = values[kHigh];
        row.low = values[kLow];
        row.volume = values[kVolume];
        if (position[kAdjClose] >= 0) row.adjClose = values[kAdjClose];
      }
      for (int c : {kOpen, kHigh, kLow, kClose, kAdjClose}) {
        if (position[c] >= 0 && !(values[c] > 0)) {
          problem = std::string(kColumnNames[c].display) + " " + numberText(values[c]) +
                    " is not a positive price";
          break;
        }
      }
    }
    if (problem.empty() && columns == PriceColumns::Stock) {
      if (row.high < row.low) {
        problem = "High " + numberText(row.high) + " is below Low " + numberText(row.low);
      } else if (row.volume < 0) {
        problem = "Volume " + numberText(row.volume) + " is below 0";
      }
    }
    if (problem.empty()) {
      const auto [first, fresh] = lineOfDate.emplace(row.date, number);
      if (!fresh) {
        problem = "the date " + dateText(row.date) + " stands on line " +
                  std::to_string(first->second) + " already";
      }
    }
    if (!problem.empty()) {
      file.badRows.push_back({number, problem});
      continue;
    }
    file.rows.push_back(row);
  }
  std::sort(file.rows.begin(), file.rows.end(),
            [](const PriceRow& a, const PriceRow& b) { return a.date < b.date; });
  return file;
}

PriceFile readPriceFile(const std::string& path, PriceColumns columns) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    PriceFile file;
    file.name = path;
    file.fault = path + ": cannot be read";
    return file;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    PriceFile file;
    file.name = path;
    file.fault = path + ": cannot be read";
    return file;
  }
  return parsePriceText(path, text, columns);
}

}  // namespace appender
