/*
 * Checks the memory that pictures live in: how padding fills the area around a picture, and how
 * the pool hands out frames, grows, and takes them back. A frame is held by flags that its users
 * set on it directly, so the pool tests work by setting and clearing those.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/frame_pool.h"

namespace jvt {
namespace {

TEST(PictureBuffer, PaddingFillsTheMarginAndKeepsEveryRealSample) {
  const struct {
    int width, height, chroma_bytes, chroma_rows;
  } cases[] = {{32, 16, 32, 8}, {100, 50, 100, 25}, {101, 51, 102, 26}, {15, 1, 16, 1}};
  for (const auto& c : cases) {
    PictureBuffer picture;
    AllocPictureBuffer(c.width, c.height, picture);
    // One fill covers both planes, as chroma follows luma in memory. The 1 differs from each
    // padding value.
    std::fill_n(picture.lumaPlane, picture.LumaBytes() + picture.ChromaBytes(), 1);
    PadPictureBuffer(picture);
    for (int i = 0; i < picture.LumaBytes(); ++i) {
      const int x = i % picture.stride, y = i / picture.stride;
      ASSERT_EQ(picture.lumaPlane[i], x < c.width && y < c.height ? 1 : 0x80) << c.width;
      if (i >= picture.ChromaBytes()) continue;
      // Below the picture, chroma is 0x80 over the full stride, the corner included; 0x10 is only
      // to the right of real rows.
      const int chroma = y >= c.chroma_rows ? 0x80 : x >= c.chroma_bytes ? 0x10 : 1;
      ASSERT_EQ(picture.chromaPlane[i], chroma) << c.width << " at " << x << "," << y;
    }
  }
}

TEST(FramePool, GrowsWhileFramesAreHeldUpToItsLimit) {
  FreeFrameList pool;
  ASSERT_EQ(pool.Init(1, {.kind = FrameKind::kNoPicture}), Result::kOk);
  Frame* last = nullptr;
  for (int i = 1; i <= FreeFrameList::kMaxFrames; ++i) {
    ASSERT_TRUE(last = pool.GetFreeFrame());
    (i % 2 ? last->refStoreBusy : last->lookAheadBusy) = true;
    ASSERT_EQ(last->poolId, i);
  }
  EXPECT_EQ(pool.GetFreeFrame(), nullptr);

  // Only refStoreBusy is cleared, which odd turns of the loop set. An even kMaxFrames would leave
  // this frame held by lookAheadBusy.
  last->pixInfo.isReference = true;
  last->refStoreBusy = false;
  EXPECT_EQ(pool.GetFreeFrame(), last);
  EXPECT_FALSE(last->pixInfo.isReference);
}

TEST(FramePool, ARecycledFrameIsNoLongerThePictureThatWasReferredTo) {
  FreeFrameList pool;
  ASSERT_EQ(pool.Init(2, {16, 16}), Result::kOk);
  Frame& reference = *pool.GetFreeFrame();
  Frame& user = *pool.GetFreeFrame();
  user.refStoreBusy = true;
  EXPECT_TRUE(IsPictureNamedBy(reference, user, reference.poolId));
  // With `user` held, only `reference` can come back. Its pool ID is the same as before, so the ID
  // alone can't tell the two pictures apart.
  ASSERT_EQ(pool.GetFreeFrame(), &reference);
  EXPECT_FALSE(IsPictureNamedBy(reference, user, reference.poolId));
}

TEST(FramePool, AFailedAllocationIsReported) {
  FreeFrameList pool;
  EXPECT_EQ(
      pool.Init(1, {.width = 16, .height = 16, .outfit = [](Frame&) { throw std::bad_alloc(); }}),
      Result::kOutOfMemory);
  EXPECT_EQ(pool.GetFreeFrame(), nullptr);
}

}  // namespace
}  // namespace jvt
