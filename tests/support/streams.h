// The test streams and their checksums.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvt::test {

// Streams are named "folder/stem". Those of "generated" are the project's own fixtures; every
// other folder lies outside the project and may be absent.
std::filesystem::path StreamPath(std::string_view name);
std::vector<uint8_t> ReadStream(std::string_view name);

// The streams of these folders, sorted. An absent folder gives the one name "folder/absent", so
// that a parameterised test has a case to skip.
std::vector<std::string> StreamsIn(std::initializer_list<std::string_view> folders);

// Every stream that has checksums.
inline std::vector<std::string> DecodableStreams() {
  return StreamsIn({"conformance", "field", "generated"});
}

// Names a parameterised test after its stream.
std::string StreamTestName(const testing::TestParamInfo<std::string>& info);

struct Checksums {
  std::string whole;  // MD5 of all pictures: cropped planar 4:2:0 in display order.
  int width = 0;
  int height = 0;
  std::vector<std::string> pictures;  // MD5 of each.
};
Checksums ReadChecksums(std::string_view name);

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
std::string Md5(std::span<const uint8_t> bytes);
bool RunningInCi();

}  // namespace jvt::test

// Skips the test where the stream is absent; in CI that is a failure.
#define JVT_REQUIRE_STREAM(name)                                                      \
  do {                                                                                \
    if (const auto needed = ::jvt::test::StreamPath(name); !exists(needed)) {         \
      if (::jvt::test::RunningInCi()) FAIL() << needed << " is missing";              \
      GTEST_SKIP() << needed << " is missing; point JVT_STREAMS at the test streams"; \
    }                                                                                 \
  } while (false)
