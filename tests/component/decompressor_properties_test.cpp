/*
 * Checks what the decompressor component answers about properties and which frame options it
 * accepts. Stream properties come from an avcC record built by FlatAvcC, without starting a
 * sequence, so the expected numbers follow from the fields of FlatFormat. Each test opens its own
 * instance, and one small buffer in the fixture receives the answers, so it has to be checked
 * before the next request overwrites it.
 */
#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "flat_stream.h"
#include "support/plug_in_test.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using testing::ElementsAre;

constexpr Code kAvc1 = FourCC("avc1"), kH264 = FourCC("h264");
constexpr Status kOk = Status::kOk;

class DecompressorProperties : public PlugInTest {
 protected:
  // The value buffer works both ways: the request finds the record's address in it and puts the
  // answer over that address. It is therefore stored afresh on each call, bytewise because the
  // buffer is an array of 32-bit words.
  Status Get(Code property_class, Code id, const Bytes& record) {
    const uint8_t* address = record.data();
    std::memcpy(value_.data(), &address, sizeof address);
    return Send(instance_.get(),
                request::kGetProperty(property_class, id, record.size(), value_.data(), &used_));
  }

  const Owned<ComponentInstance> instance_ = OpenCodec(kDecompressorType);
  std::array<uint32_t, 3> value_{};
  uint32_t used_ = 0;
};

TEST_F(DecompressorProperties, AreAnsweredFromTheRecord) {
  const Bytes record =
      FlatAvcC({.cropLeft = 1, .cropBottom = 3, .fullRange = true, .describesColour = true});
  // Two macroblocks give 32 columns, less one cropped pair: 30. One row gives 16 lines, less three
  // pairs: 10.
  const std::pair<Code, uint32_t> numbers[] = {
      {FourCC("wdth"), 30}, {FourCC("hght"), 10}, {FourCC("vfmt"), 2}, {FourCC("vdfr"), 1},
      {FourCC("clrp"), 6},  {FourCC("trnc"), 6},  {FourCC("mtrc"), 5}, {FourCC("pxar"), 14}};
  for (const auto& [id, number] : numbers) {
    ASSERT_EQ(Get(kAvc1, id, record), kOk);
    EXPECT_THAT((std::array{value_[0], used_}), ElementsAre(number, 4));
  }
  ASSERT_EQ(Get(kH264, kColorParametersId, record), kOk);
  // The ten bytes are the id and then 6, 1 and 6 as 16-bit numbers, of which the first two share a
  // word in little-endian order. Transfer 6 and matrix 5 are thus translated to 1 and 6, while
  // trnc and mtrc above give them as coded.
  EXPECT_THAT(value_, ElementsAre(kColorParametersId, 6 | 1 << 16, 6));
  EXPECT_EQ(used_, 10u);

  EXPECT_EQ(Get(kAvc1, kColorParametersId, FlatAvcC({})), Status{-2200});
  EXPECT_EQ(Get(kAvc1, kColorParametersId, Bytes(9)), Status::kBadValueSize);
  EXPECT_EQ(Get(kAvc1, FourCC("wdth"), Bytes(20)), Status{-666});
  EXPECT_EQ(Get(kAvc1, FourCC("none"), record), Status::kPropertyNotSupported);
  EXPECT_EQ(Get(FourCC("none"), FourCC("wdth"), record), Status::kPropertyNotSupported);
}

TEST_F(DecompressorProperties, Information) {
  const auto ask = [&](Code property_class, Code id) {
    return Send(instance_.get(),
                request::kGetPropertyInfo(property_class, id, &value_[0], &value_[1], &value_[2]));
  };
  ASSERT_EQ(ask(kAvc1, FourCC("pxar")), kOk);
  EXPECT_THAT(value_, ElementsAre(FourCC("long"), 4, 136));
  ASSERT_EQ(ask(kAvc1, kColorParametersId), kOk);
  EXPECT_THAT(value_, ElementsAre(FourCC("exte"), 10, 136));
  EXPECT_EQ(ask(kH264, FourCC("wdth")), Status::kPropertyNotSupported);

  ASSERT_EQ(Send(instance_.get(), request::kGetFrameOptionInfo(nullptr, kH264, FourCC("fmss"),
                                                               &value_[0], &value_[1], &value_[2])),
            kOk);
  EXPECT_THAT(value_, ElementsAre(FourCC("ui16"), 16, 10));

  CodecInfo info{};
  ASSERT_EQ(Send(instance_.get(), request::kGetCodecInfo(&info)), kOk);
  EXPECT_EQ(info.componentType, kDecompressorType);

  // The size is the big-endian number in the first four bytes, not the count of bytes passed, and
  // the prefix itself is not added.
  const uint8_t data[] = {0, 1, 2, 3};
  int32_t size = 0;
  ASSERT_EQ(Send(instance_.get(), request::kCompressedSize(nullptr, data, 4, nullptr, &size)), kOk);
  EXPECT_EQ(size, 0x010203);
}

TEST_F(DecompressorProperties, FrameOptionsCheckTheirValues) {
  Owned<FrameOptions> options;
  ASSERT_EQ(Lumivex::HubFrameOptionsNew(instance_.get(), Out(options)), kOk);
  const auto set = [&](Code id, uint32_t size, const void* value) {
    return Lumivex::HubFrameOptionsSetProperty(options.get(), kH264, id, size, value);
  };
  std::array<uint16_t, 9> list = {2, 0, 7};
  // Seven bytes hold three whole entries. The odd byte is dropped, so the last check finds 6 bytes
  // used.
  EXPECT_EQ(set(FourCC("fmbs"), 7, list.data()), kOk);
  EXPECT_EQ(set(FourCC("fmbs"), 2, nullptr), Status::kParamErr);
  EXPECT_EQ(set(FourCC("lfsz"), 2, list.data()), Status::kPropertyNotSupported);
  EXPECT_EQ(set(FourCC("usag"), 4, list.data()), Status::kParamErr);
  EXPECT_EQ(set(FourCC("usag"), 2, list.data()), Status::kBadValueSize);

  const auto get = [&](uint32_t size) {
    return Lumivex::HubFrameOptionsGetProperty(options.get(), kH264, FourCC("fmbs"), size,
                                               list.data(), &used_);
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(set(FourCC("fmbs"), 18, list.data()), Status::kBadValueSize);
  // Room for all 16 bytes is required, although the 6 stored would fit in 10.
  EXPECT_EQ(get(10), Status::kBadValueSize);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "{JVTDecoExtendedFrameOptionsSetProperty} BadValueSizeErr: size(16) < inPropValueSize(18)\n"
      "{JVTDecoExtendedFrameOptionsGetProperty} BadValueSizeErr: size(16) > inPropValueSize(10)\n");
  // The nines show which entries the read leaves alone, and the 2, 0, 7 that the refused 18 bytes
  // replaced nothing.
  list.fill(9);
  ASSERT_EQ(get(16), kOk);
  EXPECT_THAT(list, ElementsAre(2, 0, 7, 9, 9, 9, 9, 9, 9));
  EXPECT_EQ(used_, 6u);
}

}  // namespace
}  // namespace jvt::test
