// The measured tables of the picture-level rate controller.
#pragma once

#include <array>
#include <cstdint>

namespace jvt {

// A picture's texture index is that of the entry nearest to its texture measure.
inline constexpr int kTextureIndexCount = 18;
inline constexpr std::array<double, kTextureIndexCount> kTextureLevels = {
    1, 2, 4.5, 8.5, 12.5, 17, 22, 28, 34, 41, 50, 60, 71, 84, 100, 120, 145, 177};

// An intra picture of CIF size takes `offset + scale / QP` bits. By texture index.
struct IntraBitsModel {
  double offset;
  double scale;
};
inline constexpr std::array<IntraBitsModel, kTextureIndexCount> kIntraBitsModels = {{
    {-68134.59213, 3313453.21342},
    {-87003.98467, 3993567.19336},
    {-106202.60465, 4565785.16255},
    {-125401.22463, 5138003.13174},
    {-133506.2362, 5715464.15501},
    {-141558.73699, 6104194.66665},
    {-149611.24778, 6492925.17829},
    {-151588.19751, 6678722.16635},
    {-220858.39744, 9084900.80067},
    {-293963.81117, 11517856.77655},
    {-254808.46319, 10611605.70466},
    {-215653.11522, 9705354.63278},
    {-207487.50918, 9777071.15962},
    {-199321.90315, 9848787.68646},
    {-191155.48428, 9920504.2133},
    {-182989.06541, 9992220.74014},
    {-178235.75132, 10623397.89991},
    {-169521.36854, 11435042.39299},
}};

// Rate class 0 ends at this many bits per pixel; each further class ends at twice the one before.
// A texture class is two texture indices wide.
inline constexpr double kLowestRateClassBpp = 0.01052;
inline constexpr int kComplexityClassCount = 9;

// By rate class, then texture class.
using ComplexityTable = int8_t[kComplexityClassCount][kComplexityClassCount];

// With an infinite GOP: what an I picture adds to the QP that the intra model gives.
inline constexpr ComplexityTable kIntraQpOffset = {
    {3, 3, 4, 4, 5, 5, 6, 6, 7}, {3, 3, 4, 4, 5, 5, 5, 6, 6}, {3, 3, 3, 3, 4, 4, 5, 5, 5},
    {2, 2, 3, 3, 4, 4, 4, 5, 5}, {2, 2, 3, 3, 4, 4, 4, 4, 5}, {2, 2, 3, 3, 3, 3, 4, 4, 4},
    {2, 2, 2, 2, 3, 3, 3, 3, 4}, {1, 2, 2, 2, 2, 2, 3, 3, 3}, {0, 0, 1, 1, 2, 2, 2, 2, 2}};

// With an infinite GOP: the lowest QP of an I picture, by rate class.
inline constexpr int8_t kLowestIntraQp[kComplexityClassCount] = {51, 50, 47, 44, 40,
                                                                 36, 32, 28, 25};

// How far the QP of a B picture may lie above that of the P pictures round it.
inline constexpr ComplexityTable kMaxBQpIncrease = {
    {2, 2, 2, 3, 3, 3, 4, 4, 4}, {1, 2, 2, 2, 3, 3, 3, 4, 4}, {1, 1, 2, 2, 2, 3, 3, 3, 4},
    {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 1, 1, 1, 2, 2, 2, 3, 3}, {0, 1, 1, 1, 2, 2, 2, 2, 3},
    {0, 0, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 2, 2}};

// QP offsets by how much of the delay budget is used, in steps of 5 %; the last is for all of it.
using DelayOffsets = std::array<int8_t, 21>;
inline constexpr DelayOffsets kDelayOffsetsI = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3,
                                                3, 4, 4, 5, 5, 6, 7, 8, 9, 9};
inline constexpr DelayOffsets kDelayOffsetsP = {-1, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2,
                                                3,  3, 3, 4, 4, 5, 6, 7, 8, 9};
inline constexpr DelayOffsets kDelayOffsetsB = {0, 0, 0, 0, 1, 1, 1, 2, 2,  2, 2,
                                                3, 3, 3, 4, 5, 6, 7, 9, 11, 11};

}  // namespace jvt
