#include "core/packed_422.h"
#include "core/picture_statistics.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

// Of a random size, or `timed_rows` of 720p, with random planes between guard bytes.
PictureBuffer& MakePicture(KernelTrial& trial, int timed_rows) {
  auto& picture = trial.Make<PictureBuffer>();
  const int width = trial.IsTimed() ? 1280 : trial.Between(1, 80);
  AllocPictureBuffer(width, trial.IsTimed() ? timed_rows : trial.Between(1, 20), picture);
  picture.lumaPlane = trial.Samples(picture.LumaBytes());
  picture.chromaPlane = trial.Samples(picture.ChromaBytes());
  return picture;
}

template <bool kMapped>
KernelCall PrepareOutput(KernelTrial& trial) {
  // Whole pictures, more of them than the cache holds, as a decoder's output over a stream.
  const PictureBuffer& picture = MakePicture(trial, 720);
  auto& table = trial.Make<LumaTable>();
  trial.Fill(table.data(), table.size(), 0, 255);
  const int row_bytes = 2 * picture.paddedWidth + 16 * trial.Between(0, 2);
  uint8_t* packed = trial.Samples(row_bytes * picture.paddedHeight);
  return [=, &picture, &table] {
    ConvertPictureToPacked422(picture.height, picture, packed, row_bytes,
                              kMapped ? &table : nullptr);
  };
}

KernelCall PrepareInput(KernelTrial& trial) {
  // A band, still in the cache from the host that has just filled it.
  PictureBuffer& picture = MakePicture(trial, 128);
  const int row_bytes = 2 * picture.width + trial.Between(0, 5);
  const uint8_t* packed = trial.Samples(row_bytes * picture.height);
  return [=, &picture] {
    ConvertPacked422ToPicture(picture, packed, row_bytes, picture.height, picture.width);
  };
}

KernelCall PrepareSquaredErrors(KernelTrial& trial) {
  const int size = 16 * trial.Between(1, 100);
  const uint8_t* a = trial.Samples(size);
  const uint8_t* b = trial.Samples(size);
  return [=, &errors = trial.Output<SquaredErrors>()] {
    errors = (UseSse2() ? SumSquaredErrorsSSE2 : SumSquaredErrors)(a, b, size);
  };
}

const KernelRows kRows({{"ConvertPictureToPacked422", PrepareOutput<false>, 100},
                        {"ConvertPictureToPacked422Mapped", PrepareOutput<true>, 100},
                        {"ConvertPacked422ToPicture", PrepareInput, 100},
                        {"SumSquaredErrors", PrepareSquaredErrors, 100}});

}  // namespace
}  // namespace jvt::test
