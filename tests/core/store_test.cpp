/*
 * Drives the reference store with hand-made slice headers and checks order counts, reference
 * marking, list building, gap filling, output order and behaviour when room runs out. Small
 * builders make the headers, and Dpb bundles the parameter set, frame pool and store that one
 * sequence of pictures shares. Start brings a picture in and numbers it, Output drains what is
 * ready, and List builds a reference list for the latest picture. The marking a picture carries is
 * executed when the next one starts, so its effects and messages appear one picture later.
 */
#include <gmock/gmock.h>

#include <string>

#include "core/store/picture_start.h"

namespace jvt {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Ids = std::vector<int>;
using enum Mmco;

constexpr int kMadeUp = -1;  // In place of the id of a frame that had no picture.

// Both lists ask for 15 + 1 = 16 entries, so that a list is not cut short before a test sees all
// of it.
SliceHeader Slice(SliceType type, bool reference, int frame_num, int lsb) {
  return {.nal_ref_idc = reference,
          .nal_unit_type = NalUnitType::kSlice,
          .slice_type = static_cast<int>(type),
          .frame_num = frame_num,
          .pic_order_cnt_lsb = lsb,
          .num_ref_idx_active_minus1 = {15, 15}};
}
SliceHeader P(int frame_num, int lsb = 0) { return Slice(SliceType::kP, true, frame_num, lsb); }
SliceHeader NonRefP(int frame_num, int lsb = 0) {
  return Slice(SliceType::kP, false, frame_num, lsb);
}
SliceHeader B(int frame_num, int lsb) { return Slice(SliceType::kB, false, frame_num, lsb); }
SliceHeader Idr(bool long_term = false) {
  SliceHeader header = Slice(SliceType::kI, true, 0, 0);
  header.nal_unit_type = NalUnitType::kIdrSlice;
  header.long_term_reference_flag = long_term;
  return header;
}

// `back` counts from the picture's own frame_num.
MarkingCommand Unmark(int back) { return {kUnmarkShortTerm, back - 1}; }
// The operand is a distance minus one: `back` 1, the preceding frame_num, is coded as 0.
MarkingCommand ToLong(int back, int index) { return {kShortToLong, back - 1, 0, index}; }
MarkingCommand SelfToLong(int index) { return {kCurrentToLong, 0, 0, index}; }

// The flag makes the commands replace the sliding window for this picture. Append reports a full
// command list, which would otherwise quietly shorten the test.
SliceHeader Marking(SliceHeader header, const std::vector<MarkingCommand>& commands) {
  header.adaptive_ref_pic_marking_mode_flag = true;
  for (const MarkingCommand& command : commands) EXPECT_TRUE(header.marking.Append(command));
  return header;
}

SliceHeader BottomDelta(SliceHeader header, int delta) {
  // Order count type 0 reads the first field and type 1 the second, so one helper serves both.
  header.delta_pic_order_cnt_bottom = header.delta_pic_order_cnt[1] = delta;
  return header;
}

// A store whose pictures are numbered from 0 in decoding order. MaxFrameNum and the lsb range
// are 16.
struct Dpb {
  explicit Dpb(int num_ref_frames, FrameKind kind = FrameKind::kNoPicture) {
    sps.num_ref_frames = num_ref_frames;
    EXPECT_EQ(pool.Init(1, {.width = 16, .height = 16, .kind = kind}), Result::kOk);
  }

  Result Start(const SliceHeader& header) {
    // On failure this returns before the numbering, so a refused picture uses up no number.
    JVT_TRY(BufMgtStartPicture(sps, header, pool, store, frame));
    frame->pixInfo.picId = started++;
    return Result::kOk;
  }

  // Takes pictures until the store has none ready; the ids come in output order.
  Ids Output() {
    Ids ids;
    while (const Frame* next = BufMgtNextOutputPicture(store)) ids.push_back(next->pixInfo.picId);
    return ids;
  }

  // Starts each picture and outputs it at once.
  void Run(const std::vector<SliceHeader>& headers) {
    for (const SliceHeader& header : headers) {
      ASSERT_EQ(Start(header), Result::kOk) << started;
      // Exactly the picture just started must come out, which also proves that frames made up by
      // the store are not output.
      ASSERT_THAT(Output(), ElementsAre(started - 1));
    }
  }

  // A list of a slice of the last picture; empty if it cannot be built.
  Ids List(const SliceHeader& header, int list = 0) {
    BufMgtRefLists lists;
    if (Failed(BufMgtReorderRefLists(header, store, *frame, lists))) return {};
    Ids ids;
    for (const Frame* entry : lists.refFrameList[list]) {
      ids.push_back(entry->pixInfo.nonExisting ? kMadeUp : static_cast<int>(entry->pixInfo.picId));
    }
    // Entries past the active size are not part of the list the slice uses.
    ids.resize(lists.activeSize[list]);
    return ids;
  }

  SeqParamSet sps;
  FreeFrameList pool;
  RefStore store;
  Frame* frame = nullptr;
  int started = 0;
};

// Type 0 is tried with wraps: after the reference at 14, lsb 2 is 12 lower and becomes 18; from
// there lsb 12 is 10 ahead and falls back to 12, while lsb 10, only 8 ahead, stays in the cycle as
// 26. Type 2 counts 2 per frame_num and one less for a non-reference, so NonRefP(0) after P(15) is
// 2 * 16 - 1 = 31.
TEST(Store, OrderCounts) {
  const struct {
    int type;
    std::vector<SliceHeader> pictures;
    std::vector<int> counts;
  } cases[] = {
      // The lsb wraps both ways; only references move its origin.
      {0,
       {Idr(), P(1, 8), P(2, 14), B(3, 8), P(3, 2), B(4, 12), B(4, 10)},
       {0, 8, 14, 8, 18, 12, 26}},
      {0, {Idr(), B(1, 14), BottomDelta(P(1, 6), -3)}, {0, -2, 3}},
      // After a reset the origin is what remains of the top field's count: 3, so 11 is ahead.
      {0, {Idr(), Marking(BottomDelta(P(1, 8), -3), {{kReset}}), P(1, 11)}, {0, 5, 11}},
      {1,
       {Idr(), P(1), B(2, 0), P(2), BottomDelta(P(3), -4), P(15), P(0)},
       {0, 6, 3, 8, 11, 62, 64}},
      {2, {Idr(), P(1), NonRefP(2), P(15), NonRefP(0), P(0), Idr()}, {0, 2, 3, 30, 31, 32, 0}},
      {2, {Idr(), P(15), Marking(P(3), {{kReset}}), P(1)}, {0, 30, 38, 2}},
  };
  for (const auto& c : cases) {
    Dpb dpb(2);
    dpb.sps.pic_order_cnt_type = c.type;
    dpb.sps.num_ref_frames_in_pic_order_cnt_cycle = 2;
    // One cycle adds 8. For frame_num 3 that is 8 + 6 = 14 for the top field and 14 + 1 - 4 = 11
    // for the bottom field with its delta, and the picture takes the smaller, 11.
    dpb.sps.offset_for_ref_frame = {6, 2};
    dpb.sps.offset_for_non_ref_pic = -3;
    dpb.sps.offset_for_top_to_bottom_field = 1;
    std::vector<int> counts;
    for (const SliceHeader& header : c.pictures) {
      // One picture at a time, so that each count is read while its frame is still the latest.
      dpb.Run({header});
      counts.push_back(dpb.frame->pixInfo.poc);
    }
    EXPECT_EQ(counts, c.counts);
  }
}

// P lists run from the newest short-term picture back, then through long-term ones by rising
// index. In "B" the counts are 0, 2, 6 and 8 around the current 4: list 0 goes down from 2 and
// then up from 6, and list 1 does the reverse. Where both lists would come out equal, the first
// two entries of list 1 are swapped.
TEST(Store, MarkingAndInitialLists) {
  const struct {
    const char* what;
    int num_ref_frames;
    std::vector<SliceHeader> pictures;
    Ids list0, list1;  // Of the last picture.
  } cases[] = {
      {"window", 2, {Idr(), P(1), NonRefP(2), P(2), P(3)}, {3, 1}},
      {"window of none", 0, {Idr(), P(1), P(2)}, {1}},
      {"long-term stays", 2, {Idr(true), P(1), P(2), P(3)}, {2, 0}},
      {"non-reference at the wrap", 2, {Idr(), P(14), P(15), NonRefP(0)}, {2, 1}},
      {"window across the wrap", 2, {Idr(), P(15), NonRefP(0), P(0), P(1), P(2)}, {4, 3}},
      {"B", 4, {Idr(), P(1, 2), P(2, 6), P(3, 8), B(4, 4)}, {1, 0, 2, 3}, {2, 3, 1, 0}},
      {"B, equal lists", 3, {Idr(true), P(1, 2), P(2, 4), B(3, 6)}, {2, 1, 0}, {1, 2, 0}},
      {"unmark across the wrap",
       3,
       {Idr(), P(13), P(14), P(15), Marking(P(1), {Unmark(2)}), P(2)},
       {4, 2, 1}},
      {"long-term order",
       4,
       {Idr(), P(1), Marking(P(2), {ToLong(2, 2), SelfToLong(1), ToLong(1, 0)}), P(3), P(4)},
       {3, 1, 2, 0}},
      {"index taken over", 4, {Idr(true), P(1), Marking(P(2), {ToLong(1, 0)}), P(3)}, {2, 1}},
      {"unmark long-term", 4, {Idr(true), Marking(P(1), {{kUnmarkLongTerm}}), P(2)}, {1}},
      {"index limit",
       4,
       {Idr(true), Marking(P(1), {SelfToLong(1)}), Marking(P(2), {{kMaxLongTermIdx, 0, 0, 0, 1}}),
        P(3)},
       {2, 0}},
      {"commands after a reset",
       2,
       {Idr(), P(1), Marking(P(2), {{kReset}, SelfToLong(0)}), P(1), P(2), P(3)},
       {4, 2}},
      {"the first picture's commands",
       2,
       {Marking(Slice(SliceType::kI, true, 5, 0), {SelfToLong(0)}), P(6), P(7), P(8)},
       {2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dpb dpb(c.num_ref_frames);
    testing::internal::CaptureStdout();
    dpb.Run(c.pictures);
    // None of these command sequences may count as an error.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dpb.List(c.pictures.back(), 0), c.list0);
    EXPECT_EQ(dpb.List(c.pictures.back(), 1), c.list1);
  }
}

// The slice has frame_num 1, so {kSubtract, 2} means 1 - 3 = -2, which wraps to 14: picture 1. A
// following {kAdd, 1} counts from there: -2 + 2 = 0, picture 3. An empty expected list stands for
// a refusal: a picture that is not there, more commands than active entries, or more than 16
// entries.
TEST(Store, Reordering) {
  using enum Reordering;
  Dpb dpb(4);
  dpb.Run({Idr(true), P(14), P(15), P(0), P(1)});  // The initial list is 3, 2, 1, 0.
  const struct {
    int active;
    std::vector<ReorderingCommand> commands;
    Ids list;
  } cases[] = {
      {4, {}, {3, 2, 1, 0}},
      {1, {{kSubtract, 2}}, {1}},  // From beyond the active entries, across the wrap.
      {3, {{kSubtract, 2}, {kAdd, 1}}, {1, 3, 2}},
      {4, {{kSubtract, 0}}, {3, 2, 1, 0}},  // PicNum 0 is not LongTermPicNum 0.
      {2, {{kLongTerm, 0, 0}}, {0, 3}},
      {6, {{kSubtract, 1}, {kSubtract, 15}}, {2, 2, 3, 1, 0}},
      {4, {{kSubtract, 5}}, {}},
      {4, {{kLongTerm, 0, 1}}, {}},
      {1, {{kSubtract, 0}, {kSubtract, 0}}, {}},
      {17, {}, {}},
  };
  for (const auto& c : cases) {
    SliceHeader header = P(1);
    header.num_ref_idx_active_minus1[0] = c.active - 1;
    header.ref_pic_list_reordering_flag[0] = true;
    for (const auto& command : c.commands) ASSERT_TRUE(header.reordering[0].Append(command));
    // The difference of addresses is the index of the failing case.
    EXPECT_EQ(dpb.List(header), c.list) << &c - cases;
  }
}

TEST(Store, GapIsFilledOnceAndInOrderAcrossTheWrap) {
  // Real pictures are needed, since a sample of a made-up frame is read below.
  Dpb dpb(5, FrameKind::kPicture);
  dpb.Run({Idr(), Marking(P(13, 2), {Unmark(13)}), P(14, 4)});
  dpb.sps.gaps_in_frame_num_value_allowed_flag = true;
  // Going from 14 to 2 skips 15, 0 and 1, so three frames are made up. The pictures that follow
  // with frame_num 2 must not fill the gap again.
  dpb.Run({NonRefP(2, 6), B(2, 5)});
  EXPECT_THAT(dpb.List(B(2, 5)), ElementsAre(2, 1));  // The made-up frames have no order count.
  dpb.Run({P(2, 8)});
  EXPECT_THAT(dpb.List(P(2)), ElementsAre(kMadeUp, kMadeUp, kMadeUp, 2, 1));
  const RefList& list = dpb.store.refLists.refFrameList[0];
  // The wrapped numbers run 1, 0, -1, -2, -3, the last two belonging to pictures 2 and 1.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i]->pixInfo.frameNumWrap, 1 - i);
  // The last luma sample of the 16 x 16 frame: made-up frames are grey.
  EXPECT_EQ(list[0]->picture.lumaPlane[255], 128);

  // From 2 to 1 the gap is 14 frames, which pushes both real references out of the window of 5.
  dpb.Run({P(1, 10)});  // Longer than the window.
  EXPECT_EQ(dpb.List(P(1)), Ids(5, kMadeUp));
}

TEST(Store, SubstituteIsMadeOnlyForInterSlicesAndNeverOutput) {
  for (const SliceHeader& header : {P(0), B(0, 0), P(7, 4)}) {
    Dpb dpb(1);
    dpb.Run({header});
    EXPECT_THAT(dpb.List(header), ElementsAre(kMadeUp));
  }
  Dpb dpb(1);
  dpb.Run({Slice(SliceType::kI, true, 3, 0)});
  // An intra picture alone gets no substitute.
  EXPECT_EQ(dpb.store.currentGop->numPics, 1u);
  // A later slice of the same picture may be P, and then the reference has to be supplied after
  // the picture has started.
  ASSERT_EQ(BufMgtEnsureReference(dpb.pool, P(3), *dpb.frame, dpb.store), Result::kOk);
  EXPECT_THAT(dpb.List(P(3)), ElementsAre(kMadeUp));
  // The lookup still finds the decoded picture and not the substitute.
  EXPECT_EQ(BufMgtFindPicture(0, dpb.store), dpb.frame);
}

// Nothing is output until several pictures wait. An IDR picture or a reset opens a new Gop, so
// picture 5 follows picture 4 although its lsb is lower.
TEST(Store, OutputFollowsGopsThenOrderCounts) {
  Dpb dpb(2);
  for (const SliceHeader& header :
       {Idr(), P(1, 6), B(2, 2), Idr(), P(1, 6), Marking(P(2, 4), {{kReset}})}) {
    ASSERT_EQ(dpb.Start(header), Result::kOk);
  }
  EXPECT_THAT(dpb.Output(), ElementsAre(0, 2, 1, 3, 4, 5));
  // The reset turns picture 7's count into 0. The B picture's lsb 14 then lies 12 above the
  // reference at 2 and wraps to -2, which puts picture 9 ahead of 7.
  for (const SliceHeader& header : {P(1, 6), Marking(P(2, 4), {{kReset}}), P(1, 2), B(2, 14)}) {
    ASSERT_EQ(dpb.Start(header), Result::kOk);
  }
  EXPECT_THAT(dpb.Output(), ElementsAre(6, 9, 7, 8));
}

TEST(Store, BadMarkingEndsTheRunIsReportedOnceAndDoesNotLast) {
  Dpb dpb(2);
  // The first command drops the IDR picture, the second names a picture that is not there, and
  // the third, which would make picture 2 long-term, must not run.
  dpb.Run({Idr(), P(1), Marking(P(2), {Unmark(2), Unmark(7), SelfToLong(0)})});
  testing::internal::CaptureStdout();
  dpb.Run({P(3)});
  // Were picture 2 long-term, it would come after picture 1.
  EXPECT_THAT(dpb.List(P(3)), ElementsAre(2, 1));
  dpb.Run({Idr()});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "MMCO error: short term reference frame for short term picture unused not found\n");

  testing::internal::CaptureStdout();
  // Each picture takes an index of its own, so the window of 2 overflows with long-term pictures;
  // the list must still end up with two entries.
  for (int i = 1; i < 40; ++i) dpb.Run({Marking(P(i % 16), {SelfToLong(i % 16)})});
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Too many long term refs\n"));
  EXPECT_EQ(dpb.List(P(7)).size(), 2u);
}

// With every Gop waiting for output the reset finds no room, after it has unmarked every
// reference. The command after it still makes its picture long-term.
TEST(Store, FailedResetDoesNotEndTheRun) {
  Dpb dpb(2);
  // Without a call to Output, each IDR picture keeps its Gop occupied.
  for (size_t i = 0; i < RefStore::kGopCount; ++i) ASSERT_EQ(dpb.Start(Idr()), Result::kOk);
  ASSERT_EQ(dpb.Start(Marking(P(1), {{kReset}, SelfToLong(0)})), Result::kOk);
  // dpb.frame moves on with the next start, so the picture that carries the commands is held here.
  const PixInfo& carrier = dpb.frame->pixInfo;
  testing::internal::CaptureStdout();
  ASSERT_EQ(dpb.Start(P(2)), Result::kOk);
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("New Gop not empty\n"));
  EXPECT_TRUE(carrier.isLongTerm);
  // The IDR pictures took the numbers below kGopCount, so this is the carrier.
  EXPECT_THAT(dpb.List(P(2)), ElementsAre(RefStore::kGopCount));
}

TEST(Store, PictureWithoutRoomIsRefusedAndLeavesNoTrace) {
  // Non-reference pictures fill up one Gop, whereas IDR pictures use up the Gops themselves.
  const struct {
    SliceHeader header;
    size_t room;
  } cases[] = {{NonRefP(1), Gop::kCapacity}, {Idr(), RefStore::kGopCount}};
  for (const auto& c : cases) {
    Dpb dpb(1);
    ASSERT_EQ(dpb.Start(Idr()), Result::kOk);
    for (size_t i = 1; i < c.room; ++i) ASSERT_EQ(dpb.Start(c.header), Result::kOk);
    EXPECT_EQ(dpb.Start(c.header), Result::kBadData);
    EXPECT_EQ(dpb.frame, nullptr);
    EXPECT_EQ(dpb.Output().size(), c.room);
    // After the refusal the store goes on, with the last accepted IDR picture as reference.
    dpb.Run({P(1)});
    EXPECT_THAT(dpb.List(P(1)), ElementsAre(c.header.IsIdr() ? c.room - 1 : 0));
  }
  Dpb dpb(1);
  dpb.sps.pic_order_cnt_type = 3;
  EXPECT_EQ(dpb.Start(Idr()), Result::kUnsupported);
  EXPECT_THAT(dpb.Output(), IsEmpty());
}

TEST(Store, ConcealmentSourceOutlivesItsGop) {
  Dpb dpb(1);
  dpb.Run({Idr()});
  // Being named as lastReference has to keep the frame from being reused once its Gop has been
  // recycled.
  const Frame* source = dpb.store.lastReference = dpb.frame;
  for (int i = 0; i < 5; ++i) {
    dpb.Run({Idr()});
    EXPECT_NE(dpb.frame, source);
  }
  // The held frame and one other suffice, so the frames of the later pictures do go back to the
  // pool.
  EXPECT_EQ(dpb.pool.FrameCount(), 2);
}

}  // namespace
}  // namespace jvt
