#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The graphics protocol of kitty, which Ghostty, WezTerm and Konsole speak
// too: images travel as base64 in APC sequences (ESC _ G keys ; data ESC \).

// The image number the chart uses on the terminal.
inline constexpr std::uint32_t kKittyImageId = 31;

// Asks whether the terminal takes images in this protocol: a query of a
// 1 x 1 picture that it answers with "OK" for image 31 and does not keep.
// Terminals that do not speak the protocol ignore it; the device attributes
// query sent right after it marks where an answer would have been.
std::string kittyQuery();

// The standard base64 of `bytes`, padded.
std::string base64(std::string_view bytes);

// Appends the commands that show `png` with its top left corner at the
// cursor as image `id`, in chunks of at most 4096 base64 characters: the
// first names the image, its format (PNG) and that the cursor stays and no
// answer comes back; the others only whether more follow.
void encodeKitty(std::string_view png, std::uint32_t id, std::string& out);

// The command that removes image `id` from the terminal, its data included.
std::string kittyDelete(std::uint32_t id);

}  // namespace platform
