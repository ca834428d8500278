/*
 * Checks which component requests each codec handles, which it declines and which it hands to the
 * base codec. An injected host failure makes the handing over visible: a request that reaches the
 * base codec comes back as out of memory, while one answered by the codec itself never meets the
 * fault.
 */
#include <algorithm>
#include <initializer_list>

#include "support/plug_in_test.h"

namespace jvt::test {
namespace {

using namespace lumivex;

bool Contains(std::initializer_list<int> selectors, int selector) {
  return std::ranges::find(selectors, selector) != selectors.end();
}

class Dispatch : public PlugInTest {
 protected:
  // Every selector that is not handled is declined or reaches the base codec.
  static void ExpectTable(Code component_type, std::initializer_list<int> handled,
                          bool (*declined)(int selector)) {
    const auto instance = OpenCodec(component_type);
    for (int16_t selector = -300; selector < 0x310; ++selector) {
      SCOPED_TRACE(selector);
      const bool own = Contains(handled, selector);
      // The next call to the base codec fails, so a selector the codec does not know gives out of
      // memory here. Asked again below, with that fault spent, it gives 0.
      Lumivex::HostFailCall(Lumivex::ComponentSendRequest.kSelector, 1);
      EXPECT_EQ(Send(instance.get(), request::kCanDo(selector)),
                own ? Status{1} : Status::kOutOfMemory);
      // Handled selectors are only asked about, not sent. The last one, 0x30F, is delegated and so
      // uses up this fault before the requests after the loop.
      Lumivex::HostFailCall(Lumivex::ComponentPassToDelegate.kSelector, 1);
      if (own) continue;
      EXPECT_EQ(Send(instance.get(), request::kCanDo(selector)), Status{0});
      EXPECT_EQ(Send(instance.get(), {.what = selector}),
                declined(selector) ? Status::kUnimplemented : Status::kOutOfMemory);
    }
    EXPECT_EQ(Send(instance.get(), request::kVersion()), Status{0x30001});
    EXPECT_EQ(Send(instance.get(), request::kTarget(instance.get())), Status::kOk);
  }
};

TEST_F(Dispatch, CompressorTable) {
  ExpectTable(kCompressorType, {-13, -12, -11, -6, -4, -3, -2, -1, 0,  2,  12, 13,
                                55,  56,  57,  58, 59, 60, 61, 62, 63, 64, 65, 66},
              [](int selector) { return selector >= -13 && selector <= 66; });
}

TEST_F(Dispatch, DecompressorTable) {
  ExpectTable(kDecompressorType,
              {-12, -11, -6, -4, -3, -2,    -1,    0,     8,     16,    40,    41,    61,
               62,  63,  64, 65, 66, 0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x20F},
              [](int selector) {
                // Only these five are declined. Other gaps, such as 1 or 0x207, go to the base
                // codec, whereas the compressor declines each gap from -13 to 66.
                return Contains({-10, -9, -8, -7, -5}, selector);
              });
}

TEST_F(Dispatch, NullWhereAnAddressIsNeededIsRefused) {
  const auto instance = OpenCodec(kDecompressorType);
  for (const int16_t selector : {0, 8, 16, 40, 41, 61, 63, 0x200, 0x201, 0x202, 0x204}) {
    EXPECT_EQ(Send(instance.get(), {.what = selector}), Status::kParamErr) << selector;
  }
  // This request carries no address, and it still succeeds after all the refusals on the same
  // instance.
  EXPECT_EQ(Send(instance.get(), request::kBandsWillStart()), Status::kOk);
}

}  // namespace
}  // namespace jvt::test
