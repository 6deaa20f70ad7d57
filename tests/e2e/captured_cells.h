#pragma once

// The cells of a tmux pane from its capture with escapes (`capture-pane -p -e`),
// so that tests compare what each cell shows rather than how tmux chose to
// spell the attribute changes between them.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// One cell of a pane as `tmux capture-pane -e` describes it: the character,
// its colours as their attribute parameters, and its other attributes (1 bold, 7 reverse...).
struct CapturedCell {
  std::string glyph = " ";
  std::string fg;
  std::string bg;
  std::set<int> others;
  bool operator==(const CapturedCell&) const = default;
};

// A colour's parameters: n, or 38/48 with 5;n or 2;r;g;b.
inline std::string colourParameters(int n, std::istringstream& split) {
  std::string colour = std::to_string(n), part;
  if (n != 38 && n != 48) return colour;
  int arguments = 0;
  if (std::getline(split, part, ';')) {
    colour += ";" + part;
    arguments = part == "5" ? 1 : 3;
  }
  for (; arguments > 0 && std::getline(split, part, ';'); --arguments) colour += ";" + part;
  return colour;
}

// The cells of a capture, rows x columns. Attributes carry on from row to row,
// and a row's trailing blanks, which tmux leaves out, have those in force at
// its end.
inline std::vector<std::vector<CapturedCell>> cellsOf(const std::string& capture, int rows,
                                                      int columns) {
  std::vector<std::vector<CapturedCell>> cells;
  std::istringstream lines(capture);
  std::string line;
  CapturedCell current;
  for (int row = 0; row < rows; ++row) {
    if (!std::getline(lines, line)) line.clear();
    std::vector<CapturedCell> cellsOfRow;
    for (std::size_t i = 0; i < line.size();) {
      if (line.compare(i, 2, "\x1b[") == 0) {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::istringstream split(line.substr(i + 2, end - i - 2));
        i = end + 1;
        std::string p;
        while (std::getline(split, p, ';')) {
          const int n = p.empty() ? 0 : std::stoi(p);
          if (n == 0) {
            current = CapturedCell{};
          } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) {
            // 39 and 49 are the terminal's own colours, as after a reset.
            current.fg = n == 39 ? std::string() : colourParameters(n, split);
          } else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) {
            current.bg = n == 49 ? std::string() : colourParameters(n, split);
          } else if (n >= 1 && n <= 9) {
            current.others.insert(n);
          } else if (n >= 21 && n <= 29) {
            // 22 ends bold and faint, 21 and 23 to 29 end their own.
            current.others.erase(n == 22 ? 1 : n - 20);
            current.others.erase(2);
          } else {
            current.others.insert(n);
          }
        }
        continue;
      }
      std::size_t length = 1;
      while (i + length < line.size() && (line[i + length] & 0xC0) == 0x80) ++length;
      CapturedCell cell = current;
      cell.glyph = line.substr(i, length);
      cellsOfRow.push_back(cell);
      i += length;
    }
    while (static_cast<int>(cellsOfRow.size()) < columns) cellsOfRow.push_back(current);
    cells.push_back(cellsOfRow);
  }
  return cells;
}

// Whether a pane shows what a capture recorded: every character with its
// attributes, but for the foreground of a blank, which no one sees, except under
// the cursor (row, column from 0), which a terminal may draw in its cell's
// foreground. `difference`, when given, tells the first cell that differs.
inline bool showsTheSame(const std::string& expected, const std::string& shown, int cursorRow,
                         int cursorColumn, std::string* difference = nullptr) {
  constexpr int kRows = 25, kColumns = 80;
  std::vector<std::vector<CapturedCell>> want = cellsOf(expected, kRows, kColumns);
  std::vector<std::vector<CapturedCell>> got = cellsOf(shown, kRows, kColumns);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      CapturedCell& a = want[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      CapturedCell& b = got[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      // Bold does not show on a blank either; reverse video shows its foreground.
      const auto blank = [](CapturedCell& cell) {
        if (cell.glyph != " " || cell.others.count(7) != 0) return;
        cell.fg.clear();
        cell.others.erase(1);
      };
      if (row != cursorRow || column != cursorColumn) {
        blank(a);
        blank(b);
      }
      if (!(a == b)) {
        if (difference != nullptr) {
          *difference = "row " + std::to_string(row) + ", column " + std::to_string(column) +
                        ": \"" + b.glyph + "\" " + b.fg + "/" + b.bg + " instead of \"" + a.glyph +
                        "\" " + a.fg + "/" + a.bg;
        }
        return false;
      }
    }
  }
  return true;
}

}  // namespace e2e
