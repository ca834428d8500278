// A file that is written from start to end, without a buffer. Every failure throws Failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jvt::tool {

class OutputFile {
 public:
  // Creates the file, or empties it.
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void Write(std::span<const uint8_t> bytes);
  // Some file systems report a failed write only now.
  void Close();

 private:
  std::string path_;
  int descriptor_;
};

// Throws Failure if writing `output` would destroy `input`.
void RequireDistinctFiles(const std::string& input, const std::string& output);

}  // namespace jvt::tool
