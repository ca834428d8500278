/*
 * Checks that a stream cut into samples keeps a decoder in step, using headers alone and no
 * macroblock data. Bytes, read from stream files or built from syntax tables, go through Play,
 * which opens a new HeaderDecoder at each setup, pushes the samples and compares the decoder's
 * output with the pictures that each sample lists as due. These comparisons run inside Play, so a
 * test that drops its result still checks them. The tests add their own claims about faults,
 * sample sizes, picture counts and reordering. The last one exercises AnnexBReader alone.
 */
#include "common/sample_stream.h"

#include <gmock/gmock.h>

#include <random>
#include <sstream>

#include "core/store/picture_start.h"
#include "decoder/headers/sei_parser.h"
#include "decoder/headers/slice_header_parser.h"
#include "platform/diagnostics.h"
#include "support/header_syntax.h"
#include "support/streams.h"

namespace jvt {
namespace {

using test::IdrSlice;
using test::Pps;
using test::PSlice;
using test::Sps;
using test::Syntax;
using testing::ElementsAre;
using testing::HasSubstr;

// A decoder up to the slice data: parsers, store and lists, with frames that have no samples.
class HeaderDecoder {
 public:
  explicit HeaderDecoder(const DecoderSetup& setup) {
    EXPECT_EQ(sets_.StoreSeqParamSet(Unescaped(setup.sps)), Result::kOk);
    EXPECT_EQ(sets_.StorePicParamSet(Unescaped(setup.pps)), Result::kOk);
    EXPECT_EQ(pool_.Init(1, {.kind = FrameKind::kNoPicture}), Result::kOk);
  }

  // Returns how many units failed.
  int Push(const Sample& sample) {
    std::vector<uint8_t> bytes = FrameSample(sample.units, NalFraming::kLength4);
    NalUnitList units;
    SplitLengthPrefixedNalUnits(bytes, 4, units);
    // Cleared so that the first slice of this sample starts a picture. Later slices find it set
    // and join that picture.
    frame_ = nullptr;
    int failures = 0;
    // A failed unit counts as one, and the units after it are still taken.
    for (const auto unit : units) failures += Failed(Take(unit));
    // NextOutput reports this id later, perhaps many samples on. Without a started picture there
    // is nothing to mark.
    if (frame_) frame_->pixInfo.picId = sample.id;
    return failures;
  }

  // Takes one picture per call, or gives -1 if none is ready. The signed 64-bit result keeps -1
  // apart from the unsigned 32-bit ids that Play collects.
  int64_t NextOutput() {
    const Frame* frame = BufMgtNextOutputPicture(store_);
    return frame ? int64_t{frame->pixInfo.picId} : -1;
  }

 private:
  // The order of units matters: a slice header is parsed with the sets stored before it, and the
  // picture must be started before its references are completed and its lists reordered.
  Result Take(std::span<const uint8_t> unit) {
    BitReader reader(unit);
    const NalUnitType type = NalUnitTypeOf(unit);
    if (type == NalUnitType::kSps) return sets_.StoreSeqParamSet(unit);
    if (type == NalUnitType::kPps) return sets_.StorePicParamSet(unit);
    if (type == NalUnitType::kSei) return Pull_SEI_Messages(reader, sets_, sei_);
    if (!IsSlice(type)) return Result::kOk;
    SliceHeader header;
    JVT_TRY(PullSliceHeader(reader, sets_, header));
    const SeqParamSet& sps = *sets_.FindActiveSets(header.pic_parameter_set_id).sps;
    if (!frame_) JVT_TRY(BufMgtStartPicture(sps, header, pool_, store_, frame_));
    JVT_TRY(BufMgtEnsureReference(pool_, header, *frame_, store_));
    BufMgtRefLists lists;
    return BufMgtReorderRefLists(header, store_, *frame_, lists);
  }

  ParameterSetTable sets_;
  SeiState sei_;
  FreeFrameList pool_;
  RefStore store_;
  Frame* frame_ = nullptr;
};

struct Playback {
  std::vector<Sample> samples;
  std::vector<uint32_t> shown;
  int failures = 0;
  std::optional<StreamFault> fault;  // The first.
};

// Whatever the stream, the decoder must hand out exactly the pictures that are announced.
Playback Play(const std::vector<uint8_t>& bytes) {
  std::istringstream input(std::string(bytes.begin(), bytes.end()));
  SampleStream stream(input);
  Playback playback;
  std::optional<HeaderDecoder> decoder;
  while (std::optional<Sample> sample = stream.Next()) {
    // A new decoder replaces the old one together with its store, so whatever the old one could
    // still output must have been announced by an earlier sample.
    if (sample->setup) {
      EXPECT_TRUE(!decoder || decoder->NextOutput() == -1);
      decoder.emplace(*sample->setup);
    }
    // The push comes before the comparison, because a sample can announce its own picture: an IDR
    // picture may be due at once.
    if (decoder) playback.failures += decoder->Push(*sample);
    for (const DuePicture& due : sample->due) {
      EXPECT_EQ(decoder->NextOutput(), due.sampleId);
      playback.shown.push_back(due.sampleId);
    }
    if (!playback.fault) playback.fault = sample->fault;
    playback.samples.push_back(std::move(*sample));
  }
  // After the last sample nothing may be left waiting, or a picture would be lost without notice.
  EXPECT_TRUE(!decoder || decoder->NextOutput() == -1);
  return playback;
}

Playback Play(const std::vector<Syntax>& units) {
  std::vector<EscapedUnit> escaped;
  for (const Syntax& syntax : units) escaped.push_back(syntax.Escaped());
  return Play(FrameSample(escaped, NalFraming::kStartCodes));
}

class StreamHeaders : public testing::TestWithParam<std::string> {};

// The diagnostics on standard output are captured around Play, so a complaint about marking
// commands or too many frames fails the test even where every unit succeeds. The number of
// pictures must match the recorded checksums.
TEST_P(StreamHeaders, ParseListAndYieldEveryPicture) {
  JVT_REQUIRE_STREAM(GetParam());
  testing::internal::CaptureStdout();
  const Playback playback = Play(test::ReadStream(GetParam()));
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::Not(testing::ContainsRegex("MMCO|[Tt]oo many")));
  EXPECT_FALSE(playback.fault);
  EXPECT_EQ(playback.failures, 0);
  EXPECT_EQ(playback.shown.size(), test::ReadChecksums(GetParam()).pictures.size());
}

INSTANTIATE_TEST_SUITE_P(, StreamHeaders, testing::ValuesIn(test::DecodableStreams()),
                         test::StreamTestName);

TEST(SampleStream, SaysWhyAStreamIsRefused) {
  const std::pair<const char*, const char*> cases[] = {{"refused/field-coding", "field coding"},
                                                       {"refused/high-profile", "High profile"},
                                                       {"refused/slice-groups", "slice groups"},
                                                       {"refused/sp-slices", "SP or SI"}};
  for (const auto& [name, reason] : cases) {
    JVT_REQUIRE_STREAM(name);
    // A stream that is accepted by mistake yields a default fault here, so the expectations below
    // fail instead of the access throwing.
    const StreamFault fault = Play(test::ReadStream(name)).fault.value_or(StreamFault{});
    EXPECT_TRUE(fault.unsupported) << name;
    EXPECT_THAT(fault.reason, HasSubstr(reason));
  }
}

// Flips bits in slices and relies on the comparisons in Play: damaged input may cause faults and
// failed units, but the announced pictures must still be those that the decoder outputs.
TEST(SampleStream, StaysInStepWithTheDecoderOnDamagedInput) {
  const MutedDiagnostics muted;
  // The fixed seed makes each run damage the same bits, so a failure can be repeated.
  std::mt19937 random(1);
  for (const char* name : {"generated/marking-cavlc-1", "generated/gaps-cabac-2",
                           "generated/poc-cavlc-3", "generated/slices-cabac-1"}) {
    std::vector<uint8_t> stream = test::ReadStream(name);
    std::istringstream input(std::string(stream.begin(), stream.end()));
    AnnexBReader reader(input);
    std::vector<EscapedUnit> units;
    while (auto unit = reader.Next()) units.push_back(*unit);
    for (int round = 0; round < 50; ++round) {
      std::vector<EscapedUnit> damaged = units;
      for (int i = 0; i < 10; ++i) {
        // The first two units are spared. Ten picks are made per round, and picks of other units
        // than slices change nothing, so a round may flip fewer than ten bits. Each flip falls in
        // the first eight bytes, where it hits the unit type or the slice header.
        EscapedUnit& unit = damaged[2 + random() % (damaged.size() - 2)];
        if (IsSlice(NalUnitTypeOf(unit)))
          unit[random() % std::min<size_t>(unit.size(), 8)] ^= 1 << random() % 8;
      }
      EXPECT_FALSE(Play(FrameSample(damaged, NalFraming::kStartCodes)).shown.empty());
    }
  }
  for (const std::string& name : test::StreamsIn({"damaged"})) {
    JVT_REQUIRE_STREAM(name);
    Play(test::ReadStream(name));
  }
}

TEST(SampleStream, FindsPictureBoundaries) {
  const Syntax late = IdrSlice().With("first_mb", 6);
  const Syntax delimiter = {{"", 8, 9}, {"", 3, 0}};
  // A repeated PPS is not handed on again, so the spliced streams give a sample of two units, SPS
  // and slice. A changed one travels with the slice that needs it: the PPS before a picture counts
  // in the second sample, giving 1 and 2.
  const struct {
    const char* what;
    std::vector<Syntax> units;
    std::vector<size_t> sizes;  // Units per sample.
  } cases[] = {
      {"any slice order", {late, IdrSlice(), late.With("idr_id", 1)}, {2, 1}},
      {"a PPS inside a picture", {IdrSlice(), Pps().With("id", 1), late.With("pps", 1)}, {3}},
      {"a PPS before a picture", {IdrSlice(), Pps().With("qp", 1), PSlice()}, {1, 2}},
      {"a doubled slice", {IdrSlice(), IdrSlice(), late}, {3}},
      {"spliced streams", {IdrSlice(), Sps(), Pps(), IdrSlice()}, {1, 2}},
      {"a delimiter", {IdrSlice(), delimiter, late}, {1, 2}},
      {"an unreadable picture", {IdrSlice(), PSlice().With("pps", 9), PSlice()}, {1, 1, 1}},
      {"units after the last slice", {IdrSlice(), Sps()}, {1, 1}},
  };
  for (const auto& c : cases) {
    // Every case follows this first picture. Its idr_id of 9 differs from that of the case's own
    // slices, which therefore open a new sample.
    std::vector<Syntax> units = {Sps(), Pps(), IdrSlice().With("idr_id", 9)};
    units.insert(units.end(), c.units.begin(), c.units.end());
    std::vector<size_t> sizes;
    for (const Sample& sample : Play(units).samples) {
      // Sample 0 is the common first picture, so it is left out of the expected sizes.
      if (sample.id > 0) sizes.push_back(sample.units.size());
    }
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
}

// The PPS with id 5 arrives before the size change, but its first slice comes after it. No failure
// in the last picture shows that the new decoder received that set too.
TEST(SampleStream, NewPictureSizeOpensADecoderThatKnowsEverySet) {
  const Playback playback =
      Play({Sps(), Pps(), Pps().With("id", 5), IdrSlice(), PSlice().With("lsb", 8),
            Sps().With("width", 0), IdrSlice(), PSlice().With("pps", 5)});
  EXPECT_EQ(playback.failures, 0);
  EXPECT_THAT(playback.shown, ElementsAre(0, 1, 2, 3));
  EXPECT_TRUE(playback.samples[2].setup);
  // Both earlier pictures have left the old decoder, so the first one due here is sample 2 itself.
  // A coded width of 0 means one macroblock, hence 16 samples.
  EXPECT_EQ(playback.samples[2].due.at(0).window.width, 16);
}

TEST(SampleStream, OnlyWhatASliceNeedsIsAFault) {
  const Syntax field_sps = Sps().With("frames_only", 0), groups = Pps().With("slice_groups", 1);
  const Syntax recovery_point = {{"nal", 8, 6}, {"type", 8, 6}, {"size", 8, 1}, {"", 8, 0x51}};
  // Gives each picture its own PPS id, with one SPS for all. With 33 ids and a single IDR picture,
  // ids 0 to 31 fill the table and the last picture is refused, which leaves 32. With an IDR
  // picture each time, a new decoder can be opened before the table is full, so all 70 come out.
  const auto numbered = [](int count, bool idr) {
    std::vector<Syntax> units = {Sps()};
    for (int id = 0; id < count; ++id) {
      units.push_back(Pps().With("id", id));
      // The frame number wraps at 16, so picture 17 carries 1, while the picture order count keeps
      // rising.
      units.push_back(idr || id == 0 ? IdrSlice().With("idr_id", id)
                                     : PSlice().With("frame_num", id % 16).With("lsb", id));
      units.back() = units.back().With("pps", id);
    }
    return units;
  };
  const struct {
    const char* what;
    std::vector<Syntax> units;
    size_t pictures;
    const char* reason;  // Empty if the stream is sound.
  } cases[] = {
      {"a PPS before its SPS", {Pps(), Sps(), IdrSlice()}, 1, ""},
      {"unused sets",
       {Sps(), field_sps.With("id", 1), Pps(), groups.With("id", 1),
        Pps().With("id", 2).With("sps", 7), IdrSlice()},
       1,
       ""},
      {"a refused SPS replaces one",
       {Sps(), Pps(), IdrSlice(), field_sps, IdrSlice(), Sps(), IdrSlice()},
       2,
       "field coding"},
      {"a refused PPS replaces one",
       {Sps(), Pps(), IdrSlice(), groups, PSlice()},
       1,
       "slice groups"},
      {"a new id at each IDR picture", numbered(70, true), 70, ""},
      {"too many ids after one", numbered(33, false), 32, "more than 32"},
      {"a lost reference", {Sps(), Pps(), IdrSlice(), PSlice().With("frame_num", 2)}, 2, "missing"},
      {"a lost IDR picture", {Sps(), Pps(), PSlice()}, 1, "missing"},
      {"a gradual refresh", {Sps(), Pps(), recovery_point, PSlice()}, 1, ""},
      {"an allowed gap",
       {Sps().With("gaps", 1), Pps(), IdrSlice(), PSlice().With("frame_num", 2)},
       2,
       ""},
  };
  const MutedDiagnostics muted;
  for (const auto& c : cases) {
    // Also labels the expectations that fail inside Play, which do not know the case.
    SCOPED_TRACE(c.what);
    const Playback playback = Play(c.units);
    EXPECT_EQ(playback.shown.size(), c.pictures);
    EXPECT_EQ(playback.fault.has_value(), *c.reason != 0);
    EXPECT_THAT(playback.fault.value_or(StreamFault{}).reason, HasSubstr(c.reason));
  }
}

// An IDR picture, then `count` pictures in the reverse of display order.
Playback PlayReversed(int count) {
  // For a count of 3 the order counts after the IDR picture are 3, 2, 1. A NAL header byte of 1
  // means a slice that is not used for reference, which is why it has no marking syntax.
  std::vector<Syntax> units = {Sps(), Pps(), IdrSlice()};
  for (int i = count; i > 0; --i)
    units.push_back(PSlice().With("nal", 1).Without("marking").With("lsb", i));
  return Play(units);
}

TEST(SampleStream, WaitsForTheDeepestReorderingButNeverOverfillsTheStore) {
  const Playback deepest = PlayReversed(17);
  // The IDR picture is due at once. The other 17 must all wait for the last one, which is the
  // first of them to be displayed, so its sample announces 17 pictures.
  EXPECT_EQ(deepest.samples.front().due.size(), 1u);
  EXPECT_EQ(deepest.samples.back().due.size(), 17u);

  // Here the reversal is far deeper than the store. The test asks only that no unit fails and that
  // all 60 pictures and the IDR picture come out, in whatever order.
  const Playback too_deep = PlayReversed(60);
  EXPECT_EQ(too_deep.failures, 0);
  EXPECT_EQ(too_deep.shown.size(), 61u);
}

TEST(AnnexBReader, FindsAStartCodeThatStraddlesTwoReads) {
  // The start code begins at byte 4 + size, and the first read ends after 65536 bytes. At size
  // 65531 one zero falls in the first read and the rest in the second; the other sizes move the
  // split across the code and past both its ends.
  for (size_t size = 65524; size < 65540; ++size) {
    std::istringstream input(std::string("x\0\0\1", 4) + std::string(size, 'a') +
                             std::string("\0\0\0\1b\0\0\1\0", 9));
    AnnexBReader reader(input);
    // The leading x is skipped, and the extra zero of the four-byte start code does not count as
    // part of the unit.
    EXPECT_EQ(reader.Next(), EscapedUnit(size, 'a'));
    EXPECT_EQ(reader.Next(), EscapedUnit{'b'});
    // The last start code is followed by a lone zero, which is trimmed to an empty unit and passed
    // over.
    EXPECT_EQ(reader.Next(), std::nullopt);
  }
}

}  // namespace
}  // namespace jvt
