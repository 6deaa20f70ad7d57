#pragma once

// The bundled sample data, for the tests that run the programs on it.

#include <filesystem>

namespace testing_support {

// Copies every data file of data/sample (SPIN.ARM and the stock files) into `to`.
inline void copySampleData(const std::filesystem::path& to) {
  const std::filesystem::path data = std::filesystem::path(SOURCE_DIR) / "data" / "sample";
  for (const auto& file : std::filesystem::directory_iterator(data)) {
    if (file.path().extension() == ".ARM") {
      std::filesystem::copy_file(file.path(), to / file.path().filename());
    }
  }
}

}  // namespace testing_support
