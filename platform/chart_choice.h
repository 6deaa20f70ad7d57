#pragma once

namespace platform {

// Whether the terminal is asked for images in a protocol: never, as its
// answers say, or taken as granted (forced).
enum class ImageUse { Never, WhenSpoken, Always };

// How the terminal driver shows the graphics screen; driver_choice.h chooses it.
struct ChartChoice {
  bool window = false;  // try a window first
  ImageUse sixel = ImageUse::WhenSpoken;
  bool plain = false;                     // plain characters even where braille dots would show
  ImageUse kitty = ImageUse::WhenSpoken;  // kitty's graphics protocol, tried before sixel
  bool operator==(const ChartChoice&) const = default;
};

}  // namespace platform
