/*
 * Picks a working name, writes there, and renames on `Commit`; the destructor clears up whatever
 * was not committed.
 */
#include "jvt/staged_file.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/failure.h"

namespace jvt::tool {
namespace {

namespace fs = std::filesystem;

std::string WorkingPathFor(const std::string& path) {
  std::error_code absent;
  const fs::file_status status = fs::symlink_status(path, absent);
  // The status is that of a link itself, so links, like devices, are written in place.
  if (exists(status) && !is_regular_file(status)) return path;
  // Renaming would get round the protection of a file.
  if (exists(status) && access(path.c_str(), W_OK) != 0) throw SystemFailure("create", path);
  std::string working = path;
  // The first pass always makes a name; taken ones are stepped over, as from "a.264.4711.part" to
  // "a.264.4712.part".
  for (int n = getpid(); working == path || exists(fs::symlink_status(working, absent)); ++n) {
    working = path + "." + std::to_string(n) + ".part";
  }
  return working;
}

}  // namespace

StagedFile::StagedFile(std::string path)
    : path_(std::move(path)), working_path_(WorkingPathFor(path_)), file_(working_path_) {}

StagedFile::~StagedFile() {
  if (committed_) return;
  std::error_code ignored;
  if (working_path_ != path_) {
    fs::remove(working_path_, ignored);
  } else if (fs::is_regular_file(path_, ignored)) {
    fs::resize_file(path_, 0, ignored);
  }
}

void StagedFile::Commit() {
  // Closed before the rename, so a failure to close leaves the old file untouched.
  file_.Close();
  if (working_path_ != path_ && std::rename(working_path_.c_str(), path_.c_str()) != 0) {
    throw SystemFailure("create", path_);
  }
  committed_ = true;
}

}  // namespace jvt::tool
