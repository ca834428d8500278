/*
 * Runs "jvt decode" as a separate process and judges it by its exit status, its text and the file
 * it writes. Three parametrised suites go through the stored streams: decodable ones must match
 * their checksums, refused ones must fail in one line, and damaged ones must end in either of
 * these orderly ways. The Decode fixture instead builds inputs from small streams and added bytes.
 * Its runs share the files in one scratch folder, so each output must be read before the next run
 * replaces it.
 */
#include <gmock/gmock.h>

#include <random>
#include <string>

#include "common/annex_b.h"
#include "support/header_syntax.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

using testing::HasSubstr;

constexpr char kSmall[] = "generated/inter-cabac-1";

// Strings let the tests join streams with + and cut them with substr. Building from iterators
// keeps the zero bytes.
std::string TextOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Status 1 is for inputs and outputs that fail; wrong usage gives 2 and does not pass here.
void ExpectFailure(const ProgramRun& run, const char* reason) {
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.SaidOneLine()) << run.text;
  EXPECT_THAT(run.text, HasSubstr(reason));
}

using DecodableStream = testing::TestWithParam<std::string>;

TEST_P(DecodableStream, MatchesItsChecksum) {
  JVT_REQUIRE_STREAM(GetParam());
  const ScratchFolder scratch;
  const ProgramRun run = RunJvt({"decode", StreamPath(GetParam()), scratch / "out.yuv"});
  ASSERT_EQ(run.status, 0) << run.text;
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(Md5(ReadFile(scratch / "out.yuv")), ReadChecksums(GetParam()).whole);
}
INSTANTIATE_TEST_SUITE_P(, DecodableStream, testing::ValuesIn(DecodableStreams()), StreamTestName);

using RefusedStream = testing::TestWithParam<std::string>;

TEST_P(RefusedStream, IsRefusedInOneLine) {
  JVT_REQUIRE_STREAM(GetParam());
  ExpectFailure(RunJvt({"decode", StreamPath(GetParam()), "/dev/null"}), "does not support");
}
INSTANTIATE_TEST_SUITE_P(, RefusedStream, testing::ValuesIn(StreamsIn({"refused"})),
                         StreamTestName);

using DamagedStream = testing::TestWithParam<std::string>;

// Each of these ends within a second even under the sanitizers; one that runs for a minute is
// stuck, and is killed, which fails the test with timeout's status 137.
TEST_P(DamagedStream, EndsInOrder) {
  JVT_REQUIRE_STREAM(GetParam());
  const ProgramRun run = RunCommand("timeout", {"--signal=KILL", "60", BinFolder() / "jvt",
                                                "decode", StreamPath(GetParam()), "/dev/null"});
  // Success must be silent and failure must say one line. Any other status, such as that of a
  // crash, fails whatever the text.
  EXPECT_TRUE(run.status == 0 ? run.text.empty() : run.status == 1 && run.SaidOneLine())
      << run.status << ": " << run.text;
}
INSTANTIATE_TEST_SUITE_P(, DamagedStream, testing::ValuesIn(StreamsIn({"damaged"})),
                         StreamTestName);

class Decode : public testing::Test {
 protected:
  // Overwrites in.264 and, if decoding gets that far, the output of the run before.
  ProgramRun Run(const std::string& stream, const char* output = "out.yuv") const {
    return RunJvt({"decode", scratch_.Write("in.264", stream), scratch_ / output});
  }
  std::string Output(const char* name = "out.yuv") const {
    return TextOf(ReadFile(scratch_ / name));
  }
  // Returns a copy, which stays good when a later run overwrites out.yuv.
  std::string PicturesOf(const std::string& stream) const {
    EXPECT_EQ(Run(stream).status, 0);
    return Output();
  }

  const ScratchFolder scratch_;
  const std::string small_ = TextOf(ReadStream(kSmall));
};

TEST_F(Decode, FilesThatCannotServeFailInOneLine) {
  std::string noise(200000, 0);
  std::minstd_rand random(1);
  // About a quarter of the bytes are only 0 or 1, so the start code 0 0 1 turns up by chance some
  // 400 times in the 200000 bytes, and the decoder gets units to parse rather than none. The fixed
  // seed repeats the same noise.
  for (char& c : noise) c = static_cast<char>(random() % 4 == 0 ? random() % 2 : random());
  // None of the failures up to the check for "kept" may touch an output that already exists.
  scratch_.Write("out.yuv", "kept");
  ExpectFailure(Run(""), "no H.264 pictures");
  ExpectFailure(Run(noise), "in.264");
  ExpectFailure(RunJvt({"decode", scratch_ / "absent", scratch_ / "out.yuv"}), "No such file");
  ExpectFailure(RunJvt({"decode", scratch_ / "", scratch_ / "out.yuv"}), "Is a directory");
  // The two paths differ in spelling but name one file, so comparing the strings would not be
  // enough.
  ExpectFailure(RunJvt({"decode", scratch_ / "out.yuv", scratch_ / "./out.yuv"}), "is the input");
  EXPECT_EQ(Output(), "kept");
  // Linux lets /dev/full be opened but fails each write to it, so the error comes only after the
  // output has been opened.
  ExpectFailure(RunJvt({"decode", StreamPath(kSmall), "/dev/full"}), "No space left");
  ExpectFailure(Run(small_, "absent/out.yuv"), "cannot create");
}

TEST_F(Decode, FullDiskIsNoticedWithLargePicturesToo) {
  JVT_REQUIRE_STREAM("field/pattern-720p-weighted");
  ExpectFailure(RunJvt({"decode", StreamPath("field/pattern-720p-weighted"), "/dev/full"}),
                "No space left");
}

TEST_F(Decode, UsageErrorsGiveStatusTwo) {
  EXPECT_EQ(RunJvt({}).status, 2);
  EXPECT_EQ(RunJvt({"decode", StreamPath(kSmall)}).status, 2);
  // The name's ending alone makes this a usage error; the stream itself is good.
  EXPECT_EQ(Run(small_, "out.mp4").status, 2);
  EXPECT_EQ(RunJvt({"decode", "--help"}).status, 0);
}

TEST_F(Decode, PicturesAroundDamageAreStillWritten) {
  const std::string pictures = PicturesOf(small_);
  // The length is given because the literal begins with a zero byte, at which a plain conversion
  // would stop.
  const std::string slice_of_unknown_pps("\0\0\0\1\x09\x10\0\0\1\x41\xC0\x40\xFF", 13);
  ExpectFailure(Run(small_ + slice_of_unknown_pps + small_), "frame");
  // Compared inside EXPECT_TRUE, so that a mismatch does not print whole pictures.
  EXPECT_TRUE(Output() == pictures + pictures);

  // The cut falls in the last picture, which is still written. Its content may differ from the
  // undamaged one, so only the size is compared.
  ExpectFailure(Run(small_.substr(0, small_.size() - 10)), "cut short");
  EXPECT_EQ(Output().size(), pictures.size());
}

TEST_F(Decode, PictureTooLongForTheHostIsRefused) {
  // Each SPS changes one dimension and leaves the other at its default, so either alone must bring
  // the refusal.
  for (const Syntax& sps : {Sps().With("width", 2047), Sps().With("height", 4100)}) {
    const EscapedUnit units[] = {sps.Escaped(), Pps().Escaped(), IdrSlice().Escaped()};
    ExpectFailure(Run(TextOf(FrameSample(units, NalFraming::kStartCodes))), "does not support");
  }
}

TEST_F(Decode, DiagnosticsNeedVerbose) {
  const std::string sps_with_id_63("\0\0\1\x67\x42\0\x1E\x02\x07", 9);
  const auto input = scratch_.Write("in.264", small_ + sps_with_id_63);
  // The bad SPS comes after good pictures; without --verbose its diagnostic must not add a second
  // line.
  EXPECT_TRUE(RunJvt({"decode", input, "/dev/null"}).SaidOneLine());
  EXPECT_THAT(RunJvt({"decode", "--verbose", input, "/dev/null"}).text,
              HasSubstr("PullParamSetSPS"));
}

TEST_F(Decode, PictureSizeMayChangeInBareOutputOnly) {
  const std::string other = TextOf(ReadStream("generated/tiny-cavlc-1"));
  const std::string first = PicturesOf(small_), second = PicturesOf(other);
  EXPECT_TRUE(PicturesOf(small_ + other + small_) == first + second + first);

  // A Y4M heading states one size for the whole file, so the run stops at the change and keeps the
  // pictures before it.
  ExpectFailure(Run(small_ + other, "out.y4m"), "size changes");
  const Checksums sums = ReadChecksums(kSmall);
  std::string expected = "YUV4MPEG2 W" + std::to_string(sums.width) + " H" +
                         std::to_string(sums.height) + " F25:1 Ip C420mpeg2\n";
  // All pictures have one size here, so dividing the bare output by their number gives the bytes
  // of each.
  const size_t size = first.size() / sums.pictures.size();
  for (size_t at = 0; at < first.size(); at += size) expected += "FRAME\n" + first.substr(at, size);
  EXPECT_TRUE(Output("out.y4m") == expected);
}

// A picture this large goes out in many bands; each picture's planes still follow its own "FRAME".
TEST_F(Decode, LargePicturesInY4mHoldTheBareOutput) {
  constexpr char kLarge[] = "field/fractal-720p";
  JVT_REQUIRE_STREAM(kLarge);
  const Checksums sums = ReadChecksums(kLarge);
  ASSERT_EQ(RunJvt({"decode", StreamPath(kLarge), scratch_ / "out.yuv"}).status, 0);
  ASSERT_EQ(RunJvt({"decode", StreamPath(kLarge), scratch_ / "out.y4m"}).status, 0);
  const std::string bare = Output(), y4m = Output("out.y4m");
  // Taken from the output itself, as only the size in it is checked; the rest of the file is then
  // rebuilt from the bare output.
  const std::string heading = y4m.substr(0, y4m.find('\n') + 1);
  EXPECT_THAT(heading, testing::StartsWith("YUV4MPEG2 W1280 H720 "));
  std::string expected = heading;
  // For 1280x720 in 4:2:0 this is 1280 * 720 * 3 / 2 = 1382400 bytes.
  const size_t size = bare.size() / sums.pictures.size();
  for (size_t at = 0; at < bare.size(); at += size) expected += "FRAME\n" + bare.substr(at, size);
  EXPECT_TRUE(y4m == expected);
}

}  // namespace
}  // namespace jvt::test
