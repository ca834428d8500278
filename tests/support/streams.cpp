/*
 * Finds the test streams on disk and reads them with their checksums. A name's beginning decides
 * its root folder, so a bare folder and a full stream name resolve alike. A file that cannot be
 * read, or a wrong count of checksums, is recorded as a test failure, yet the caller still gets
 * whatever was read.
 */
#include "support/streams.h"

#include <md5.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

fs::path RootOf(std::string_view name) {
  if (name.starts_with("generated")) return JVT_FIXTURES;
  const char* setting = std::getenv("JVT_STREAMS");
  return setting ? setting : JVT_DEFAULT_STREAMS;
}

}  // namespace

fs::path StreamPath(std::string_view name) { return RootOf(name) / (std::string(name) + ".264"); }

std::vector<uint8_t> ReadStream(std::string_view name) { return ReadFile(StreamPath(name)); }

std::vector<std::string> StreamsIn(std::initializer_list<std::string_view> folders) {
  std::vector<std::string> names;
  for (const std::string_view folder_name : folders) {
    const fs::path folder = folder_name;
    const fs::path path = RootOf(folder_name) / folder;
    if (!is_directory(path)) {
      names.push_back(folder / "absent");
      continue;
    }
    for (const fs::path& file : fs::directory_iterator(path)) {
      if (file.extension() == ".264") names.push_back(folder / file.stem());
    }
  }
  // Directory order is unspecified; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string StreamTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // GoogleTest takes only letters, digits and underscores here, so "field/a-1" becomes
  // "field_a_1". Names that differ in punctuation alone would collide.
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

Checksums ReadChecksums(std::string_view name) {
  std::ifstream file(StreamPath(name).replace_extension(".md5"));
  Checksums sums;
  char times = 0;
  size_t count = 0;
  // The single character takes the mark between width and height. The count is read before the
  // list, to be checked against its length.
  file >> sums.whole >> sums.width >> times >> sums.height >> count;
  sums.pictures.assign(std::istream_iterator<std::string>(file), {});
  EXPECT_EQ(sums.pictures.size(), count) << "checksums of " << name;
  return sums;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(file), {}};
}

std::string Md5(std::span<const uint8_t> bytes) {
  char text[MD5_DIGEST_STRING_LENGTH];
  return MD5Data(bytes.data(), bytes.size(), text);
}

bool RunningInCi() { return std::getenv("CI") != nullptr; }

}  // namespace jvt::test
