// Makes samples of any bytes, read as an Annex B stream. Nothing is checked or held back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/annex_b.h"

namespace jvt::test {

// A few bytes can ask for gigabytes of pictures and minutes of concealment; neither is a fault.
inline constexpr int kMaxPictureMbs = 400;
inline constexpr int kMacroblockBudget = 1200;

std::vector<EscapedUnit> SplitUnits(std::span<const uint8_t> stream);

// Without emulation prevention; empty if there is none.
std::vector<uint8_t> FirstOfType(std::span<const EscapedUnit> units, NalUnitType type);

// A sample runs up to the second slice with first_mb_in_slice 0. Where slices come in arbitrary
// order, that mixes those of two pictures, which the decoder must stand as well. Unless `reframed`,
// the units follow one another bare, and whatever they hold passes for their framing.
std::vector<std::vector<uint8_t>> MakeSamples(std::span<EscapedUnit> units, NalFraming framing,
                                              bool reframed);

}  // namespace jvt::test
