/*
 * Turns lines of options into encoder settings and checks the outcome in three ways: by the
 * settings text that -102 1 sends to stderr, by single compParams fields, and by the error result
 * with its message. Parse is the way in for all tests here; it splits a line into words, runs
 * ParseEncoderOptions on fresh params and hands back the result, the params and both captured
 * streams. ExpectPrintouts builds on it for tables that set options against printed lines. No row
 * depends on another, because neither params nor captured text carries over to the next parse.
 */
#include "control/options/option_parser.h"

#include <gmock/gmock.h>

#include <iterator>
#include <sstream>

#include "control/options/option_table.h"

namespace jvt {
namespace {

using ::testing::HasSubstr;

// One parse and what it left behind. After kParamErr the tests here look at the result and the two
// texts only, so nothing is fixed about the params of a failed parse.
struct Parsed {
  Result result;
  compParams params;
  std::string out, err;
};

Parsed Parse(const std::string& line, ParserMode mode = ParserMode::kLibrary) {
  std::istringstream words(line);
  // The braces make a default istream_iterator, which marks the end of the input, and they keep
  // the line from being read as a function declaration. Words are split at white space, so a row
  // cannot pass an argument that contains a blank.
  const std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
  Parsed parsed;
  // GoogleTest allows one capture per stream at a time, so both must be collected before the next
  // Parse. Only the parser runs in between, which keeps assertion messages out of the compared
  // text.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  parsed.result = ParseEncoderOptions(mode, arguments, parsed.params);
  parsed.out = testing::internal::GetCapturedStdout();
  parsed.err = testing::internal::GetCapturedStderr();
  return parsed;
}

// Options, and the lines (between '|') that the settings printout then holds.
struct Printout {
  const char* options;
  const char* lines;
};

// Puts -102 1 in front of the row's own words to turn the printout on, which works because keys
// may precede the picture size. Lines that a row does not name go unchecked, and so does the order
// of those it names.
void ExpectPrintouts(std::initializer_list<Printout> cases) {
  for (const Printout& c : cases) {
    const Parsed parsed = Parse(std::string("-102 1 ") + c.options);
    EXPECT_EQ(parsed.result, Result::kOk) << c.options;
    std::istringstream lines(c.lines);
    for (std::string line; std::getline(lines, line, '|');) {
      // The mark in front and the newline behind demand a match of the whole printed line, so
      // "mvr: 20" is not satisfied by "mvr: 200".
      EXPECT_NE(parsed.err.find("#### " + line + "\n"), std::string::npos)
          << c.options << " => " << line;
    }
  }
}

// The rows also fix how arguments are read. With -27 20x -28 300 the letter is dropped, giving iq
// 20, and 300 is cut to 127, while bq stays at the nominal 26. -08 30 carries over to iq and pq,
// but -29 33 sets bq apart. -24 takes two more numbers after a 3 and none after a 0, so in -24 0
// 64 48 the last two are the picture size. -101 may end the line without its letter and then
// leaves usage at 0.
TEST(OptionParser, KeysReachTheirSettings) {
  ExpectPrintouts({
      {"64 48 -69 1 2 3 4 -70 9 -34 4 -37 1 -22 60 -23 15 -75 1.5 -76 2.5",
       "size: 64 x 48|cropping: left 1, right 2, top 3, bottom 4|numberOfFramesToEncode: 9|"
       "slices: 4, slcCPU: 0|cabac encoding on|idrIntervalInFrames: 60|ifrmIntervalInFrames:15|"
       "idrIntervalInSecs: 1.500000|ifrmIntervalInSecs:2"},
      {"-14 2 -15 5 -16 3 -17 4 -18 2 -19 1 -25 40 -26 3 -60 7 -40 2 64 48",
       "intraDecision: 2|interDecision: 5|intraPruning: 3|interPruning: 4|codedPruning: 2|"
       "skipRemoval: 1|mvr: 40|mvrRefine: 3|nMinMCostModesForRDOpt: 7|intraRefresh: 2"},
      {"64 48 -08 30 -29 33 -20 999 -21 12.5 -30 16 -31 -103 3 -38 -1 -62 700 -63 -2 -64",
       "jvtLibNominalQp 30, iq 30, pq 30, bq 33|RC(16), initialBitsPerSec: 0 kbps @ 12.500000 fps|"
       "targetBitsPerSec: 999 bps|infinite GOP: 1|limitFrameSizeInBits: 3|captureQuality: 0|"
       "refLumaSadForQpAdjustment: 700|chroma_qp_index_offset: -2|modMbQp: 1"},
      {"64 48 -27 20x -28 300", "jvtLibNominalQp 26, iq 20, pq 127, bq 26"},
      {"64 48 -41 -43 -48 -50 -52 -54 -55 -58 -59 -44 0",
       "intra16x16Only: 1|noLoopFiltB: 1|forceIntraInPB: 1|forceInterInB: 1|tryBSkippedMode: 0|"
       "tryBSubMode: 0|onlySubMbIs8x8InP: 1|interB16x16Only: 1|forbiddenPredModeInB: 2|"
       "direct_spatial_mv_pred_flag: 0|direct_8x8_inference_flag: 0"},
      {"64 48 -42 -91 -49 -51 -53 -56 -57 -45 -89 -39",
       "intra4x4Only: 1|codeFlatIntraAs16x16: 1|forceInterInP: 1|tryPSkippedMode: 0|"
       "tryDirectMode: 0|onlySubMbIs8x8InB: 1|direct_8x8_inference_flag: 1|P 16x16 Only: 1|"
       "precompOnly: 1|mpFasterEncode: 1|forceScalar: 1"},
      {"64 48 -24 3 1 -2 -35 3 -01 4 -11 5 -36 6 -47 -72 1.5 90000 -90 1",
       "loopFilterParmsSentJVTLib: 3, alphaC0OffsetDiv2: 1, betaOffsetDiv2: -2|numberOfThreads: 3|"
       "frameSkipBetweenCodedFrames: 4|nFramesToSkipB4Encode: 5|dropCycle: 6|"
       "direct_8x8_inference_flag: 1|"
       "buffer control params: buffer model 1, size 1.5 sec, max bandwidth 90000 bits/sec"},
      {"-24 0 64 48 -06 2 -88 0.5 -77 0.25 -66 1 -71 1",
       "size: 64 x 48|precompLookAhead: 15|precompExtraLookBehind: 5|precompMotionMasking: 1"},
      {"64 48 -101", "usage: 0"},
  });
  // Without -102 there is no printout to search, so these settings are read from the fields. The
  // three compared by value come from -32 3, -105 99 and -09 f; the others are switches, given as
  // 1 or 0, or in the case of -13 with no argument.
  const compParams p = Parse("1 1 -32 3 -104 1 -105 99 -106 1 -108 0 -109 1 -09 f -13").params;
  EXPECT_EQ(std::tie(p.numberOfActiveRefIdx, p.mvRangeMax, p.mpcFileName), std::tuple(3, 99, "f"));
  EXPECT_TRUE(p.allowSkipEncoding && p.rcMotionHint && p.rcExtraCareForSceneChange && p.showTiming);
  EXPECT_FALSE(p.rcLinRegression || p.calPSNR);
}

// What these combinations fill in depends on the picture size: with -74 the slices go from 2 at
// 176x144 to 5 at 800x576 and 7 at 1280x720. A value given by its own key wins, so -34 4 holds the
// slices at 4 for 1920x1080, and -25 20 holds mvr at 20.
TEST(OptionParser, CombinationsFillWhatWasNotGiven) {
  ExpectPrintouts({
      {"352 288 -67 -25 20",
       "slices: 3, slcCPU: 1|tryBSubMode: 0|interDecision: 2|interPruning: 4|mvr: 20"},
      {"640 480 -67 -68",
       "slices: 3, slcCPU: 0|targetBitsPerSec: 1500000 bps|noLoopFiltB: 1|mvr: 128|"
       "loopFilterParmsSentJVTLib: 3, alphaC0OffsetDiv2: 0, betaOffsetDiv2: 6"},
      {"176 144 -74 -30 1", "mvr: 64|mvrRefine: 4|slices: 2, slcCPU: 0|numFrmsToCode: 31"},
      {"800 576 -74",
       "interDecision: 3|intraPruning: 3|mvr: 256|slices: 5, slcCPU: 1|onlySubMbIs8x8InP: 0"},
      {"1280 720 -74", "interDecision: 4|slices: 7, slcCPU: 1|onlySubMbIs8x8InP: 1"},
      {"1920 1080 -74 -34 4", "slices: 4, slcCPU: 0|targetBitsPerSec: 6000000 bps"},
  });
}

// The letter after -101 picks the preset, which looks at the size too: under i the slices are 4, 5
// and 8 for 80x128, 352x288 and 320x480. A rate of zero counts as given: the b row with -20 0 and
// -68 stays at RC(0) and 0 kbps, while the i row with -68 and no -20 gets 800 kbps.
TEST(OptionParser, UsagePresets) {
  ExpectPrintouts({
      {"352 288 -68 -101 i",
       "Palaver settings in JVTLibCompPrintParams() #############|slices: 5, slcCPU: 0|"
       "intraRefresh: 3|number B frames: 0|RC(1), initialBitsPerSec: 800 kbps @ 30.000000 fps|"
       "limitFrameSizeInBits: 2|chroma_qp_index_offset: -5|numFrmsToCode: 31"},
      {"320 480 -101 i -20 100000",
       "slices: 8, slcCPU: 0|P 16x16 Only: 1|chroma_qp_index_offset: -8"},
      {"160 384 -101 i -63 1",
       "slices: 8, slcCPU: 0|onlySubMbIs8x8InP: 1|chroma_qp_index_offset: 1"},
      {"80 128 -101 i", "slices: 4, slcCPU: 0|intraRefresh: 2"},
      {"80 60 -101 i", "intraRefresh: 0|mvr: 48|nMinMCostModesForRDOpt: 2"},
      {"-20 0 352 288 -68 -101 b",
       "RC(0), initialBitsPerSec: 0 kbps @ 30.000000 fps|jvtLibNominalQp 19, iq 19, pq 19, bq 19|"
       "slices: 5, slcCPU: 0|intraRefresh: 3|idrIntervalInFrames: 150"},
      {"640 480 -101 b -20 6000000 -22 20",
       "slices: 8, slcCPU: 0|numFrmsToCode: 20|numDelayFramesForRCdecision: 5|infinite GOP: 1|"
       "onlySubMbIs8x8InB: 1|chroma_qp_index_offset: -3"},
      {"1280 720 -101 b",
       "slices: 9, slcCPU: 0|tryBSubMode: 0|mvrRefine: 1|idrIntervalInFrames: 90"},
      {"640 480 -101 c -110 0",
       "intraRefresh: 0|jvtLibNominalQp 40, iq 40, pq 40, bq 40|idrIntervalInFrames: 120"},
      {"1920 1080 -74 -101 m -20 8000000 -70 99",
       "MultiPass settings in JVTLibCompPrintParams() #############|numFrmsToCode: 99|"
       "idrIntervalInFrames: 60|maxShiftOfIdrAndI: 1|refLumaSadForQpAdjustment: 800"},
  });
  // Preset m sets 10 passes when there is a bit rate to aim at; without one, passes is 1.
  EXPECT_EQ(Parse("352 288 -101 m -20 1000").params.passes, 10);
  EXPECT_EQ(Parse("352 288 -101 m").params.passes, 1);
}

TEST(OptionParser, FrameTypeOptionsAreReconciled) {
  ExpectPrintouts({
      {"64 48 -73 1 0 -66 1 -46 1", "precompFrameTypeSelection: 1|precompLookAhead: 2"},
      {"64 48 -73 1 0 -101 s -70 5", "precompFrameTypeSelection: 0|number B frames: 1"},
      {"64 48 -23 1", "number B frames: 0"},
      {"64 48 -75 0", "number B frames: 0"},
      {"64 48 -70 2", "number B frames: 0"},
      {"64 48 -21 25 -76 0.04", "number B frames: 0"},
      {"64 48 -22 1", "number B frames: 1"},
  });
}

// Keys are compared as text, so -8 is unknown although -08 exists, and the message counts words
// from 0: in 64 48 -8 the key is word 2. The nan row needs a rate check that NaN fails; a plain
// test for fps <= 0 would let it through. Several rows join options that contradict each other,
// and as keys may come in any order, that can be judged only once the whole line is read.
TEST(OptionParser, RefusesWithAReason) {
  const struct {
    const char *options, *message;
  } cases[] = {
      {"", ""},
      {"64", ""},
      {"64 48 -00", ""},
      {"64 48 -20", ""},
      {"64 48 -24 3 1", ""},
      {"64 48 -8 30", "Unrecognized parameter 2: -8\n"},
      {"64 48 -33", "-fast options are no longer supported"},
      {"64 48 -110 500 -28 20", "Use either spatialQuality or Qp"},
      {"64 48 -30 2 -20 0", "rcType 2 requires positive bps and fps"},
      {"64 48 -30 1 -21 nan", "rcType 1 requires positive bps and fps"},
      {"64 48 -71 1", "-precompMotionMasking requires -precompMotion"},
      {"64 48 -66 1", "-precompMotion requires -precompLookAhead 1"},
      {"64 48 -73 0 -1", "maxShiftOfIdrAndI must be greater"},
      {"64 48 -73 1 0", "with nonzero values requires -precompMotion"},
      {"64 48 -73 1 0 -101 s -20 9000", "does not work with variable frame type pattern"},
      {"-101 i -06 1 352 288", "sets the number of B frames to zero"},
      {"-101 i -110 500 176 144", "does not use auto data rate mode"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.options);
    EXPECT_EQ(parsed.result, Result::kParamErr) << c.options;
    // Both streams are joined, so a row fixes the wording of a message but not the stream it goes
    // to.
    EXPECT_THAT(parsed.out + parsed.err, HasSubstr(c.message)) << c.options;
  }
}

// A leading word comes first, then input, output, width, height and an optional frame count, with
// keys allowed around them. The second parse leaves the frame count out and must still succeed.
TEST(OptionParser, ToolModeTakesFilesAndExplainsEveryKey) {
  const compParams p = Parse("tamsel -08 30 in.yuv out.264 64 48 7 -43", ParserMode::kTool).params;
  EXPECT_EQ(std::tie(p.inputFileName, p.outputFileName, p.height, p.numberOfFramesToEncode),
            std::tuple("in.yuv", "out.264", 48, 7u));
  EXPECT_EQ(Parse("tamsel in out 64 48 -43", ParserMode::kTool).result, Result::kOk);

  // The height is missing, so the parse fails and prints the usage text. -25 9 was already taken
  // by then, which is why the text gives 9 as the current value beside the default 16.
  const Parsed failed = Parse("tamsel -25 9 in out 64", ParserMode::kTool);
  EXPECT_EQ(failed.result, Result::kParamErr);
  EXPECT_THAT(failed.out, testing::StartsWith("\n\nStandalone JVT Encoder usage:\n"));
  EXPECT_THAT(failed.out, HasSubstr("-25   mvRange N  (default 16, now 9)\n"));
  // This count must change along with the table. The loop compares addresses and not keys: if two
  // entries shared a key, FindOption could return only one of them, and the other would fail here.
  EXPECT_EQ(AllOptions().size(), 85u);
  for (const Option& option : AllOptions()) EXPECT_EQ(FindOption(option.key), &option);
}

// A key takes its own arguments out of the line, and what remains fills the positionals in order:
// in 64 -06 2 48 7 the 2 belongs to -06, so the height is 48 and the frame count 7. Both lines of
// a pair hold the same options and must print the same settings.
TEST(OptionParser, KeysMayStandBetweenThePositionals) {
  const struct {
    ParserMode mode;
    const char *keys_first, *mixed;
  } cases[] = {
      {ParserMode::kLibrary, "-37 1 -20 9000 -74 64 48", "64 -37 1 -20 9000 48 -74"},
      {ParserMode::kTool, "tamsel -37 1 -06 2 in out 64 48 7", "tamsel in -37 1 out 64 -06 2 48 7"},
      {ParserMode::kTool, "tamsel -37 1 -43 in out 64 48 7", "tamsel in out 64 48 -37 1 -43 7"},
      {ParserMode::kTool, "tamsel -37 1 in out 64 48", "tamsel in out -37 1 64 48"},
  };
  for (const auto& c : cases) {
    const Parsed expected = Parse(std::string(c.keys_first) + " -102 1", c.mode);
    const Parsed parsed = Parse(std::string(c.mixed) + " -102 1", c.mode);
    ASSERT_EQ(parsed.result, Result::kOk) << c.mixed << parsed.err;
    EXPECT_EQ(parsed.err, expected.err) << c.mixed;
    // The names are compared apart, since the full printout in SinglePassPresetWhole has no line
    // for them.
    EXPECT_EQ(std::tie(parsed.params.inputFileName, parsed.params.outputFileName),
              std::tie(expected.params.inputFileName, expected.params.outputFileName));
  }
}

// Compares the complete text, so the order, the spacing and the lines that no other test names are
// fixed here, and a new or renamed setting has to be entered in its group.
TEST(SettingsPrinter, SinglePassPresetWhole) {
  const char* const groups[] = {
      "SinglePass settings in JVTLibCompPrintParams() #############",
      "size: 352 x 288|output data format: 5|numberOfFramesToEncode: 0|numFrmsToCode (for RC): 150|"
      "slices: 2, slcCPU: 0",
      "idrIntervalInSecs: 2.000000|idrIntervalInFrames: 150|ifrmIntervalInSecs:100000|"
      "ifrmIntervalInFrames:8388608",
      "skipRemoval: 1|intraDecision: 2|intraPruning: 2|interDecision: 3|interPruning: 4|"
      "codedPruning: 2|noBSubMb: 0|noLoopFiltB: 1",
      "Rate control|numFrmsToCode: 150|spatialQuality: 767|jvtLibNominalQp 26, iq 26, pq 26, bq 26|"
      "RC(1), initialBitsPerSec: 200 kbps @ 24.000000 fps|targetBitsPerSec: 200000 bps|"
      "infinite GOP: 0|numDelayFramesForRCdecision: 30|limitFactorForQpOfIdrInRC: 1.500000|"
      "limitFrameSizeInBits: 0",
      "Motion|mvr: 128|mvrRefine: 4|nMinMCostModesForRDOpt: 5",
      "Mode decision: intra|forceIntraInPB: 0|intraRefresh: 0|intra16x16Only: 0|intra4x4Only: 0|"
      "codeFlatIntraAs16x16: 0",
      "Mode decision: inter|forceInterInP: 0|tryPSkippedMode: 1|P 16x16 Only: 0|"
      "onlySubMbIs8x8InP: 0",
      "number B frames: 1|tryBSkippedMode: 1|tryDirectMode: 1|forceInterInB: 0|interB16x16Only: 0|"
      "onlySubMbIs8x8InB: 0|tryBSubMode: 0|forbiddenPredModeInB: -1|direct_spatial_mv_pred_flag: 1|"
      "direct_8x8_inference_flag: 0",
      "Precomp|precompOnly: 0|precompLookAhead: 6|precompExtraLookBehind: 5|precompMotion: 1|"
      "precompMotionMasking: 1|precompFrameTypeSelection: 0|maxShiftOfIdrAndI: 0",
      "Multipass|mpFasterEncode: 0|modMbQp: 1|refLumaSadForQpAdjustment: -1|"
      "buffer control params: buffer model 0, size 0 sec, max bandwidth 0 bits/sec",
      "Misc|usage: 4|numberOfThreads: 0|forceScalar: 0|"
      "loopFilterParmsSentJVTLib: 0, alphaC0OffsetDiv2: 0, betaOffsetDiv2: 0|"
      "frameSkipBetweenCodedFrames: 0|nFramesToSkipB4Encode: 0|captureQuality: 1|dropCycle: 0|"
      "forceSavingFirstFrame: 0|chroma_qp_index_offset: 0"};
  std::string expected;
  for (const char* group : groups) {
    std::istringstream lines(group);
    for (std::string line; std::getline(lines, line, '|');) expected += "#### " + line + "\n";
    // A bare mark closes the group, the last one too, ahead of the row of 60 signs that ends the
    // text.
    expected += "#### \n";
  }
  expected += std::string(60, '#') + "\n";
  EXPECT_EQ(Parse("-20 200000 352 288 -74 -101 s -102 1").err, expected);
}

}  // namespace
}  // namespace jvt
