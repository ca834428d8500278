// The command `jvt decode`.
#pragma once

#include <string>

namespace jvt::tool {

struct DecodeOptions {
  std::string input;   // H.264 Annex B.
  std::string output;  // See PictureFile.
};

// Writes every picture that can be decoded, in display order. Throws Failure unless that was all
// of them.
void Decode(const DecodeOptions& options);

}  // namespace jvt::tool
