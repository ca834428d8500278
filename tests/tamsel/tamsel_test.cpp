/*
 * Runs the tamsel program in a scratch folder, as a user would from a shell, and checks its exit
 * status, its messages and the file it writes. The fixture puts a clip of 8 frames there as
 * in.yuv, and successful runs are judged by decoding out.264 again. Runs within one test share the
 * folder, so a later one finds what an earlier one left.
 */
#include <gmock/gmock.h>

#include "support/clips.h"
#include "support/run_program.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

using testing::HasSubstr;

class Tamsel : public testing::Test {
 protected:
  Tamsel() {
    for (const DecodedPicture& picture : clip_) {
      yuv_.append(picture.planes.begin(), picture.planes.end());
    }
    folder_.Write("in.yuv", yuv_);
  }

  // In the scratch folder. `before` may set up a pipe.
  ProgramRun Run(const std::string& arguments, const std::string& before = "") const {
    // The shell gets the folder as $0 and the program as $1, while `arguments` is pasted into the
    // script and split there. Neither string may hold an apostrophe, since RunCommand puts the
    // script in them. The program comes last in any pipe, so the status is its own.
    return RunCommand("sh", {"-c", "cd \"$0\" && " + before + "\"$1\" " + arguments, folder_ / "",
                             BinFolder() / "tamsel"});
  }

  Clip Decoded() const {
    const DecodedStream stream = DecodeStream(ReadFile(folder_ / "out.264"));
    // Does not stop the test: damage is recorded and the pictures are still returned.
    EXPECT_TRUE(stream.Intact());
    return stream.pictures;
  }

  // A frame takes 72 * 40 * 3 / 2 = 4320 bytes, the whole file 34560.
  const Clip clip_ = MakeClip(Scene::kObjects, 72, 40, 8);
  std::string yuv_;
  const ScratchFolder folder_;
};

TEST_F(Tamsel, EncodesTheWholeFileOrTheFramesAskedFor) {
  // A number after the size limits the frames; without one, all 8 are expected.
  const struct {
    const char* arguments;
    size_t frames;
  } cases[] = {{"in.yuv out.264 72 40", 8},
               {"-37 1 -06 3 -44 0 -32 3 in.yuv out.264 72 40 5", 5},
               {"-68 -101 i -20 300000 in.yuv out.264 72 40", 8},
               {"-74 -101 m -20 200000 in.yuv out.264 72 40", 8},
               {"-74 -101 m in.yuv out.264 72 40 3", 3}};
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.text;
    const Clip decoded = Decoded();
    ASSERT_EQ(decoded.size(), c.frames) << c.arguments;
    EXPECT_GT(LumaPsnr(decoded, clip_), 30) << c.arguments;
  }
}

TEST_F(Tamsel, KeysMayStandBetweenTheFilesAndTheSize) {
  ASSERT_EQ(Run("-37 1 -06 2 in.yuv out.264 72 40 6").status, 0);
  // The stream with all keys in front is the reference; the mixed orders must give the same bytes,
  // even with a key between width and height.
  const std::vector<uint8_t> keys_first = ReadFile(folder_ / "out.264");
  for (const char* mixed :
       {"in.yuv out.264 72 -37 1 40 -06 2 6", "in.yuv -06 2 out.264 -37 1 72 40 6",
        "in.yuv out.264 72 40 -37 1 -06 2 6"}) {
    const ProgramRun run = Run(mixed);
    ASSERT_EQ(run.status, 0) << mixed << run.text;
    EXPECT_EQ(ReadFile(folder_ / "out.264"), keys_first) << mixed;
  }
}

TEST_F(Tamsel, ReadsAPipeInASinglePassOnly) {
  EXPECT_THAT(Run("-13 /dev/stdin out.264 72 40", "cat in.yuv | ").text, HasSubstr("8 frames in "));
  EXPECT_EQ(Decoded().size(), 8u);
  // A pipe cannot be read a second time, so this run has to fail.
  EXPECT_EQ(Run("-101 m /dev/stdin out.264 72 40", "cat in.yuv | ").status, 1);
}

TEST_F(Tamsel, AnOddSizeDecodesToTheNextEvenOne) {
  // Two frames of 17 x 9. Chroma sizes round up to 9 x 5, so a frame has 153 + 2 * 45 = 243 bytes.
  folder_.Write("odd.yuv", std::string(2 * (17 * 9 + 2 * 9 * 5), 'x'));
  ASSERT_EQ(Run("odd.yuv out.264 17 9").status, 0);
  const Clip decoded = Decoded();
  ASSERT_EQ(decoded.size(), 2u);
  // 18 x 10 pixels take 270 bytes. Coding may shift a value by one, but the added column and row
  // must be as close to 'x' as the rest.
  EXPECT_THAT(decoded[1].planes, testing::AllOf(testing::SizeIs(18 * 10 * 3 / 2),
                                                testing::Each(testing::AnyOf('w', 'x', 'y'))));
}

TEST_F(Tamsel, KeepsTheWholeFramesOfInputThatIsCutShort) {
  // One byte short: 7 whole frames and 4319 of the 4320 bytes of the eighth. The run fails, yet
  // those 7 must be in the output.
  folder_.Write("cut.yuv", yuv_.substr(0, yuv_.size() - 1));
  for (const std::string options : {"-67", "-67 -10 1"}) {
    ProgramRun run = Run(options + " cut.yuv out.264 72 40");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.text, HasSubstr("tamsel: cut.yuv ends within frame 8\n"));
    EXPECT_EQ(Decoded().size(), 7u);
    run = Run(options + " in.yuv out.264 72 40 9");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.text, HasSubstr("holds only 8 of the 9 frames"));
  }
}

TEST_F(Tamsel, InputWithoutAWholeFrameLeavesNoStream) {
  folder_.Write("empty.yuv", "");
  folder_.Write("short.yuv", yuv_.substr(0, 100));
  const struct {
    const char *before, *arguments;
  } cases[] = {{"", "empty.yuv out.264 72 40"},   {"", "-45 empty.yuv out.264 72 40"},
               {"", "empty.yuv out.264 72 40 3"}, {"", "-74 -101 m empty.yuv out.264 72 40"},
               {"", "short.yuv out.264 72 40"},   {": | ", "/dev/stdin out.264 72 40"}};
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments, c.before);
    EXPECT_EQ(run.status, 1) << c.arguments;
    // The message must begin a line and be the last thing said.
    EXPECT_THAT(run.text, testing::ContainsRegex("(^|\n)tamsel: [^ ]+ holds no whole frame\n$"))
        << c.arguments;
    // No case may create the file, so one check after each run is enough without deleting anything
    // in between.
    EXPECT_FALSE(exists(folder_ / "out.264")) << c.arguments;
  }
}

TEST_F(Tamsel, FailsWithAReasonAndLeavesTheFilesAlone) {
  // In these cases the status is 2 where the command line itself is refused, and 1 where a value
  // or a file is.
  const struct {
    const char* arguments;
    int status;
    const char* text;
  } cases[] = {{"", 2, "Standalone JVT Encoder usage:"},
               {"-33 in.yuv out.264 72 40", 2, "no longer supported"},
               {"in.yuv out.264 72 40 -999", 2, "Unrecognized parameter"},
               {"in.yuv out.264 -72x 40", 1, "the width is -72"},
               {"-06 50 in.yuv out.264 72 40", 1, "the number of B pictures is 50"},
               {"-10 1 -09 file in.yuv out.264 72 40", 1, "control file is not supported"},
               {"absent.yuv out.264 72 40", 1, "cannot open absent.yuv"},
               {". out.264 72 40", 1, "cannot read ."},
               {"in.yuv in.yuv 72 40", 1, "is the input file"},
               {"in.yuv /dev/full 72 40", 1, "cannot write /dev/full"}};
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_THAT(run.text, HasSubstr(c.text));
    EXPECT_FALSE(exists(folder_ / "out.264")) << c.arguments;
  }
  // One case names the input as its output as well; an unchanged size shows that it was not
  // truncated.
  EXPECT_EQ(file_size(folder_ / "in.yuv"), yuv_.size());
}

}  // namespace
}  // namespace jvt::test
