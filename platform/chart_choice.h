#pragma once

namespace platform {

// Whether the terminal is asked for sixel images: never, as DA1 answers, or
// taken as granted (forced).
enum class SixelUse { Never, WhenSpoken, Always };

// How the terminal driver shows the graphics screen; driver_choice.h chooses it.
struct ChartChoice {
  bool window = false;  // try a window first
  SixelUse sixel = SixelUse::WhenSpoken;
  bool plain = false;  // plain characters even where braille dots would show
  bool operator==(const ChartChoice&) const = default;
};

}  // namespace platform
