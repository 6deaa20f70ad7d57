#include "common/stock_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/textfiles.h"

namespace common {

std::vector<std::string> stockFileNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == kMarketFileName || !name.ends_with(kStockFileExtension)) continue;
    if (name.size() == kStockFileExtension.size() || !isPlainFileName(name)) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string tickerOf(std::string_view stockFileName) {
  if (stockFileName.ends_with(kStockFileExtension)) {
    stockFileName.remove_suffix(kStockFileExtension.size());
  }
  return std::string(stockFileName);
}

}  // namespace common
