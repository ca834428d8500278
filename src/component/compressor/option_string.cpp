/*
 * Cuts an option string into tokens at blanks and hands them to the encoder's option parser in
 * library mode.
 */
#include "component/compressor/option_string.h"

#include <algorithm>

#include "control/options/option_parser.h"

namespace jvt {
namespace {

constexpr size_t kMaxTokens = 64;
constexpr size_t kMaxTokenLength = 32;

}  // namespace

std::vector<std::string> SplitOptionString(std::string_view options) {
  std::vector<std::string> tokens;
  while (tokens.size() < kMaxTokens) {
    const size_t start = options.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    options.remove_prefix(start);
    // With no blank left, find gives npos and the limit of 32 applies: a run of 40 characters
    // becomes tokens of 32 and 8.
    tokens.emplace_back(options.substr(0, std::min(options.find(' '), kMaxTokenLength)));
    options.remove_prefix(tokens.back().size());
  }
  return tokens;
}

Result ApplyOptionString(std::string_view options, compParams& params) {
  return ParseEncoderOptions(ParserMode::kLibrary, SplitOptionString(options), params);
}

}  // namespace jvt
