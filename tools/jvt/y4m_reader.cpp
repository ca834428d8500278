/*
 * Parses a clip made of one header line and then frames, each a FRAME line followed by raw planes.
 * The constructor reads the header and so leaves the file at the first frame. ReadFrame and
 * SkipFrame each take one frame from there, and both begin with ReadFrameHeader. The size of a
 * regular file is kept, to estimate the frame count and to notice a skip past the end.
 */
#include "jvt/y4m_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace jvt::tool {
namespace {

constexpr std::string_view kSignature = "YUV4MPEG2";
constexpr std::string_view kFrameMark = "FRAME";
constexpr size_t kMaxLineLength = 4096;

// They differ in where chroma is sited, which coding leaves as it is.
constexpr std::string_view kChromaFormats[] = {"420", "420jpeg", "420mpeg2", "420paldv"};

// -1 unless all of `text` is a number that is not negative.
int32_t ParseNumber(std::string_view text) {
  int32_t number = 0;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, number);
  // from_chars accepts a minus sign, so "-5" parses and is then raised to -1. Empty text, a number
  // too large and leftovers as in "30a" give -1 as well.
  return parsed.ec == std::errc{} && parsed.ptr == end ? std::max(number, -1) : -1;
}

// The word must end the line or be followed by a space: "FRAME" passes, "FRAMES" does not.
bool BeginsWithWord(std::string_view line, std::string_view word) {
  return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ');
}

// A piece of the file, fit for a terminal.
std::string Printable(std::string_view text) {
  std::string shown(text.substr(0, 20));
  std::ranges::replace_if(
      shown, [](unsigned char c) { return std::isprint(c) == 0; }, '?');
  return shown;
}

}  // namespace

Y4mReader::Y4mReader(const std::string& path)
    : name_(path == kStandardInput ? "standard input" : path) {
  if (path != kStandardInput) {
    owned_.reset(std::fopen(path.c_str(), "rbe"));
    file_ = owned_.get();
    struct stat status {};
    if (file_ == nullptr || fstat(fileno(file_), &status) != 0) throw SystemFailure("open", path);
    // A pipe opened by its path gets no size, and neither does standard input, so CanRewind
    // answers false for both.
    if (S_ISREG(status.st_mode)) file_size_ = status.st_size;
  }
  ReadHeader();
}

uint64_t Y4mReader::EstimatedFrameCount() const {
  if (!file_size_) return 0;
  // A frame costs its planes plus 6 bytes for FRAME and the newline. At 16x16 that is 384 + 6 =
  // 390, so 3900 bytes after the header count as 10 frames.
  return (*file_size_ - first_frame_) / (kFrameMark.size() + 1 + format_.FrameBytes());
}

bool Y4mReader::ReadFrame(std::span<uint8_t> planes) {
  if (!ReadFrameHeader()) return false;
  if (std::fread(planes.data(), 1, planes.size(), file_) == planes.size()) return true;
  throw std::ferror(file_) ? SystemFailure("read", name_) : CutShort();
}

bool Y4mReader::SkipFrame() {
  if (!ReadFrameHeader()) return false;
  if (fseeko(file_, format_.FrameBytes(), SEEK_CUR) != 0) throw SystemFailure("read", name_);
  // A seek past the end of a file succeeds, so only the new position shows that the frame is
  // incomplete.
  if (ftello(file_) > file_size_) throw CutShort();
  return true;
}

void Y4mReader::Rewind() {
  // The seek also clears the end-of-file mark, so frames can be read again after the last one.
  if (fseeko(file_, first_frame_, SEEK_SET) != 0) throw SystemFailure("read", name_);
  frame_number_ = 0;
}

void Y4mReader::ReadHeader() {
  std::string line;
  const bool whole = ReadLine(line);
  if (!BeginsWithWord(line, kSignature)) throw Refusal("not a YUV4MPEG2 clip");
  if (!whole) throw Refusal("the header has no end");
  // The added byte is the newline, which ReadLine drops.
  first_frame_ = line.size() + 1;

  std::istringstream words(line.substr(kSignature.size()));
  for (std::string word; words >> word;) TakeParameter(word[0], std::string_view(word).substr(1));
  const int width = format_.width, height = format_.height;
  // A size that the header leaves out is still 0 and one that did not parse is -1, so this refuses
  // both.
  if (width <= 0 || height <= 0) throw Refusal("the header gives no valid picture size");
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > INT16_MAX || height > INT16_MAX) throw Refusal(size + " is too large");
  if (width % 2 != 0 || height % 2 != 0) {
    throw Refusal("the size " + size + " is odd; 4:2:0 video needs an even width and height");
  }
}

// Interlacing, aspect ratio and extensions do not change how the samples are read.
void Y4mReader::TakeParameter(char tag, std::string_view value) {
  if (tag == 'W') format_.width = ParseNumber(value);
  if (tag == 'H') format_.height = ParseNumber(value);
  if (tag == 'F') {
    const size_t colon = value.find(':');
    const int32_t frames = ParseNumber(value.substr(0, colon));
    // "30000:1001" gives 30000 and 1001. Without a colon this term stays -1, and the rate is
    // refused below.
    const int32_t seconds = colon == value.npos ? -1 : ParseNumber(value.substr(colon + 1));
    if (frames < 0 || seconds < 0) throw Refusal("the header gives no valid frame rate");
    format_.rate = MakeFrameRate(frames, seconds);
  }
  if (tag == 'C' && std::ranges::count(kChromaFormats, value) == 0) {
    throw Refusal("the chroma format is " + Printable(value) + "; only 8-bit 4:2:0 is supported");
  }
}

bool Y4mReader::ReadFrameHeader() {
  std::string line;
  const bool whole = ReadLine(line);
  // An end before any byte is the regular end of the clip. An end after part of a line is a frame
  // cut short.
  if (!whole && line.empty()) return false;
  ++frame_number_;
  if (!whole && std::feof(file_)) throw CutShort();
  if (!whole || !BeginsWithWord(line, kFrameMark)) {
    throw Refusal("frame " + std::to_string(frame_number_) + " does not begin with FRAME");
  }
  return true;
}

bool Y4mReader::ReadLine(std::string& line) {
  // A line must stay below 4096 characters, since at that length the loop stops before it reads
  // the newline. This bounds the memory that a file without newlines can take.
  while (line.size() < kMaxLineLength) {
    const int c = std::getc(file_);
    if (c == EOF && std::ferror(file_)) throw SystemFailure("read", name_);
    if (c == EOF || c == '\n') return c == '\n';
    line += static_cast<char>(c);
  }
  return false;
}

Failure Y4mReader::Refusal(const std::string& reason) const {
  return Failure(name_ + ": " + reason);
}

Failure Y4mReader::CutShort() const {
  return Refusal("the clip is cut short in frame " + std::to_string(frame_number_));
}

}  // namespace jvt::tool
