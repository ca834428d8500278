// An output file that appears under its name only when it is whole. Every failure throws Failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/output_file.h"

namespace jvt::tool {

// It is written beside its final place and renamed. A device, a pipe or a link is written through;
// what a link leads to is emptied if the file is never committed.
class StagedFile {
 public:
  explicit StagedFile(std::string path);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  void Write(std::span<const uint8_t> bytes) { file_.Write(bytes); }
  void Commit();

 private:
  std::string path_;
  std::string working_path_;
  OutputFile file_;
  bool committed_ = false;
};

}  // namespace jvt::tool
