// Fixed-point arithmetic, rectangles and text conversion.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "service.h"

namespace lumivex {
namespace {

constexpr Fixed kMinFixed = std::numeric_limits<Fixed>::min();
constexpr Fixed kMaxFixed = std::numeric_limits<Fixed>::max();

double FixedToDouble(Fixed value) { return static_cast<double>(value) / kFixedOne; }

Fixed DoubleToFixed(double value) {
  // NaN and values beyond the range of Fixed have no defined conversion to an integer, so NaN
  // becomes 0 and the rest are clamped before the cast.
  if (std::isnan(value)) return 0;
  return static_cast<Fixed>(
      std::clamp<double>(std::round(value * kFixedOne), kMinFixed, kMaxFixed));
}

Fixed FixedDivide(Fixed dividend, Fixed divisor) {
  // Division by zero saturates by the sign of the dividend; 0 / 0 gives the maximum.
  if (divisor == 0) return dividend < 0 ? kMinFixed : kMaxFixed;
  // Both operands carry the factor kFixedOne, which cancels out: 3.0 by 2.0 gives the plain ratio
  // 1.5, and DoubleToFixed scales it again.
  return DoubleToFixed(static_cast<double>(dividend) / divisor);
}

void RectangleSet(Rect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  *rect = {.top = top, .left = left, .bottom = bottom, .right = right};
}

// The first byte is the length, so a text has 255 characters at most.
std::string_view ViewOf(const uint8_t* text) {
  return {reinterpret_cast<const char*>(text + 1), text[0]};
}

void TextCopyPascalToC(char* to, const uint8_t* text) {
  const std::string_view view = ViewOf(text);
  // `copy` returns the number of characters written, which is where the terminator goes. `to`
  // needs room for one byte more than the text, so 256 at worst.
  to[view.copy(to, view.size())] = '\0';
}

void TextPascalToNumber(const uint8_t* text, int32_t* number) {
  std::string_view view = ViewOf(text);
  // from_chars takes a minus sign but no plus. "+12" gives 12 and "12x" also gives 12, while text
  // without a leading number, or one too large, leaves the 0 set below.
  if (view.starts_with('+')) view.remove_prefix(1);
  *number = 0;
  std::from_chars(view.data(), view.data() + view.size(), *number);
}

}  // namespace

std::span<const Service> ConversionServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::FixedDivide, FixedDivide>(),
      Serve<Lumivex::FixedToDouble, FixedToDouble>(),
      Serve<Lumivex::DoubleToFixed, DoubleToFixed>(),
      Serve<Lumivex::RectangleSet, RectangleSet>(),
      Serve<Lumivex::TextCopyPascalToC, TextCopyPascalToC>(),
      Serve<Lumivex::TextPascalToNumber, TextPascalToNumber>(),
  };
  return kServices;
}

}  // namespace lumivex
