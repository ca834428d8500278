#include "encoder/picture_bound.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

#include "encoder/entropy/bin_limit.h"
#include "encoder/headers/parameter_set_writer.h"

namespace jvt::test {
namespace {

// The room of a picture takes the VCL bytes to be at most the larger of what its slices take and
// MinVclBytesFor + 2, however many cabac_zero_words the slices are given. Escaped, each word is 3
// bytes; unescaped, in the tagged framing, it is 2 beside raw bytes that never outnumber the
// escaped ones.
TEST(PictureBound, CabacZeroWordsNeverTakeAPicturePastItsFloorAndTwoBytes) {
  constexpr int kMbs = 396;
  for (uint64_t bins = 30'000; bins < 2'000'000; bins += 997) {
    const uint64_t floor = MinVclBytesFor(bins, kMbs);
    for (uint64_t escaped = 0; escaped <= floor + 4; escaped += 1 + escaped / 64) {
      const auto words = static_cast<uint64_t>(CabacZeroWordsFor(bins, escaped, kMbs));
      ASSERT_LE(escaped + kEscapedCabacZeroWordBytes * words, std::max(escaped, floor + 2))
          << bins << " bins, " << escaped << " bytes";
      for (const uint64_t raw : {escaped * 2 / 3, escaped}) {
        ASSERT_LE(raw + kCabacZeroWordBytes * words, std::max(raw, floor + 2))
            << bins << " bins, " << raw << " raw bytes";
      }
    }
  }
}

// Every field of the message at its longest.
TEST(PictureBound, HoldsTheLongestBufferingPeriodSei) {
  const SeiBufferingPeriod sei = {.seq_parameter_set_id = 31,
                                  .initial_cpb_removal_delay = {UINT32_MAX},
                                  .initial_cpb_removal_delay_offset = {UINT32_MAX}};
  HrdParameters hrd;
  hrd.initial_cpb_removal_delay_length_minus1 = 31;
  std::array<uint8_t, 64> bytes{};
  BitWriter writer(bytes);
  Push_SEI_BufferingPeriod(sei, hrd, writer);
  EXPECT_EQ(writer.BitsWritten() % 8, 0u);
  EXPECT_EQ(writer.BitsWritten() / 8, kMaxBufferingPeriodSeiBytes);
}

}  // namespace
}  // namespace jvt::test
