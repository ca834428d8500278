/*
 * Checks how settings reach the compressor and what it makes of them. They come in as properties,
 * session options, named preferences or a saved blob of atoms; the tests read them back with raw
 * requests, or encode a short clip and judge its picture types and sequence header. A second group
 * passes the component by and hands CompSettings straight to SetCompParameters, to see the rate,
 * quality and buffer values that result. Properties and options are set before Start, whereas a
 * blob may be restored before it or between it and the first frame.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "component/compression_driver.h"
#include "component/compressor/option_string.h"
#include "component/compressor/presets.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;
using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using Atoms = std::vector<std::pair<std::string, uint32_t>>;

// Named preferences for the life of the object.
class Preferences {
 public:
  using List = std::vector<std::pair<const char*, const char*>>;

  // Only the pointers are kept, so the strings must outlive the object; string literals do.
  explicit Preferences(List list) : list_(std::move(list)) {
    for (const auto& [name, value] : list_) Lumivex::PreferencesSetNamed(name, value);
  }
  // The names are set to null, not to what they held before, so two objects that live at the same
  // time must not share a name: the first to go would clear it for the other.
  ~Preferences() {
    for (const auto& entry : list_) Lumivex::PreferencesSetNamed(entry.first, nullptr);
  }

 private:
  List list_;
};

// Each atom takes 16 bytes: the size 16, the type, the number 1 and the value, with numbers in
// big-endian order. {"sqlt", 700} becomes 0 0 0 16, the four letters, 0 0 0 1, 0 0 2 188. The size
// is fixed, so a type must have exactly four letters.
Bytes BlobOf(const Atoms& atoms) {
  Bytes blob;
  for (const auto& [type, word] : atoms) {
    blob.insert(blob.end(), {0, 0, 0, 16});
    blob.insert(blob.end(), type.begin(), type.end());
    blob.insert(blob.end(), {0, 0, 0, 1});
    // The conversion to a byte keeps the low eight bits of each shifted word, so 0x01020304 is
    // written as 1, 2, 3, 4.
    for (const int shift : {24, 16, 8, 0}) blob.push_back(word >> shift);
  }
  return blob;
}

class CompressorSettings : public PlugInTest {
 protected:
  Status Ask(const ComponentParameters& request) {
    return Send(driver_.sequence.instance(), request);
  }

  Bytes Save() {
    // The handle starts with 7 bytes, which is not a multiple of the 16 that an atom takes, so the
    // component has to resize it. The bytes are copied into the result before the handle is
    // released.
    const Owned<HandleRecord> blob(Lumivex::HandleNew(7, nullptr));
    EXPECT_EQ(Ask(request::kGetSettings(blob.get())), kOk);
    return {blob->bytes, blob->bytes + Lumivex::HandleGetSize(blob.get(), nullptr)};
  }

  Status Restore(const Bytes& bytes) { return Restore(bytes, driver_); }
  // Takes the driver as an argument so that a blob saved by one instance can be given to another.
  static Status Restore(const Bytes& bytes, CompressionDriver& into) {
    Owned<HandleRecord> blob;
    Lumivex::HandleFromBytes(bytes.data(), Out(blob), bytes.size());
    return Send(into.sequence.instance(), request::kSetSettings(blob.get()));
  }

  // Every setting differs from its default and from the others, as far as it can.
  const Atoms kAtoms = {
      {"sprf", 9},          {"slev", 0},          {"susg", 3},   {"salt", 0},
      {"salb", 0},          {"smlt", 0},          {"sqlt", 700}, {"sepf", 29 << 16},
      {"smxk", 1},          {"smxp", 12},         {"snfr", 240}, {"sbps", 800000},
      {"sdrs", 125000},     {"sdrd", 0x3FC00000}, {"scrt", 1},   {"scsz", 0x01020304},
      {"scrd", 0x7FFFFFFF}, {"srfn", 13},         {"snrn", 4},   {"svfr", 21},
      {"scpm", 5},          {"stfc", 7},          {"smtc", 8},   {"spar", 14},
      {"svft", 2}};
  CompressionDriver driver_;
};

TEST_F(CompressorSettings, PropertiesAreChecked) {
  const struct {
    Code id;
    uint32_t value, size;
    Status answer;
  } cases[] = {
      {FourCC("prof"), 9, 4, kOk},           {FourCC("prof"), 8, 4, kParamErr},
      {FourCC("prof"), 1, 3, kBadValueSize}, {FourCC("usag"), 3, 4, kOk},
      {FourCC("usag"), 5, 4, kParamErr},     {FourCC("rpct"), 1, 4, kPropertyNotSupported}};
  // Size and value are judged apart: profile 1 in 3 bytes answers kBadValueSize, whereas the
  // unknown profile 8 in 4 bytes answers kParamErr.
  for (const auto& c : cases) {
    EXPECT_EQ(Ask(request::kSetProperty(FourCC("h264"), c.id, c.size, &c.value)), c.answer)
        << c.value;
  }
  uint32_t word = 2, used = 0, size = 0, flags = 0;
  EXPECT_EQ(Ask(request::kSetProperty(FourCC("avc1"), kProfileId, 4, &word)),
            kPropertyNotSupported);
  EXPECT_EQ(Ask(request::kSetProperty(FourCC("h264"), kProfileId, 4, nullptr)), kParamErr);

  const auto get = [&](Code id, uint32_t room) {
    return Ask(request::kGetProperty(FourCC("h264"), id, room, &word, &used));
  };
  EXPECT_EQ(get(kProfileId, 3), kBadValueSize);
  EXPECT_EQ(get(kClientUsageId, 4), kPropertyNotSupported);
  EXPECT_EQ(get(kProfileId, 4), kOk);
  // Still the 9 from the table: neither the refused values 8 and 1 nor the 2 sent under another
  // property class has replaced it.
  EXPECT_EQ(std::pair(word, used), std::pair(9u, 4u));
  EXPECT_EQ(get(kProgressRatioId, 4), kOk);
  // In 16.16 fixed point 0.1 is 6553.6, which no integer holds, hence the tolerance of 1.
  EXPECT_NEAR(word, 0.1 * kFixedOne, 1);
  EXPECT_EQ(Ask(request::kGetPropertyInfo(FourCC("h264"), kProgressRatioId, &word, &size, &flags)),
            kOk);
  EXPECT_THAT((std::array{word, size, flags}), ElementsAre(FourCC("fixd"), 4, 8));
}

TEST_F(CompressorSettings, InformationIsAnswered) {
  CodecInfo info{};
  EXPECT_EQ(Ask(request::kGetCodecInfo(&info)), kOk);
  EXPECT_EQ(info.componentType, kCompressorType);
  EXPECT_EQ(Ask(request::kGetCodecInfo(nullptr)), kParamErr);

  // The rectangle does not start at zero, so its sides come from differences, 480 and 640, or
  // 307200 pixels. The answers are 16 bytes a pixel at depth 32 but 4 at depth 40, so the depth
  // cannot be taken as a plain count of bits.
  const Rect bounds = {10, 20, 490, 660};
  for (const auto& [depth, expected] : {std::pair{32, 4915200}, {40, 1228800}}) {
    int32_t size = 0;
    EXPECT_EQ(Ask(request::kMaxCompressedSize(nullptr, &bounds, depth, 0, &size)), kOk);
    EXPECT_EQ(size, expected);
  }
}

TEST_F(CompressorSettings, FrameOptionsKeepWhatFits) {
  const auto options = driver_.NewFrameOptions();
  // Nine numbers, so that the refused request for 18 bytes still points at 18 readable ones. The
  // accepted requests take only the front of the array: three numbers for 6 bytes, one for 2.
  const uint16_t given[9] = {5, 6, 7};
  const struct {
    Code id;
    uint32_t size;
    Status answer;
  } cases[] = {{FourCC("fmbs"), 6, kOk},
               {FourCC("fmbs"), 18, kBadValueSize},
               {FourCC("lfsz"), 2, kOk},
               {FourCC("lfsz"), 1, kBadValueSize},
               {FourCC("usag"), 4, kPropertyNotSupported}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        Lumivex::HubFrameOptionsSetProperty(options.get(), FourCC("h264"), c.id, c.size, given),
        c.answer)
        << c.size;
  }
  const auto get = [&](Code id, uint32_t room) {
    std::vector<uint16_t> numbers(8);
    uint32_t used = 0;
    Lumivex::HubFrameOptionsGetProperty(options.get(), FourCC("h264"), id, room, numbers.data(),
                                        &used);
    // The answer of the request is not looked at: a refused read leaves used at 0, and the list
    // comes out empty.
    numbers.resize(used / 2);
    return numbers;
  };
  EXPECT_THAT(get(FourCC("fmbs"), 16), ElementsAre(5, 6, 7));
  EXPECT_THAT(get(FourCC("lfsz"), 2), ElementsAre(5));
  testing::internal::CaptureStdout();
  // Ten bytes would hold the three numbers that were stored, but the property is read as a whole
  // of 16 bytes, that is, eight numbers, and less room is refused.
  EXPECT_THAT(get(FourCC("fmbs"), 10), ElementsAre());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{JVTCompExtendedFrameOptionsGetProperty} BadValueSizeErr: size(16) > "
            "inPropValueSize(10)\n");
}

TEST_F(CompressorSettings, BlobHoldsPropertiesAndSessionOptions) {
  // The values come back under the names of kAtoms. Most are unchanged, but 0xFFFFFFFF for icrd is
  // cut to 0x7FFFFFFF, the largest signed 32-bit number.
  for (const auto& [id, value] :
       std::initializer_list<std::pair<Code, uint32_t>>{{FourCC("prof"), 9},
                                                        {FourCC("usag"), 3},
                                                        {FourCC("cret"), 1},
                                                        {FourCC("cpbs"), 0x01020304},
                                                        {FourCC("icrd"), 0xFFFFFFFF},
                                                        {FourCC("refn"), 13},
                                                        {FourCC("nrfn"), 4},
                                                        {FourCC("vdfr"), 21},
                                                        {FourCC("clrp"), 5},
                                                        {FourCC("trnc"), 7},
                                                        {FourCC("mtrc"), 8},
                                                        {FourCC("pxar"), 14},
                                                        {FourCC("vfmt"), 2}}) {
    driver_.SetProperty(id, value);
  }
  driver_.SetOption(SessionOption<uint32_t>{FourCC("qual")}, 700);
  // The blob states this as 29 << 16: the fraction of the frame rate is dropped, not rounded.
  driver_.SetOption(SessionOption<Fixed>{FourCC("fran")}, 0x1DF852);  // 29.97.
  // Options and atoms differ in unit and form. This 100000 is saved as 800000, eight times as
  // much, as from bytes to bits; the 1.5 seconds of the limits are saved as the bit pattern of the
  // float, 0x3FC00000.
  driver_.SetOption(SessionOption<uint32_t>{FourCC("aver")}, 100000);
  driver_.SetOption(SessionOption<DataRateLimits>{FourCC("hard")}, {125000, 1.5f});
  driver_.SetOption(SessionOption<uint8_t>{FourCC("b ok")}, 0);
  driver_.SetOption(SessionOption<uint8_t>{FourCC("p ok")}, 0);
  driver_.SetOption(SessionOption<uint64_t>{FourCC("frco")}, 240);
  driver_.SetOption(SessionOption<uint32_t>{FourCC("psfr")}, 12);
  ASSERT_EQ(driver_.Start(64, 48), kOk);
  EXPECT_EQ(Save(), BlobOf(kAtoms));
}

TEST_F(CompressorSettings, BlobIsRestoredAtomByAtom) {
  Atoms atoms = kAtoms;
  ASSERT_EQ(Restore(BlobOf(atoms)), kOk);
  // An empty blob is valid and changes nothing.
  EXPECT_EQ(Restore({}), kOk);
  EXPECT_EQ(Save(), BlobOf(atoms));

  // The atoms come in another order than they are saved in, and one type is unknown. The unknown
  // one is passed over, the two others take effect, and settings that the blob does not name keep
  // their values.
  EXPECT_EQ(Restore(BlobOf({{"smlt", 1}, {"none", 5}, {"slev", 31}})), kOk);
  // Positions in kAtoms: 1 is slev and 5 is smlt. An atom added in front of them shifts both.
  atoms[1].second = 31;
  atoms[5].second = 1;
  EXPECT_EQ(Save(), BlobOf(atoms));

  // An atom of 14 bytes has room for only two bytes of value. It is refused, and the Save that
  // follows shows that sqlt is still 700.
  EXPECT_EQ(Restore({0, 0, 0, 14, 's', 'q', 'l', 't', 0, 0, 0, 1, 9, 9}), kBadValueSize);
  EXPECT_EQ(Save(), BlobOf(atoms));
  EXPECT_EQ(Ask(request::kGetSettings(nullptr)), kParamErr);
  EXPECT_EQ(Ask(request::kSetSettings(nullptr)), kParamErr);
}

// Whether a session is multi-pass is the session's own option, read afresh at each start: neither
// an earlier session of the instance nor a restored blob carries it over.
TEST_F(CompressorSettings, OnlyItsOwnOptionsMakeASessionMultiPass) {
  const Clip clip = MakeClip(Scene::kPan, 64, 48, 5);
  const auto expect_single_pass = [&](CompressionDriver& driver, const char* case_name) {
    EXPECT_EQ(driver.RunSinglePass(clip), kOk) << case_name;
    EXPECT_EQ(driver.Types(), "KBPBP") << case_name;
    EXPECT_EQ(driver.Decode().size(), clip.size()) << case_name;
  };
  ASSERT_EQ(driver_.RunMultiPass(clip), kOk);
  const Bytes saved = Save();
  // Makes sure that the blob does say multi-pass. Without the atom, restoring it into a fresh
  // instance would prove nothing.
  ASSERT_FALSE(std::ranges::search(saved, BlobOf({{"smlt", 1}})).empty());

  // The samples pile up over sessions, and Types and Decode would otherwise see those of the
  // multi-pass run as well.
  driver_.samples.clear();
  driver_.SetOption(option::kMultiPass, 0);
  expect_single_pass(driver_, "the instance re-used");

  CompressionDriver restored;
  ASSERT_EQ(Restore(saved, restored), kOk);
  expect_single_pass(restored, "a fresh instance with the blob");
}

// The level shows the frame rate that the encoder was opened with.
TEST_F(CompressorSettings, FrameRateFromTheBlobCountsInWholeFrames) {
  driver_.SetBitRate(500000);
  ASSERT_EQ(driver_.Start(352, 288), kOk);
  ASSERT_EQ(Restore(BlobOf({{"sepf", 120 << 16}})), kOk);
  ASSERT_EQ(driver_.Encode(MakeClip(Scene::kPan, 352, 288, 1)[0], TimingOf(0)), kOk);
  ASSERT_EQ(driver_.sequence.Complete(), kOk);
  // A picture of 352 by 288 has 22 * 18 = 396 macroblocks, and 120 frames a second make 47520.
  // H.264 level 3 allows 40500 a second and level 3.1 allows 108000, so 31 shows that the restored
  // rate was used; 500000 bit/s would fit a lower level.
  EXPECT_EQ(driver_.Sps().level_idc, 31);
}

TEST_F(CompressorSettings, ProfileAndColorsReachTheStream) {
  driver_.SetProperty(kProfileId, kProfileBaseline);
  ASSERT_EQ(Restore(BlobOf({{"scrt", 1},
                            {"svfr", 1},
                            {"scpm", 5},
                            {"stfc", 4},
                            {"smtc", 7},
                            {"spar", 3},
                            {"svft", 1}})),
            kOk);
  ASSERT_EQ(driver_.RunSinglePass(MakeClip(Scene::kPan, 64, 48, 3)), kOk);
  const SeqParamSet sps = driver_.Sps();
  const VuiParameters& vui = sps.vui;
  EXPECT_THAT((std::array<int, 7>{sps.profile_idc, vui.video_full_range_flag, vui.colour_primaries,
                                  vui.transfer_characteristics, vui.matrix_coefficients,
                                  vui.aspect_ratio_idc, vui.video_format}),
              ElementsAre(66, 1, 5, 4, 7, 3, 1));
  // The blob names no profile, so Baseline from the property stands, and Baseline has no B
  // pictures.
  EXPECT_EQ(driver_.Types(), "KPP");
}

TEST_F(CompressorSettings, PreferencesHoldOverProperties) {
  const struct {
    Preferences::List preferences;
    const char* types;
  } cases[] = {
      {{}, "KPPPPPP"},
      {{{"pH264_CompressorUsage", "Palaver"}}, "KPPPPPP"},
      {{{"pH264_CompressorUsage", "unheard of"}}, "KBPBPBP"},
      {{{"pH264_CompressorUsage", "Airstage"}, {"pH264_NumNonReferenceFrames", "2"}}, "KBBPBBP"},
      {{{"pH264_CompressorUsage", "Capture"}, {"pH264_NumNonReferenceFrames", "7"}}, "KBBBBBP"},
      {{{"pH264_CompressorUsage", "Capture"}, {"pH264_NumPartialSyncFrames", "4"}}, "KBPBIBP"},
  };
  // The driver asks for Palaver each time, which alone gives no Bs. A preference replaces that
  // even when its value is unknown: the third row has Bs again. Seven non-reference frames are
  // more than the clip has room for, so five Bs stand between the first frame and the last.
  for (const auto& c : cases) {
    // Made before the driver and destroyed after it, so the preferences hold from the making of
    // the instance to the end of its run.
    const Preferences preferences(c.preferences);
    CompressionDriver driver;
    driver.SetUsage(ClientUsage::kPalaver);
    ASSERT_EQ(driver.RunSinglePass(MakeClip(Scene::kPan, 64, 48, 7)), kOk);
    EXPECT_EQ(driver.Types(), c.types);
  }
}

using Presets = PlugInTest;

// For settings that must be accepted; a test that expects a refusal calls SetCompParameters
// itself. Parameters other than the picture size start at zero or at their default member values.
compParams ParamsFor(CompSettings settings, int width = 640, int height = 480) {
  compParams params{.width = width, .height = height};
  EXPECT_EQ(SetCompParameters(settings, params), Result::kOk);
  return params;
}

TEST_F(Presets, RateOrQualityHolds) {
  using enum ClientUsage;
  // With a target, rcType is 1 and the QP is 26 or 19; without one, the quality of 256 decides as
  // rcType 0 and QP 33. Palaver without a target still gets a rate, 1500000 at 320 by 480 and
  // 800000 at 1280 by 720. Capture drops its target, and usage 3 gets the single-pass preset.
  const struct {
    ClientUsage usage;
    uint32_t target;
    int width, height;
    Usage preset;
    uint32_t rate;
    int rcType, qp, chromaOffset;
  } cases[] = {
      {kDefaultSinglePass, 0, 640, 480, Usage::kSinglePass, 0, 0, 33, 0},
      {ClientUsage{3}, 64000, 640, 480, Usage::kSinglePass, 64000, 1, 26, 0},
      {kPalaver, 0, 320, 480, Usage::kPalaver, 1500000, 1, 19, -5},
      {kPalaver, 0, 1280, 720, Usage::kPalaver, 800000, 1, 19, -5},
      {kPalaver, 64000, 640, 480, Usage::kPalaver, 64000, 1, 19, -5},
      {kAirstage, 64000, 1280, 720, Usage::kAirstage, 64000, 1, 26, -3},
      {kAirstage, 0, 1920, 1080, Usage::kAirstage, 0, 0, 33, 0},
      {kCapture, 64000, 640, 480, Usage::kCapture, 0, 0, 33, 0},
  };
  for (const auto& c : cases) {
    const compParams p = ParamsFor({.usage = c.usage, .targetBitsPerSec = c.target, .quality = 256},
                                   c.width, c.height);
    EXPECT_EQ(std::tuple(p.usage, p.initialBitsPerSec, p.rcType, p.pq, p.chroma_qp_index_offset),
              std::tuple(c.preset, c.rate, c.rcType, c.qp, c.chromaOffset))
        << &c - cases;
  }
}

TEST_F(Presets, PeakRateBoundsTheTarget) {
  // A target below the peak stays as it is. One above it is lowered, but not always to the peak
  // itself: 2000000 against 1000000 becomes three quarters of the peak, whereas 9000000 against
  // 8000000 becomes the whole.
  const struct {
    uint32_t target, peak, rate;
  } cases[] = {{2000000, 1000000, 750000}, {700000, 1000000, 700000}, {9000000, 8000000, 8000000}};
  for (const auto& c : cases) {
    const compParams p = ParamsFor({.isMultiPass = 1,
                                    .expectedFrameRate = 30,
                                    .targetBitsPerSec = c.target,
                                    .dataRateLimits = {c.peak / 8, 2}});
    EXPECT_EQ(p.initialBitsPerSec, c.rate);
    EXPECT_EQ(p.cpbMaxSustainableTransmissionBandWidthInBitPerSec, c.peak);
    // The limits are given in bytes, c.peak / 8, over 2 seconds. For a peak of 1000000 the buffer
    // has 2000000 bits, or 122 units of 16384 rounded down, and its delay is 2 * 90000 ticks.
    EXPECT_EQ(p.cpb_size_value_minus1, 2 * c.peak / 16384);
    EXPECT_EQ(p.initial_cpb_removal_delay, 180000u);
  }
}

// The stream's HRD states the buffer: the initial delay in 24 bits of 90 kHz, the size in units of
// 2^14 bits. Limits beyond what it can state are refused, and the rest are stated as asked.
TEST_F(Presets, DataRateLimitsAreThoseThatTheHrdStates) {
  // Cannot be mistaken for a real delay, since those have at most 24 bits.
  constexpr uint32_t kRefused = UINT32_MAX;
  constexpr float kOneTick = 1 / 90000.0f;  // The float that a host hands over for 1 / 90 kHz.
  // The delay is the seconds times 90000: 186 s make 16740000, below 2^24 = 16777216, and 187 s
  // make 16830000, above it. The size is bytes times 8 times seconds in units of 16384: 25000 B/s
  // over 186 s give 37200000 / 16384 = 2270, rounded down. NaN compares false with both bounds, so
  // a check that only looks for too short or too long would let it pass.
  const struct {
    uint32_t bytesPerSecond;
    float seconds;
    uint32_t delay, size;
  } cases[] = {
      {25'000, 186, 16'740'000, 200'000 * 186 / 16384},
      {25'000, 186.4135f, 16'777'214, 2'275},  // The longest buffer whose delay fits 24 bits.
      {25'000, 186.41351f, kRefused},
      {25'000, 187, kRefused},
      {25'000, 3600, kRefused},
      {25'000, -1, kRefused},
      {25'000, 0, kRefused},
      {25'000, std::nextafter(kOneTick, 0.f), kRefused},  // 0.99999993 ticks.
      {25'000, kOneTick, 1, 0},                           // 1.00000001 ticks.
      {25'000, 2.2e-5f, 1, 0},                            // 1.98 ticks.
      {25'000, std::numeric_limits<float>::quiet_NaN(), kRefused},
      {250'000'000, 3600, kRefused},
      {250'000'000, 2, 180'000, 4'000'000'000 / 16384},  // More bits than an int holds.
      {536'870'911, 186, 16'740'000, 48'758'783},        // 2^32 - 8 bit/s.
      {536'870'912, 0.1f, kRefused},                     // 2^32 bit/s.
  };
  for (const auto& c : cases) {
    // The target lies below the smallest peak of the table, 25000 * 8 = 200000, so it does not
    // meddle with the limits. colorInfoSet matters: without it a length of 3600 s is accepted, as
    // the end of the test shows.
    CompSettings settings = {.isMultiPass = 1,
                             .targetBitsPerSec = 100'000,
                             .dataRateLimits = {c.bytesPerSecond, c.seconds},
                             .colorInfoSet = 1};
    compParams p{.width = 640, .height = 480};
    const Result result = SetCompParameters(settings, p);
    SCOPED_TRACE(testing::Message() << c.bytesPerSecond << " B/s, " << c.seconds << " s");
    if (c.delay == kRefused) {
      EXPECT_EQ(result, Result::kParamErr);
      continue;
    }
    ASSERT_EQ(result, Result::kOk);
    EXPECT_EQ(std::pair(p.initial_cpb_removal_delay, p.cpb_size_value_minus1),
              std::pair(c.delay, c.size));
  }
  // Whatever the length, the refusal states the lengths that the stream can state.
  CompSettings settings = {.isMultiPass = 1, .dataRateLimits = {25'000, 0}, .colorInfoSet = 1};
  compParams params{.width = 640, .height = 480};
  testing::internal::CaptureStdout();
  EXPECT_EQ(SetCompParameters(settings, params), Result::kParamErr);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::HasSubstr("{SetCompParametersForMultiPass_BufferParamsFromUI} a buffer of 0 "
                                 "s is not one that the HRD can state: its "
                                 "initial_cpb_removal_delay takes 1 to 16777215 ticks of 90 kHz "
                                 "(0.0000112 to 186.4135 s)\n"));
  // Without an HRD the limits only steer the passes, and any length does.
  const compParams p = ParamsFor({.isMultiPass = 1, .dataRateLimits = {25'000, 3600}});
  // The table above refuses the same 3600 s at the same rate when colorInfoSet is 1.
  EXPECT_EQ(p.cpbSizeInSecOfPlaybackTime, 3600);
}

TEST_F(Presets, BufferingPreferencesSizeTheBuffer) {
  const Preferences numbers({{"pjvtBufferingSizeInSec", "1.5"},
                             {"pjvtBufferingAvgBps", "400000"},
                             {"pjvtWindowSizeInSec", "2"},
                             {"pjvtBufferingMaxBps", "1000000"}});
  for (const auto& [type, seconds] :
       {std::pair{"VBR", 1.5}, {"slidingwindow", 3.0}, {"other", 1.5}}) {
    // Lives for one turn of the loop, while the numbers stay set for all three. They share no
    // name, so its end clears none of them. An unknown type gives the same 1.5 s as VBR, and the
    // rate is the average of 400000, not the maximum of 1000000.
    const Preferences model(Preferences::List{{"pjvtBufferingType", type}});
    const compParams p = ParamsFor({.isMultiPass = 1, .targetBitsPerSec = 300000});
    EXPECT_EQ(p.cpbSizeInSecOfPlaybackTime, seconds) << type;
    EXPECT_EQ(p.cpbMaxSustainableTransmissionBandWidthInBitPerSec, 400000u);
  }
}

TEST(OptionString, IsSplitWithinItsLimits) {
  const std::string run(32, 'x');
  // Spaces part the pieces, and several in a row make no empty one. A tab does not part them. A
  // piece ends after 32 characters at the latest, so the digits that follow the run become a piece
  // of their own.
  EXPECT_THAT(SplitOptionString("  -20 " + run + "12345678  a\tb "),
              ElementsAre("-20", run, "12345678", "a\tb"));
  // 2240 characters would make 70 pieces of 32, but no more than 64 are kept.
  EXPECT_EQ(SplitOptionString(std::string(70 * 32, '1')).size(), 64u);
}

}  // namespace
}  // namespace jvt::test
