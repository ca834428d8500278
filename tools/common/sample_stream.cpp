#include "common/sample_stream.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/store/picture_start.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// No picture is decoded after more than 16 that it precedes in display order (H.264 A.3.1,
// C.4.5.3). So if the next 16 pictures all follow a waiting one, no later picture can come before
// it.
constexpr size_t kPicturesAhead = 16;
// Samples without a picture do not count towards those, up to this length of the queue.
constexpr size_t kMaxSamplesAhead = 4 * kPicturesAhead;
// One place stays free for a substitute reference that a later slice of the picture may need.
constexpr size_t kGopRoom = Gop::kCapacity - 1;

bool IsSeiUnit(const EscapedUnit& unit) { return NalUnitTypeOf(unit) == NalUnitType::kSei; }

}  // namespace

SampleStream::SampleStream(std::istream& input) : reader_(input) {
  if (Failed(pool_.Init(1, {.kind = FrameKind::kNoPicture}))) throw std::bad_alloc();
}

std::optional<Sample> SampleStream::Next() {
  LookAhead();
  if (upcoming_.empty()) return std::nullopt;
  Upcoming next = std::move(upcoming_.front());
  upcoming_.pop_front();
  LookAhead();

  if (next.picture) {
    waiting_.insert(std::ranges::upper_bound(waiting_, *next.picture, &Picture::Precedes),
                    *next.picture);
  }
  while (!waiting_.empty() && (IsDue(waiting_.front()) || NextPictureLacksRoom())) {
    next.sample.due.push_back(waiting_.front().due);
    waiting_.pop_front();
  }
  return std::move(next.sample);
}

void SampleStream::LookAhead() {
  size_t pictures = std::ranges::count_if(
      upcoming_, [](const Upcoming& upcoming) { return upcoming.picture.has_value(); });
  while (pictures < kPicturesAhead && upcoming_.size() < kMaxSamplesAhead) {
    std::optional<AccessUnit> access_unit = reader_.Next();
    if (!access_unit) return;
    Upcoming& upcoming = upcoming_.emplace_back(Upcoming{{std::move(*access_unit), next_id_++}});
    if (upcoming.sample.setup) {
      BufMgtReset(store_);
      pool_.ResetAllFrames();
      ++run_;
      prev_ref_frame_num_.reset();
    }
    CheckContinuity(upcoming.sample);
    if (upcoming.sample.picture) StartPicture(*upcoming.sample.picture, upcoming);
    if (upcoming.picture) ++pictures;
  }
}

// The decoder goes on from the references that it has, or from a grey one, so only the headers show
// that some were lost (H.264 7.4.3).
void SampleStream::CheckContinuity(Sample& sample) {
  if (!sample.picture) return;
  const auto& [header, sps] = *sample.picture;
  bool lost = false;
  if (!prev_ref_frame_num_) {
    // A gradual refresh may begin at an inter picture, but is announced in SEI (D.2.7).
    lost = !IsIntraSlice(header.Type()) && std::ranges::none_of(sample.units, IsSeiUnit);
  } else if (!header.IsIdr() && !sps.gaps_in_frame_num_value_allowed_flag) {
    lost = ((header.frame_num - *prev_ref_frame_num_) & (sps.MaxFrameNum() - 1)) > 1;
  }
  if (lost && !sample.fault) sample.fault = {false, "pictures before it are missing"};
  if (header.IsReference()) prev_ref_frame_num_ = HasMmco5(header.marking) ? 0 : header.frame_num;
}

void SampleStream::StartPicture(const AccessUnit::Picture& coded, Upcoming& upcoming) {
  const MutedDiagnostics muted;
  Frame* frame = nullptr;
  // With its output never overdue, the store takes every header that the reader lets through, so
  // only memory can fail.
  if (Failed(BufMgtStartPicture(coded.sps, coded.header, pool_, store_, frame))) {
    throw std::bad_alloc();
  }
  frame->pixInfo.picId = upcoming.sample.id;
  frame->pixInfo.outputDone = true;

  const bool resets = HasMmco5(coded.header.marking);
  if (resets || coded.header.IsIdr()) ++run_;
  upcoming.picture = {run_,
                      resets ? 0 : frame->pixInfo.poc,
                      {upcoming.sample.id, GetOutputGeometry(coded.sps).window}};
  upcoming.heldCount = store_.currentGop->numPics;
  for (const Frame* held : store_.currentGop->Pictures()) {
    if (!held->pixInfo.nonExisting) upcoming.heldIds.push_back(held->pixInfo.picId);
  }
}

bool SampleStream::IsDue(const Picture& picture) const {
  return std::ranges::none_of(upcoming_, [&](const Upcoming& later) {
    return later.picture && later.picture->Precedes(picture);
  });
}

// Only a stream that reorders further than it may gets here. Showing a picture early loses less
// than having the decoder refuse the next.
bool SampleStream::NextPictureLacksRoom() const {
  if (upcoming_.empty()) return false;
  const Upcoming& next = upcoming_.front();
  const size_t only_waiting = std::ranges::count_if(waiting_, [&](const Picture& picture) {
    return std::ranges::find(next.heldIds, picture.due.sampleId) == next.heldIds.end();
  });
  return next.picture && next.heldCount + only_waiting > kGopRoom;
}

}  // namespace jvt
