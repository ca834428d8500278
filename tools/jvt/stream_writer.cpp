/*
 * Turns the compressor's samples into an Annex B file. The host calls the sink for each sample,
 * and `Write` builds its bytes in `bytes_`, stores them and feeds the player's buffer if there is
 * one. The sink holds a bare pointer to the writer, which must therefore stay in place while the
 * session delivers.
 */
#include "jvt/stream_writer.h"

#include <utility>

#include "common/annex_b.h"
#include "common/failure.h"
#include "component/avc_config.h"
#include "jvt/player_buffer.h"
#include "jvt/plug_in.h"

namespace jvt::tool {

using lumivex::CompressedSample;
using lumivex::Status;

StreamWriter::StreamWriter(std::string path, const lumivex::CompressionSequence& sequence,
                           PlayerBuffer* buffer)
    : file_(std::move(path)), sequence_(sequence), buffer_(buffer) {}

lumivex::SampleSink StreamWriter::Sink() {
  const auto deliver = [](const CompressedSample& sample, void* reference) {
    auto& writer = *static_cast<StreamWriter*>(reference);
    // No exception may pass through the host, so the first is kept for `RethrowFailure`, and later
    // samples are refused unwritten.
    try {
      if (!writer.failure_) writer.Write(sample);
    } catch (const std::exception&) {
      writer.failure_ = std::current_exception();
    }
    return writer.failure_ ? static_cast<Status>(Result::kFailed) : Status::kOk;
  };
  return {deliver, this};
}

void StreamWriter::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

// A dropped frame shows in the count.
void StreamWriter::Write(const CompressedSample& sample) {
  if (sample.dropped) return;
  bytes_.clear();
  // Sync samples get the parameter sets in front, so decoding can start at any of them.
  if ((sample.flags & lumivex::kSampleNotSync) == 0) AppendParameterSets();
  if (!AppendSampleToStream(sample.bytes, bytes_)) throw Failure("a sample is malformed");
  file_.Write(bytes_);
  // The size includes the parameter sets, which the channel carries too.
  if (buffer_) buffer_->AddPicture(bytes_.size());
  ++sample_count_;
  byte_count_ += bytes_.size();
}

void StreamWriter::AppendParameterSets() {
  std::vector<uint8_t> record;
  AvcConfig config;
  Require(sequence_.ReadAvcC(record), "read the parameter sets");
  Require(static_cast<Status>(ParseAvcC(record, config)), "read the parameter sets");
  AppendUnitToStream(config.sps.Bytes(), bytes_);
  AppendUnitToStream(config.pps.Bytes(), bytes_);
}

}  // namespace jvt::tool
