#include "component/decompressor/sample_buffer.h"

#include <limits>

namespace jvt {
namespace {

// What the host has ready at the data address, and what its procedure is asked for at a time.
constexpr int32_t kChunkSize = 32768;
// Half as much again still fits the host's 32-bit sizes.
constexpr int32_t kMaxSampleSize = std::numeric_limits<int32_t>::max() / 3 * 2;

Result Reserve(size_t size, SampleBuffer& buffer) {
  if (buffer.block && buffer.capacity >= size) return Result::kOk;
  buffer = {};
  const size_t capacity = size + size / 2;
  buffer.block = NewHostBlock(capacity);
  if (!buffer.block) return Result::kOutOfMemory;
  buffer.capacity = capacity;
  return Result::kOk;
}

Result CallLoader(const lumivex::DataLoader& loader, const uint8_t** data, int32_t bytes) {
  const lumivex::Status status = loader.load(data, bytes, loader.reference);
  // The last chunk of a stream is short.
  if (bytes == kChunkSize && status == lumivex::Status::kEndOfData) return Result::kOk;
  return static_cast<Result>(status);
}

Result CopyInChunks(lumivex::Band& band, std::span<uint8_t> rest) {
  const uint8_t* data = band.data;
  int32_t advanced = 0;
  while (rest.size() > kChunkSize) {
    Host::MemoryCopyBytes(data, rest.data(), kChunkSize);
    rest = rest.subspan(kChunkSize);
    data += kChunkSize;
    advanced += kChunkSize;
    JVT_TRY(CallLoader(band.loader, &data, kChunkSize));
  }
  Host::MemoryCopyBytes(data, rest.data(), rest.size());
  if (advanced == 0) return Result::kOk;

  JVT_TRY(CallLoader(band.loader, &data, 0));
  JVT_TRY(CallLoader(band.loader, nullptr, -advanced));
  JVT_TRY(CallLoader(band.loader, &data, kChunkSize));
  band.data = data;
  return Result::kOk;
}

}  // namespace

Result LoadDecoderData(lumivex::Band& band, int32_t size, SampleBuffer& buffer) {
  if (size < 0 || size > kMaxSampleSize) return Result::kParamErr;
  if (size > 0 && band.data == nullptr) return Result::kParamErr;
  JVT_TRY(Reserve(size, buffer));
  buffer.sample = {buffer.block.get(), static_cast<size_t>(size)};
  if (band.loader.load != nullptr) return CopyInChunks(band, buffer.sample);
  Host::MemoryCopyBytes(band.data, buffer.sample.data(), buffer.sample.size());
  return Result::kOk;
}

}  // namespace jvt
