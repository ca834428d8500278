// Writes the samples of a compression session as an Annex B stream.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "jvt/staged_file.h"
#include "lumivex/compression_sequence.h"

namespace jvt::tool {

class PlayerBuffer;

class StreamWriter {
 public:
  // The parameter sets of `sequence` go before every IDR picture. Each picture written also goes
  // into `buffer`, if there is one; it must outlive the writer.
  StreamWriter(std::string path, const lumivex::CompressionSequence& sequence,
               PlayerBuffer* buffer = nullptr);

  lumivex::SampleSink Sink();
  // No exception may pass through the compressor. This throws the one that made the sink fail.
  void RethrowFailure() const;
  void Commit() { file_.Commit(); }

  uint64_t sample_count() const { return sample_count_; }
  uint64_t byte_count() const { return byte_count_; }

 private:
  void Write(const lumivex::CompressedSample& sample);
  void AppendParameterSets();

  StagedFile file_;
  const lumivex::CompressionSequence& sequence_;
  PlayerBuffer* buffer_;
  std::vector<uint8_t> bytes_;
  std::exception_ptr failure_;
  uint64_t sample_count_ = 0;
  uint64_t byte_count_ = 0;
};

}  // namespace jvt::tool
