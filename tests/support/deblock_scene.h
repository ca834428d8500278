// A random picture that is ready for the loop filter: samples, slices, QPs, residual and motion.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "recon/deblock/loop_filter.h"

namespace jvt::test {

class DeblockScene {
 public:
  // The same facts as in `context`, in a form that owes nothing to the filter.
  struct Slice {
    int idc, alphaOffsetDiv2, betaOffsetDiv2;
    bool bipredictive;
  };
  struct Mb {
    int slice, qp, chromaQp;
    bool intra;
    std::array<uint8_t, kLumaBlocks> totalCoeff;
    MbMotionRecords records;
  };

  DeblockScene(int width_in_mbs, int height_in_mbs, uint32_t seed)
      : context(width_in_mbs, height_in_mbs) {
    AllocPictureBuffer(kMbSize * width_in_mbs, kMbSize * height_in_mbs, picture);
    motion.Init(picture.width, picture.height, 1);
    NextPicture(seed);
  }

  // Tells the context about another picture, as a macroblock loop would.
  void NextPicture(uint32_t seed) {
    random_.seed(seed + 1);
    random_.discard(3);
    FillSamples();
    slices.clear();
    mbs.clear();
    motion.Rewind();
    const int base_qp = Between(14, 51);
    for (int address = 0; address < context.widthInMbs * context.heightInMbs; ++address) {
      if (address == 0 || OneIn(9)) {
        slices.push_back({OneIn(2) ? 0 : Between(0, 2), Between(-6, 6), Between(-6, 6), OneIn(2)});
      }
      mbs.push_back(RandomMb(base_qp));
      Register(address);
    }
    LoopFilterBeginPicture(context, static_cast<int>(slices.size()));
    for (int index = 0; const Slice& slice : slices) {
      // The index is in range, so only an allocation can fail.
      if (Failed(LoopFilterStoreSliceParams(context, index++, slice.idc, slice.alphaOffsetDiv2,
                                            slice.betaOffsetDiv2))) {
        throw std::bad_alloc();
      }
    }
  }

  std::vector<uint8_t> Samples() const {
    return {picture.lumaPlane, picture.chromaPlane + picture.ChromaBytes()};
  }

  LoopFilterContext context;
  MotionRecordPool motion;
  PictureBuffer picture;
  std::vector<Slice> slices;
  std::vector<Mb> mbs;

 private:
  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Flat blocks with steps and noise of a size that straddles the thresholds, and a few outliers.
  void FillSamples() {
    const int level = OneIn(3) ? 255 * Between(0, 1) : Between(0, 255);
    const int step = 1 << Between(1, 8);
    const int noise = Between(0, 12);
    for (int y = 0; y < picture.paddedHeight * 3 / 2; y += 4) {
      for (int x = 0; x < picture.stride; x += 4) {
        const int block = level + Between(-step, step);
        for (int i = 0; i < 16; ++i) {
          picture.lumaPlane[(y + i / 4) * picture.stride + x + i % 4] =
              ClipSample(OneIn(40) ? Between(0, 255) : block + Between(-noise, noise));
        }
      }
    }
  }

  // Mostly small, so that neighbours fall on both sides of the threshold; rarely so far apart that
  // their difference does not fit 16 bits.
  int RandomComponent() {
    if (OneIn(40)) return OneIn(2) ? INT16_MAX : INT16_MIN;
    return OneIn(3) ? Between(-2, 2) + 4 * OneIn(4) : 0;
  }

  MotionRecord RandomRecord(PartitionShape shape) {
    MotionRecord record;
    record.partitionShape = shape;
    const int lists = slices.back().bipredictive ? Between(1, 3) : 1;
    for (int list = 0; list < 2; ++list) {
      record.mv[list] = MakeMv(RandomComponent(), RandomComponent());
      if ((lists >> list & 1) == 0) continue;
      record.refIdx[list] = static_cast<uint8_t>(Between(0, kMaxRefs - 1));
      record.picId[list] = OneIn(4) ? 200 : 1;
    }
    return record;
  }

  Mb RandomMb(int base_qp) {
    const auto random_qp = [&] { return OneIn(4) ? Between(0, 51) : base_qp; };
    Mb mb{static_cast<int>(slices.size()) - 1, random_qp(), random_qp(), OneIn(6)};
    if (mb.intra) return mb;
    const int coded_one_in = OneIn(2) ? 0 : 1 << Between(0, 4);
    for (uint8_t& count : mb.totalCoeff) {
      count = coded_one_in > 0 && OneIn(coded_one_in) ? Between(1, 16) : 0;
    }
    const int shapes[] = {256, 256, 256, 257, 258, 0, Between(0, 255), 1 << Between(0, 7)};
    const auto shape = static_cast<PartitionShape>(shapes[Between(0, 7)]);
    for (MotionRecord& record : mb.records) record = RandomRecord(shape);
    return mb;
  }

  void Register(int address) {
    const Mb& mb = mbs[address];
    const int x = address % context.widthInMbs;
    const int y = address / context.widthInMbs;
    LoopFilterNoteMb(context, address, mb.slice, mb.qp, mb.chromaQp);
    if (mb.intra) {
      motion.MarkIntraMb(address);
      return;
    }
    motion.StoreMbMotionRecords(x, y, 0, mb.records.data(),
                                LayoutOf(mb.records[0].partitionShape).recordCount,
                                context.mbRecordGrid.data());
    if (mb.totalCoeff != decltype(mb.totalCoeff){}) {
      LoopFilterSetMbMask(context, x, y, mb.totalCoeff);
    }
  }

  std::minstd_rand random_;
};

}  // namespace jvt::test
