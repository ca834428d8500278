#include "jvt/player_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jvt::tool {
namespace {

// 41230 as "41,230".
std::string Grouped(uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

PlayerBuffer::PlayerBuffer(int peak_rate, double seconds, const FrameRate& rate)
    : cpb_(peak_rate, std::round(peak_rate * seconds), false, 1000.0 / rate.PerSecond()) {}

void PlayerBuffer::AddPicture(uint64_t bytes) {
  // The model counts the bits of a picture in 32 bits, as the encoder does. A picture of 512 MB or
  // more counts as the most that they hold, and so still as late as any.
  constexpr uint64_t kMostBits = std::numeric_limits<uint32_t>::max();
  cpb_.AddUnit(static_cast<uint32_t>(std::min(8 * bytes, kMostBits)));
}

std::string PlayerBuffer::Warning() const {
  const CPBUnderflows late = cpb_.Underflows();
  if (late.pictures == 0) return "";
  const uint64_t pictures = cpb_.units().size();
  const auto size_in_bits = static_cast<uint64_t>(cpb_.sizeInBits());
  return Grouped(late.pictures) + " of " + Grouped(pictures) +
         (late.pictures == 1 ? " pictures underflows the " : " pictures underflow the ") +
         Grouped(size_in_bits) + "-bit buffer, " + (late.pictures == 1 ? "by " : "the worst by ") +
         Grouped(late.worstBits) + " bits";
}

}  // namespace jvt::tool
