#include "component/decompressor/gamma.h"

#include <algorithm>
#include <cmath>

#include "host/host.h"

namespace jvt {
namespace {

// Below 0.2 a straight line takes the place of the power curve, which is too steep near black.
double Curve(double x, double exponent) {
  return x <= 0.2 ? x * 5 * std::pow(0.2, exponent) : std::pow(x, exponent);
}

}  // namespace

Fixed GammaRatio(Fixed source, Fixed destination) {
  const auto rounded = [](Fixed gamma) { return gamma == kGamma222 ? kGamma22 : gamma; };
  return std::clamp(Host::FixedDivide(rounded(source), rounded(destination)),
                    lumivex::kFixedOne / 4, lumivex::kFixedOne * 4);
}

void BuildGammaTables(GammaCorrection& gamma) {
  const double exponent = static_cast<double>(gamma.ratio) / lumivex::kFixedOne;
  for (int i = 0; i < 256; ++i) {
    // Video range runs from 16 to 235, and keeps clear of the reserved codes 0 and 255.
    const double y = gamma.fullRange
                         ? std::clamp(Curve(i / 255.0, exponent) * 255 + 0.5, 0.0, 255.0)
                         : std::clamp(Curve((i - 16) / 219.0, exponent) * 219 + 16.5, 1.0, 254.0);
    gamma.lumaTable[i] = static_cast<uint8_t>(y);
  }
  gamma.tableRatio = gamma.ratio;
}

}  // namespace jvt
