// The bit writer and the two arithmetic coders.
#include <gmock/gmock.h>

#include <random>

#include "decoder/entropy/cabac_decoder.h"
#include "encoder/entropy/bin_limit.h"
#include "encoder/entropy/cabac_encoder.h"
#include "entropy/bit_strings.h"

namespace jvt::test {
namespace {

// Each code is written behind zero to seven zero bits and followed by a single one, and the whole
// string is compared. Bits above the length, as in 0xFFFFFFFD written in 3 bits, would show up as
// ones among the earlier zeros if they were not masked. The ue(v) code of UINT32_MAX - 1 has 31
// zeros and 32 ones, 63 bits, more than one 32-bit write can hold.
TEST(BitWriter, CodesOfAnyLengthLeaveEarlierBitsAlone) {
  const auto zeros = [](size_t count) { return std::string(count, '0'); };
  const struct {
    void (*write)(BitWriter&);
    std::string digits;
  } cases[] = {
      {[](BitWriter& w) { w.WriteBits(0xFFFFFFFD, 3); }, "101"},
      {[](BitWriter& w) { w.WriteBits(0xFFFFFFFF, 0); }, ""},
      {[](BitWriter& w) { w.WriteBits(0x80000001, 32); }, "1" + zeros(30) + "1"},
      {[](BitWriter& w) { WriteUe(w, 0); }, "1"},
      {[](BitWriter& w) { WriteSe(w, -2); }, "00101"},
      {[](BitWriter& w) { WriteUe(w, 8191); }, zeros(13) + "1" + zeros(13)},
      {[](BitWriter& w) { WriteUe(w, UINT32_MAX - 1); }, zeros(31) + std::string(32, '1')},
  };
  for (const auto& c : cases) {
    for (int offset = 0; offset < 8; ++offset) {
      const std::string written = WrittenDigits([&](BitWriter& writer) {
        writer.WriteBits(0, offset);
        c.write(writer);
        writer.WriteFlag(true);
      });
      EXPECT_EQ(written, zeros(offset) + c.digits + "1");
    }
  }
}

TEST(BitWriter, FillsItsBufferToTheLastBitAndNoFurther) {
  std::array<uint8_t, 12> memory;
  memory.fill(0x55);
  BitWriter writer({memory.data(), 10});
  for (int i = 0; i < 11; ++i) writer.WriteBits(0x7F, 7);
  // A copy of the writer marks a position, here 77 bits in, but does not save the bytes: both
  // copies write to the same memory.
  const BitWriter bookmark = writer;

  for (int i = 0; i < 100; ++i) writer.WriteBits(UINT32_MAX, 32);
  EXPECT_TRUE(writer.Overflowed());
  EXPECT_EQ(writer.BitsWritten(), 77u + 3200u);
  EXPECT_EQ(writer.Bytes().size(), 10u);

  writer = bookmark;
  // The stop bit is the 78th bit, so the tenth byte gets five ones, the stop bit and two zeros,
  // 0xFC, over whatever the overflowing writes left there. The buffer is then exactly full, which
  // is no overflow; one more flag is.
  WriteTrailingBits(writer);
  EXPECT_FALSE(writer.Overflowed());
  EXPECT_THAT(std::vector(memory.begin() + 8, memory.end()),
              testing::ElementsAre(0xFF, 0xFC, 0x55, 0x55));
  writer.WriteFlag(false);
  EXPECT_TRUE(writer.Overflowed());
}

constexpr int kBypass = -1;

struct Bin {
  int context;
  bool value;
};

// H.264 9.3.4, bit by bit.
class SerialEncoder {
 public:
  std::string Encode(const std::vector<Bin>& bins, CabacContextTable contexts) {
    for (const Bin& bin : bins) {
      if (bin.context == kBypass) {
        // A bypass bin doubles low_ where halving range_ would do the same, so the decision points
        // double too: 512 and 1024 in place of 256 and 512.
        low_ = 2 * low_ + (bin.value ? range_ : 0);
        Settle(512);
      } else {
        Decision(contexts[bin.context], bin.value);
      }
    }
    // A terminating one takes the top 2 of the range. Going from 2 back to 256 takes seven
    // doublings, after which bits 9 and 8 of low_ complete the code.
    low_ += range_ - 2;
    range_ = 2;
    Renormalise();
    PutBit(low_ >> 9 & 1);
    // The first digit is dropped: low_ + range_ starts at 510, below 512, so it is 0 whatever
    // follows. The stop bit is left off because RbspOf adds it.
    return digits_.substr(1) + "01"[low_ >> 8 & 1];
  }

 private:
  void Decision(CabacContext& context, bool value) {
    const int state = context.pStateIdx(), mps = context.valMPS();
    const int range_lps = kRangeTabLps[state][range_ >> 6 & 3];
    range_ -= range_lps;
    context = CabacContext::From(std::min(state + 1, 62), mps);
    if (value != (mps != 0)) {
      // The less probable value has the upper part of the interval, so low_ moves up by the range
      // already reduced for the more probable one, and then the range is replaced.
      low_ += std::exchange(range_, range_lps);
      context = CabacContext::From(kTransIdxLps[state], state == 0 ? 1 - mps : mps);
    }
    Renormalise();
  }

  void Renormalise() {
    for (; range_ < 256; range_ *= 2, low_ *= 2) Settle(256);
  }

  // With a quarter of 256, a low_ of 100 settles a 0, and one of 600 settles a 1 and leaves 88.
  // One of 300 could still go either way, so 44 is kept and the bit is counted as outstanding.
  void Settle(int quarter) {
    if (low_ < quarter) return PutBit(0);
    const bool high = low_ >= 2 * quarter;
    low_ -= high ? 2 * quarter : quarter;
    if (high) return PutBit(1);
    ++outstanding_;
  }

  // Outstanding bits come out as the opposite of the bit that settles them: with two waiting, a 1
  // gives 100, the carry having run through, and a 0 gives 011.
  void PutBit(int bit) {
    digits_ += "01"[bit];
    digits_.append(std::exchange(outstanding_, 0), "10"[bit]);
  }

  std::string digits_;
  int low_ = 0;
  int range_ = 510;
  size_t outstanding_ = 0;
};

bool Decode(CabacDecoder& decoder, int context) {
  if (context == kBypass) return CabacDecodeBypass(decoder.engine) != 0;
  return CabacDecodeDecision(decoder.engine, decoder.contexts[context]) != 0;
}

// The bins are decoded from data with long runs of zeros. To arrive there, the encoder has to hold
// back words of ones and carry through them, which random bins would almost never make it do.
std::vector<Bin> BinsThatCarry(const CabacContextTable& contexts, std::mt19937& random) {
  std::vector<uint8_t> data(200);
  for (size_t i = 0; i < data.size(); i += 1 + (random() % 4 == 0 ? random() % 20 : 0)) {
    // The remainder is at most 254, so the first nine bits are at most 509, which keeps the
    // decoder's starting offset below its range of 510.
    data[i] = random() % 255;
  }
  BitReader reader(data);
  CabacDecoder decoder{.contexts = contexts};
  CabacStartDecoder(decoder, reader);
  std::vector<Bin> bins(random() % 1500);
  for (Bin& bin : bins) {
    bin.context = random() % 4 == 0 ? kBypass : context::kLumaPattern + random() % 8;
    bin.value = Decode(decoder, bin.context);
  }
  return bins;
}

// A run of bypass bins goes in one call when `grouped`, as the binarisations code them.
void EncodeBins(const std::vector<Bin>& bins, bool grouped, CabacEncoder& encoder) {
  for (size_t i = 0; i < bins.size();) {
    if (bins[i].context != kBypass) {
      CabacEncodeDecision(encoder, bins[i].value, bins[i].context);
      ++i;
      continue;
    }
    const int most = grouped ? kCabacMaxBypassBins : 1;
    uint32_t run = 0;
    int count = 0;
    do {
      run = run << 1 | static_cast<uint32_t>(bins[i++].value);
    } while (++count < most && i < bins.size() && bins[i].context == kBypass);
    CabacEncodeBypass(encoder.interval, encoder.output, run, count);
  }
}

TEST(CabacEngines, AgreeWithTheBitSerialCoder) {
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    CabacContextTable contexts;
    CabacInitContexts(contexts, SliceType::kP, round % 3, round % 52);
    const std::vector<Bin> bins = BinsThatCarry(contexts, random);

    const std::string code = WrittenDigits([&](BitWriter& writer) {
      CabacEncoder encoder{.contexts = contexts};
      // Three bits leave the writer within a byte, so starting the encoder has to fill it up with
      // five ones, the 11111 expected below.
      writer.WriteBits(0, 3);
      CabacStartEncoder(encoder, writer);
      EncodeBins(bins, round % 2 != 0, encoder);
      CabacEncodeTerminate(encoder, true);
      const size_t counted = CabacBitsWritten(encoder);
      CabacFlush(encoder);
      EXPECT_EQ(writer.BitsWritten(), counted + 1);
      EXPECT_EQ(CabacBinsCoded(encoder), bins.size() + 1) << "the terminating bin counts too";
    });
    ASSERT_EQ(code, "00011111" + SerialEncoder().Encode(bins, contexts)) << round;

    const std::vector<uint8_t> rbsp = RbspOf(code);
    BitReader reader(rbsp);
    reader.SkipBits(3);
    CabacDecoder decoder{.contexts = contexts};
    CabacStartDecoder(decoder, reader);
    for (const Bin& bin : bins) ASSERT_EQ(Decode(decoder, bin.context), bin.value) << round;
    EXPECT_TRUE(CabacDecodeTerminate(decoder.engine));
    EXPECT_FALSE(CabacDataRanOut(decoder));
    CabacStopDecoder(decoder, reader);
    EXPECT_EQ(reader.BitPosition(), code.size() + 1) << "behind the stop bit";
  }
}

// A CIF picture may code 96 bins for each of its 396 macroblocks and 32/3 for each byte; beyond
// that each cabac_zero_word makes room for 32 bins.
TEST(CabacZeroWords, AreTheFewestThatKeepTheBinsWithinTheLimit) {
  // 96 * 396 = 38016 bins need no bytes, and 3000 bytes add 32000, hence the step after 70016.
  // From 70017 to 70048 one word is enough; 70049 needs the second.
  const struct {
    uint64_t bins, bytes;
    int64_t words;
  } cases[] = {{38016, 0, 0},    {38017, 0, 1},    {70016, 3000, 0}, {70017, 3000, 1},
               {70048, 3000, 1}, {70049, 3000, 2}, {70080, 3000, 2}, {70081, 3000, 3}};
  for (const auto& c : cases) EXPECT_EQ(CabacZeroWordsFor(c.bins, c.bytes, 396), c.words) << c.bins;
}

}  // namespace
}  // namespace jvt::test
