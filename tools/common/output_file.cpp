/*
 * Keeps one POSIX descriptor, with -1 for closed, so the destructor closes only what Close() has
 * not.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "common/failure.h"

namespace jvt::tool {

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      descriptor_(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
  if (descriptor_ < 0) throw SystemFailure("create", path_);
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) throw SystemFailure("write", path_);
    // write() may take only part of the bytes, so the loop goes on with the rest.
    if (written > 0) bytes = bytes.subspan(written);
  }
}

void OutputFile::Close() {
  // Given up before the result is known, or the destructor would close it again after the throw.
  if (close(std::exchange(descriptor_, -1)) != 0) throw SystemFailure("write", path_);
}

void RequireDistinctFiles(const std::string& input, const std::string& output) {
  // An output that does not exist yet yields false, not an exception.
  std::error_code absent;
  if (std::filesystem::equivalent(input, output, absent)) {
    throw Failure(output + " is the input file");
  }
}

}  // namespace jvt::tool
