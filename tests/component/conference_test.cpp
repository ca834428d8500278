// A compressor and a decompressor at the two ends of a conference, with feedback between them.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

#include "component/compression_driver.h"
#include "component/frame_options.h"
#include "core/bits.h"
#include "lumivex/decompression_sequence.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;
using testing::ElementsAre;
using testing::IsEmpty;
using Bytes = std::vector<uint8_t>;
using Slices = std::vector<uint16_t>;

class Receiver {
 public:
  // The sender must have been started, because the decoder is opened with the configuration read
  // from it. A pixel takes two bytes, which gives both the row length and the size of the picture.
  Receiver(const CompressionDriver& sender, int width, int height)
      : picture(2 * width * height), row_bytes_(2 * width) {
    Bytes avcc;
    EXPECT_EQ(sender.sequence.ReadAvcC(avcc), kOk);
    EXPECT_EQ(sequence_.Open(NewAvcDescription(kCodecTypeAvc1, width, height, avcc)), kOk);
    EXPECT_EQ(Lumivex::HubFrameOptionsNew(sequence_.instance(), Out(options_)), kOk);
    const auto usage = ClientUsage::kPalaver;
    Lumivex::HubFrameOptionsSetProperty(options_.get(), kH264PropertyClass, kClientUsageId, 4,
                                        &usage);
    // The request holds a bare pointer, so the options must last as long as samples are played.
    // Each played sample leaves its report in them.
    sequence_.request().frameOptions = options_.get();
  }

  void Play(const Bytes& sample) {
    SequenceFrame frame;
    EXPECT_EQ(sequence_.Begin(frame, sample), kOk);
    EXPECT_TRUE(sequence_.Decode(frame) && sequence_.Draw(frame, picture.data(), row_bytes_));
    sequence_.End(frame);
  }

  // Offers 16 bytes, room for eight numbers, and cuts the list to what was filled in. If nothing
  // is reported, used stays 0 and the list is empty.
  Slices Reported(Code id) const {
    Slices slices(kMaxNumSlicesForPalaver);
    uint32_t used = 0;
    Lumivex::HubFrameOptionsGetProperty(options_.get(), kH264PropertyClass, id, 16, slices.data(),
                                        &used);
    slices.resize(used / 2);
    return slices;
  }

  Bytes picture;

 private:
  int row_bytes_;
  DecompressionSequence sequence_;
  Owned<FrameOptions> options_;
};

// Each unit follows its length in four big-endian bytes, so a step is 4 plus that length. The
// index counts from 0 and must be less than the number of units, or the walk leaves the sample.
Bytes WithoutUnit(Bytes sample, int index) {
  auto unit = sample.begin();
  for (int i = 0; i < index; ++i) unit += 4 + LoadBigEndian32(&*unit);
  sample.erase(unit, unit + 4 + LoadBigEndian32(&*unit));
  return sample;
}

class Conference : public PlugInTest {
 protected:
  // Sends the key frame, whose report names all slices.
  void Call(int width, int height) {
    clip_ = MakeClip(Scene::kPan, width, height, 6);
    sender_.SetUsage(ClientUsage::kPalaver);
    sender_.SetBitRate(2000000);
    ASSERT_EQ(sender_.Start(width, height), kOk);
    const Bytes key_frame = SendFrame();
    receiver_.emplace(sender_, width, height).Play(key_frame);
    all_slices_ = receiver_->Reported(kRefreshedSlicesId);
  }

  // A conference has no delay: the sample is there at once.
  Bytes SendFrame(Code option_id = kRefreshedSlicesId, const Slices& numbers = {}) {
    const auto options = sender_.NewFrameOptions();
    if (!numbers.empty()) {
      Lumivex::HubFrameOptionsSetProperty(options.get(), kH264PropertyClass, option_id,
                                          2 * numbers.size(), numbers.data());
    }
    // The count of samples doubles as the index of the next frame, which works only while each
    // frame gives its sample at once. The clip has six frames, and at() throws beyond them.
    const size_t frame = sender_.samples.size();
    EXPECT_EQ(sender_.Encode(clip_.at(frame), TimingOf(frame), options.get()), kOk);
    return sender_.samples.at(frame).bytes;
  }

  // Loses slice 2 of a picture, and answers the slices that were refreshed to heal it.
  Slices LoseAndHeal() {
    // A second receiver that loses nothing. It starts from the same key frame, so a difference
    // between the two pictures comes from the loss alone.
    Receiver lucky(sender_, clip_[0].width, clip_[0].height);
    lucky.Play(sender_.samples.at(0).bytes);
    const auto pictures_agree = [&](const Bytes& sample, const Bytes& received) {
      lucky.Play(sample);
      receiver_->Play(received);
      return lucky.picture == receiver_->picture;
    };
    Bytes sample = SendFrame();
    EXPECT_FALSE(pictures_agree(sample, WithoutUnit(sample, 2)));
    // The feedback claims that all slices arrived, so the sender refreshes nothing and the damage
    // stays. Only the next frame, whose list leaves out the lost slice, heals it, and the one
    // after shows that it stays healed.
    sample = SendFrame(kRefreshedSlicesId, all_slices_);
    EXPECT_FALSE(pictures_agree(sample, sample));
    EXPECT_THAT(receiver_->Reported(kRefreshedSlicesId), IsEmpty());

    Slices received = all_slices_;
    received.erase(received.begin() + 2);
    sample = SendFrame(kRefreshedSlicesId, received);
    EXPECT_TRUE(pictures_agree(sample, sample));
    Slices refreshed = receiver_->Reported(kRefreshedSlicesId);
    sample = SendFrame();
    EXPECT_TRUE(pictures_agree(sample, sample));
    EXPECT_EQ(sender_.Types(), "KPPPP");
    return refreshed;
  }

  Clip clip_;
  CompressionDriver sender_;
  std::optional<Receiver> receiver_;
  Slices all_slices_;
};

TEST_F(Conference, LossIsHealedWithoutAKeyFrame) {
  Call(320, 240);
  ASSERT_EQ(all_slices_.size(), 5u);
  EXPECT_EQ(LoseAndHeal(), all_slices_);
}

TEST_F(Conference, OfFourStackedPicturesOnlyTheDamagedOneIsRefreshed) {
  Call(160, 512);
  ASSERT_EQ(all_slices_.size(), 8u);
  // 160 by 512 is 320 macroblocks, so eight equal slices have 40 each, and each of the four
  // pictures of 80 macroblocks has two. The lost slice 2 starts at macroblock 80, in the second
  // picture, whose slices start at 80 and 120.
  EXPECT_THAT(LoseAndHeal(), ElementsAre(80, 120));
}

TEST_F(Conference, ListedSlicesAreSkipped) {
  Call(320, 240);
  const Slices listed = {all_slices_.at(1), all_slices_.at(4)};
  receiver_->Play(SendFrame(kSkippedSlicesId, listed));
  EXPECT_EQ(receiver_->Reported(kSkippedSlicesId), listed);
  receiver_->Play(SendFrame());
  // The list held for one frame only: without options of its own the next frame skips nothing.
  EXPECT_THAT(receiver_->Reported(kSkippedSlicesId), IsEmpty());
}

}  // namespace
}  // namespace jvt::test
