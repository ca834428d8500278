// NAL units written from a list of named syntax elements, so that a test can vary them one by one.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/nal_units.h"

namespace jvt::test {

// Negative, so that they cannot be mistaken for a number of bits; Rbsp() tells the two kinds apart
// by sign.
inline constexpr int kUe = -1;
inline constexpr int kSe = -2;

struct Element {
  // Not owned: the text must outlive the element, as a string literal does.
  std::string_view name;
  int coding;  // kUe, kSe, or a number of bits.
  int64_t value;
};

// Holds the elements in the order in which they are written. The editing methods return a changed
// copy, so calls can be chained and the original used again. Syntax rules are not enforced:
// setting a flag does not add the elements it calls for, which the caller passes as `following`.
class Syntax {
 public:
  Syntax(std::initializer_list<Element> elements) : elements_(elements) {}

  Syntax With(std::string_view name, int64_t value) const {
    Syntax changed = *this;
    changed.Find(name)->value = value;
    return changed;
  }

  // Sets the element and puts `following` after it.
  Syntax With(std::string_view name, int64_t value, const std::vector<Element>& following) const {
    Syntax changed = With(name, value);
    // Looked up again in the copy, since an insertion needs an iterator into that same vector.
    changed.elements_.insert(changed.Find(name) + 1, following.begin(), following.end());
    return changed;
  }

  Syntax Without(std::string_view name) const {
    Syntax changed = *this;
    changed.elements_.erase(changed.Find(name));
    return changed;
  }

  // With trailing bits, unescaped.
  std::vector<uint8_t> Rbsp() const {
    std::vector<uint8_t> bytes;
    size_t bits = 0;
    const auto put = [&](uint64_t value, int count) {
      for (; count > 0; --count, ++bits) {
        if (bits % 8 == 0) bytes.push_back(0);
        // Most significant bit first. Shifting a 64-bit value by 64 or more is undefined, so the
        // bits of a longer field above the lowest 64 are written as zeros.
        bytes.back() |= (count <= 64 ? value >> (count - 1) & 1 : 0) << (7 - bits % 8);
      }
    };
    for (const Element& e : elements_) {
      uint64_t code = e.value;
      // Signed values alternate: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
      if (e.coding == kSe) code = e.value > 0 ? 2 * e.value - 1 : -2 * e.value;
      if (e.coding >= 0) put(code, e.coding);
      // Exp-Golomb: the code plus one, preceded by one zero fewer than it has bits. A value of 4
      // gives 5, or 101 in binary, written in 5 bits as 00101.
      if (e.coding < 0) put(code + 1, 2 * static_cast<int>(std::bit_width(code + 1)) - 1);
    }
    // The stop bit. The zeros after it are there already, because bytes start out as zero.
    put(1, 1);
    return bytes;
  }

  std::vector<uint8_t> Escaped() const {
    const std::vector<uint8_t> rbsp = Rbsp();
    std::vector<uint8_t> unit(MaxEscapedSize(rbsp.size()));
    unit.resize(WriteEscapedNalUnit(rbsp, unit.data()));
    return unit;
  }

 private:
  std::vector<Element>::iterator Find(std::string_view name) {
    const auto found = std::ranges::find(elements_, name, &Element::name);
    // An unknown name throws, so a mistyped element cannot pass for a test that changed something.
    if (found == elements_.end()) throw std::invalid_argument(std::string(name));
    return found;
  }

  std::vector<Element> elements_;
};

// Main profile, level 3, 4 x 3 macroblocks, 4-bit frame_num and 8-bit order counts.
inline Syntax Sps() {
  // Sizes are stored less one, so width 3 means 64 pixels. The log2 elements are stored less four:
  // 0 and 4 give the 4-bit frame_num and 8-bit lsb that the slices below write, and must change
  // together with them.
  return {{"nal", 8, 0x67},      {"profile", 8, 77},   {"constraints", 8, 0},
          {"level", 8, 30},      {"id", kUe, 0},       {"log2_frame_num", kUe, 0},
          {"poc_type", kUe, 0},  {"log2_lsb", kUe, 4}, {"num_ref_frames", kUe, 2},
          {"gaps", 1, 0},        {"width", kUe, 3},    {"height", kUe, 2},
          {"frames_only", 1, 1}, {"direct_8x8", 1, 1}, {"cropping", 1, 0},
          {"vui", 1, 0}};
}

// The deblocking flag is what puts the "filter" element into the slices.
inline Syntax Pps() {
  return {
      {"nal", 8, 0x68},      {"id", kUe, 0},           {"sps", kUe, 0},       {"cabac", 1, 0},
      {"pic_order", 1, 0},   {"slice_groups", kUe, 0}, {"refs_l0", kUe, 0},   {"refs_l1", kUe, 0},
      {"weighted", 1, 0},    {"bipred", 2, 0},         {"qp", kSe, 0},        {"qs", kSe, 0},
      {"chroma_qp", kSe, 0}, {"deblocking", 1, 1},     {"constrained", 1, 0}, {"redundant", 1, 0}};
}

// The slices are headers alone.
inline Syntax IdrSlice() {
  return {{"nal", 8, 0x65},    {"first_mb", kUe, 0}, {"type", kUe, 7},  {"pps", kUe, 0},
          {"frame_num", 4, 0}, {"idr_id", kUe, 0},   {"lsb", 8, 0},     {"no_output", 1, 0},
          {"long_term", 1, 0}, {"qp", kSe, 0},       {"filter", kUe, 1}};
}

inline Syntax PSlice() {
  // 0x41 marks a reference picture, which is why the marking flag is present; a nal byte with
  // reference bits of zero must go without it.
  return {{"nal", 8, 0x41},    {"first_mb", kUe, 0}, {"type", kUe, 0},   {"pps", kUe, 0},
          {"frame_num", 4, 1}, {"lsb", 8, 2},        {"override", 1, 0}, {"reorder", 1, 0},
          {"marking", 1, 0},   {"qp", kSe, 0},       {"filter", kUe, 1}};
}

}  // namespace jvt::test
