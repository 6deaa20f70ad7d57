/*
 * Builds kitty graphics commands as strings for the caller to send; nothing here writes to the
 * terminal. Picture data passes through base64 and is then cut into chunks, each wrapped in its
 * own escape sequence.
 */
#include "platform/kitty.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::string_view kStart = "\x1b_G";
constexpr std::string_view kEnd = "\x1b\\";
constexpr std::size_t kChunk = 4096;
constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string kittyQuery() {
  // The data is one RGB pixel of three zero bytes.
  return std::string(kStart) + "i=" + std::to_string(kKittyImageId) + ",s=1,v=1,a=q,t=d,f=24;AAAA" +
         std::string(kEnd);
}

std::string base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n input bytes fill n + 1 digits and the rest is padding: "f" gives the group 0x660000,
    // digits 25 and 32, so "Zg==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

void encodeKitty(std::string_view png, std::uint32_t id, std::string& out) {
  if (png.empty()) return;
  const std::string data = base64(png);
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    // Strictly less, so data that ends on a chunk boundary, such as 3072 bytes making 4096
    // characters, gets no empty chunk after it.
    const bool more = at + kChunk < data.size();
    out += kStart;
    if (at == 0) out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",";
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kChunk);
    out += kEnd;
  }
}

std::string kittyDelete(std::uint32_t id) {
  return std::string(kStart) + "a=d,d=I,q=2,i=" + std::to_string(id) + std::string(kEnd);
}

}  // namespace platform
