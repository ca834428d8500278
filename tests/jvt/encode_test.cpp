#include <gmock/gmock.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "control/multipass/cpb.h"
#include "support/clips.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

using testing::HasSubstr;

// From this PSNR up, a picture is nearer to its source than to the one before.
constexpr double kRecognisable = 28;

std::string Y4mOf(const Clip& clip, const std::string& parameters = " F30000:1001 Ip C420jpeg") {
  std::string file = "YUV4MPEG2 W";
  file += std::to_string(clip[0].width) + " H" + std::to_string(clip[0].height) + parameters + "\n";
  for (const DecodedPicture& picture : clip) {
    file.append("FRAME\n").append(picture.planes.begin(), picture.planes.end());
  }
  return file;
}

// Runs a shell command with a terminal for its standard streams, and collects what it shows there.
ProgramRun RunOnTerminal(const std::string& command) {
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {-1, "no terminal"};
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  std::string text;
  char buffer[4096];
  // Reading fails once the program has ended and the terminal is closed.
  for (ssize_t got = 0; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, got);
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// What the player's buffer makes of a stream from jvt: the pictures that are late, and the most
// bits that are then still to come.
// Each picture enters with all the bytes of the stream that belong to it: from the start code of
// the first unit after the slices of the picture before (H.264 7.4.1.2.3) to that of the next.
CPBUnderflows ReplayThroughBuffer(std::vector<uint8_t> stream, int peak_rate, double seconds,
                                  double frames_per_second) {
  NalUnitList units;
  SplitStartCodeNalUnits(stream, units);
  std::vector<size_t> starts;
  bool after_slice = true;
  for (const auto unit : units) {
    const bool is_slice = IsSlice(UnpackNalHeader(unit[0]).nal_unit_type);
    const bool first_slice = is_slice && unit[1] >= 0x80;  // first_mb_in_slice is 0.
    if (after_slice && (!is_slice || first_slice)) {
      starts.push_back(unit.data() - stream.data() - kStartCode.size());
    }
    after_slice = is_slice;
  }
  starts.push_back(stream.size());

  CPB cpb(peak_rate, std::round(peak_rate * seconds), false, 1000 / frames_per_second);
  for (size_t i = 0; i + 1 < starts.size(); ++i) cpb.AddUnit(8 * (starts[i + 1] - starts[i]));
  return cpb.Underflows();
}

class Encode : public testing::Test {
 protected:
  // A shell command in the scratch folder, with the program as $0.
  ProgramRun Shell(const std::string& command) const {
    return RunCommand("sh", {"-c", "cd \"$1\" && " + command, BinFolder() / "jvt", scratch_ / ""});
  }
  ProgramRun Run(const std::string& arguments) const { return Shell("\"$0\" encode " + arguments); }

  // Expects the pictures back in order, and answers their PSNR; 0 if their number or size is wrong.
  double RoundTrip(const Clip& clip, const std::string& options) const {
    scratch_.Write("in.y4m", Y4mOf(clip));
    const ProgramRun run = Run("in.y4m out.264 " + options + " && \"$0\" decode out.264 out.yuv");
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.text,
                testing::MatchesRegex(std::to_string(clip.size()) +
                                      " frames, [0-9.]+ kbit/s, [0-9.]+ frames/s[^\n]*\n"));
    const std::vector<uint8_t> bytes = ReadFile(scratch_ / "out.yuv");
    const size_t size = clip[0].planes.size();
    if (bytes.size() != clip.size() * size) return 0;
    Clip decoded = clip;
    for (size_t i = 0; i < clip.size(); ++i) {
      std::copy_n(&bytes[i * size], size, decoded[i].planes.begin());
    }
    const double psnr = LumaPsnr(clip, decoded);
    for (size_t i = 1; i < clip.size() && psnr > kRecognisable; ++i) {
      EXPECT_GT(LumaPsnr({clip[i]}, {decoded[i]}), LumaPsnr({clip[i - 1]}, {decoded[i]})) << i;
    }
    return psnr;
  }

  int FileCount() const {
    return std::distance(std::filesystem::directory_iterator(scratch_ / ""), {});
  }

  const Clip clip_ = MakeClip(Scene::kPan, 96, 64, 12);
  const ScratchFolder scratch_;
};

class EncodeUsage : public Encode, public testing::WithParamInterface<std::string> {
 protected:
  double RoundTrip(const Clip& clip, const std::string& options = "") const {
    return Encode::RoundTrip(clip, "--usage " + GetParam() + " " + options);
  }
};

TEST_P(EncodeUsage, PsnrRisesWithQualityAndRate) {
  const Clip clip = MakeClip(Scene::kObjects, 96, 64, 30);
  std::vector<std::vector<std::string>> ladders = {{"--quality 500", "", "--quality 1023"}};
  if (GetParam() != "capture") {
    ladders.push_back({"--bitrate 40000", "--bitrate 120000", "--bitrate 400000"});
  }
  for (const auto& ladder : ladders) {
    double last = 15;
    for (const std::string& options : ladder) {
      const double psnr = RoundTrip(clip, options);
      EXPECT_GT(psnr, last + 1) << options;
      last = psnr;
    }
    EXPECT_GT(last, kRecognisable);
  }
}

TEST_P(EncodeUsage, SizesThatAreNoWholeMacroblocksComeBack) {
  EXPECT_GT(RoundTrip(MakeClip(Scene::kPan, 18, 34, 9), "--bitrate 200000"), kRecognisable);
  if (kThreadSanitizer) return;
  EXPECT_GT(RoundTrip(MakeClip(Scene::kPan, 1918, 1078, 2), "--bitrate 40000000"), kRecognisable);
}

INSTANTIATE_TEST_SUITE_P(, EncodeUsage,
                         testing::Values("single", "conference", "broadcast", "capture"),
                         [](const auto& named) { return named.param; });

TEST_F(Encode, OptionsShapeTheStream) {
  const struct {
    const char *options, *units;  // In coding order: parameter sets, IDR, reference or B picture.
  } cases[] = {{"--keyint 5 --bframes 0", "spKRRRRspKRRRRspKR"},
               {"--keyint 9 --bframes 3", "spKRBBBRBBBspKRB"},
               {"--keyint 6 --usage conference --bitrate 400000", "spKRRRRRspKRRRRR"},
               {"--usage multi --bitrate 200000 --peak 400000 --buffer 1", "spKRBRBRBRBRBR"}};
  for (const auto& c : cases) {
    EXPECT_GT(RoundTrip(clip_, c.options), kRecognisable) << c.options;
    std::vector<uint8_t> stream = ReadFile(scratch_ / "out.264");
    NalUnitList units;
    SplitStartCodeNalUnits(stream, units);
    std::string letters;
    for (const auto unit : units) {
      const NalHeader header = UnpackNalHeader(unit[0]);
      if (header.nal_unit_type == NalUnitType::kSps) letters += 's';
      if (header.nal_unit_type == NalUnitType::kPps) letters += 'p';
      if (!IsSlice(header.nal_unit_type) || unit[1] < 0x80) continue;  // first_mb_in_slice > 0.
      letters += header.nal_unit_type == NalUnitType::kIdrSlice ? 'K'
                 : header.nal_ref_idc                           ? 'R'
                                                                : 'B';
    }
    EXPECT_EQ(letters, c.units) << c.options;
  }
  const auto samples = SplitIntoSamples(ReadFile(scratch_ / "out.264"));
  EXPECT_EQ(samples.at(0).picture.value().sps.vui.hrd.cpb_size_value_minus1[0], 400000u / 16384);
}

// Where the buffer still runs dry, a line before the figures says so; the stream is written all
// the same. Only multi-pass work keeps the buffer, so only there is the stream checked against it.
TEST_F(Encode, UnderflowsOfTheBufferAreTold) {
  scratch_.Write("in.y4m", Y4mOf(clip_));
  const struct {
    const char* usage;
    int bitRate, peakRate;
    float seconds;
    bool warns;
  } cases[] = {{"multi", 1'000'000, 100'000, 0.001f, true},  // Every picture is more than 100 bits.
               {"multi", 200'000, 400'000, 0.2f, false},
               {"single", 1'000'000, 100'000, 0.001f, false}};
  for (const auto& c : cases) {
    const std::string options =
        std::string("--usage ") + c.usage + " --bitrate " + std::to_string(c.bitRate) + " --peak " +
        std::to_string(c.peakRate) + " --buffer " + std::to_string(c.seconds);
    SCOPED_TRACE(options);
    const ProgramRun run = Run("in.y4m out.264 " + options);
    EXPECT_EQ(run.status, 0);
    const CPBUnderflows expected =
        ReplayThroughBuffer(ReadFile(scratch_ / "out.264"), c.peakRate, c.seconds, 30000 / 1001.0);
    if (c.usage == std::string("multi")) {
      EXPECT_EQ(expected.pictures > 0, c.warns);
    }
    if (!c.warns) {
      EXPECT_TRUE(run.SaidOneLine()) << run.text;
      continue;
    }
    EXPECT_EQ(expected.pictures, clip_.size());
    const size_t line_end = run.text.find('\n');
    ASSERT_NE(line_end, std::string::npos) << run.text;
    EXPECT_THAT(run.text.substr(line_end + 1), testing::MatchesRegex("[0-9]+ frames, [^\n]*\n"));
    std::array<char, 32> pictures{}, bits{};
    ASSERT_EQ(
        std::sscanf(run.text.substr(0, line_end).c_str(),
                    "jvt: %31[0-9,] of 12 pictures underflow the 100-bit buffer, the worst by "
                    "%31[0-9,] bits",
                    pictures.data(), bits.data()),
        2)
        << run.text;
    const auto number = [](std::string digits) {
      std::erase(digits, ',');
      return std::stoull(digits);
    };
    EXPECT_EQ(number(pictures.data()), expected.pictures);
    EXPECT_EQ(number(bits.data()), expected.worstBits);
  }
}

// Where multi-pass work keeps the buffer, the stream states it: its size in units of 2^14 bits in
// the SPS, and its delay in ticks of 90 kHz in the buffering-period SEI. Elsewhere both stay 0: the
// stream is that of the run without --peak and --buffer, and the summary says they have no use.
TEST_F(Encode, TheStreamStatesTheBufferThatItKeeps) {
  scratch_.Write("in.y4m", Y4mOf(clip_));
  const struct {
    const char *usage, *buffer;
    uint32_t delay, size;
  } cases[] = {
      {"--usage multi --bitrate 100000", "--peak 200000 --buffer 186", 16'740'000, 2'270},
      {"--usage multi --bitrate 100000", "--peak 200000 --buffer 186.4135", 16'777'214, 2'275},
      {"--usage multi --bitrate 100000", "--peak 2000000000 --buffer 2", 180'000, 244'140},
      {"--usage multi", "--peak 200000 --buffer 187", 0, 0},  // Longer than a stated one can be.
      {"--usage single --bitrate 100000", "--peak 200000 --buffer 187", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.usage) + " " + c.buffer);
    const ProgramRun run = Run(std::string("in.y4m out.264 ") + c.usage + " " + c.buffer);
    ASSERT_EQ(run.status, 0);
    const std::vector<uint8_t> stream = ReadFile(scratch_ / "out.264");
    const std::optional<SeiBufferingPeriod> period = FirstBufferingPeriod(stream);
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->initial_cpb_removal_delay[0], c.delay);
    EXPECT_EQ(SplitIntoSamples(stream).at(0).picture.value().sps.vui.hrd.cpb_size_value_minus1[0],
              c.size);
    const bool stated = c.size != 0;
    EXPECT_EQ(run.text.find("no use for --peak --buffer") == std::string::npos, stated) << run.text;
    if (stated) continue;
    ASSERT_EQ(Run(std::string("in.y4m alone.264 ") + c.usage).status, 0);
    EXPECT_EQ(ReadFile(scratch_ / "alone.264"), stream);
  }
}

TEST_F(Encode, PipesGiveTheSameStreamAsFiles) {
  scratch_.Write("in.y4m", Y4mOf(clip_, " XYSCSS=420JPEG"));
  ASSERT_EQ(Run("in.y4m out.264").status, 0);
  EXPECT_EQ(Shell("cat in.y4m | \"$0\" encode - /dev/stdout | cmp - out.264").status, 0);
}

// However quickly a pass goes by, a terminal shows that it has begun.
TEST_F(Encode, TerminalShowsEachPass) {
  scratch_.Write("in.y4m", Y4mOf(clip_));
  const ProgramRun run =
      RunOnTerminal("cd '" + (scratch_ / "").string() + "' && '" + (BinFolder() / "jvt").string() +
                    "' encode in.y4m out.264 --usage multi --bitrate 200000");
  EXPECT_EQ(run.status, 0);
  for (const char* stage : {"counting", "pass 1", "pass 2", "writing"}) {
    EXPECT_THAT(run.text, HasSubstr(std::string(stage) + ": frame 1 of 12")) << run.text;
  }
  EXPECT_THAT(run.text,
              testing::ContainsRegex("12 frames, [0-9.]+ kbit/s, [0-9.]+ frames/s, [0-9]+ passes"));
}

TEST_F(Encode, FailureIsOneLineAndLeavesNoFile) {
  const std::string whole = Y4mOf(clip_), header = whole.substr(0, whole.find('\n') + 1);
  const struct {
    std::string clip, arguments, reason;
  } cases[] = {
      {"", "in.y4m out.264", "not a YUV4MPEG2 clip"},
      {std::string(9000, 'x'), "in.y4m out.264", "not a YUV4MPEG2 clip"},
      {Y4mOf(clip_, " C422"), "in.y4m out.264", "chroma format is 422"},
      {Y4mOf(clip_, " C420p10"), "in.y4m out.264", "chroma format is 420p10"},
      {Y4mOf(clip_, " F30"), "in.y4m out.264", "frame rate"},
      {"YUV4MPEG2 W17 H34\n", "in.y4m out.264", "17x34 is odd"},
      {"YUV4MPEG2 W-2 H34\n", "in.y4m out.264", "no valid picture size"},
      {"YUV4MPEG2 W8000 H8000\n", "in.y4m out.264", "too large"},
      {header, "in.y4m out.264", "no frames"},
      {header, "in.y4m out.264 --usage multi", "no frames"},
      {whole + "FRA", "in.y4m out.264", "cut short in frame 13"},
      {whole + "GARBAGE\n", "in.y4m out.264", "frame 13 does not begin"},
      {whole.substr(0, whole.size() - 1), "- out.264 <in.y4m", "cut short in frame 12"},
      {whole.substr(0, whole.size() - 1), "in.y4m out.264 --usage multi", "cut short in frame 12"},
      {whole, "- out.264 --usage multi <in.y4m", "needs a file"},
      {whole, "in.y4m out.264 --usage multi --bitrate 100000 --peak 200000 --buffer 187",
       "--buffer is longer than the stream can state: at most 186.4135 seconds"},
      {whole, "in.y4m out.264 --usage multi --bitrate 100000 --peak 200000 --buffer 186.41351",
       "longer than"},
      {whole, "in.y4m out.264 --usage multi --bitrate 100000 --peak 2000000000 --buffer 3600",
       "longer than"},
      {whole, "absent.y4m out.264", "cannot open"},
      {whole, "in.y4m /dev/full", "No space left"},
      {whole, "in.y4m ./in.y4m", "is the input"},
      {whole, "- in.y4m <in.y4m", "is the input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    scratch_.Write("in.y4m", c.clip);
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.SaidOneLine()) << run.text;
    EXPECT_THAT(run.text, HasSubstr(c.reason));
    EXPECT_EQ(FileCount(), 1);
    EXPECT_EQ(file_size(scratch_ / "in.y4m"), c.clip.size());
  }
}

TEST_F(Encode, WrongOptionsAreUsageErrors) {
  for (const char* options :
       {"--usage other", "--quality 1024", "--bitrate 0", "--bframes 6", "--peak 1000",
        "--peak 1000 --buffer 0", "--peak 1000 --buffer nan"}) {
    EXPECT_EQ(Run(std::string("in.y4m out.264 ") + options).status, 2) << options;
  }
}

}  // namespace
}  // namespace jvt::test
