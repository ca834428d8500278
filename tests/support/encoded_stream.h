// Encodes a clip through the encoder library's front, in as many passes as it asks for.
#pragma once

#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "support/decoded_stream.h"
#include "tamsel/sequence_encoder.h"

namespace jvt::test {

// The parameters that a string of numeric options gives, with start codes and no PSNR table.
// Throws std::invalid_argument if the parser refuses it.
compParams ParseOptions(const std::string& options, int width, int height, uint32_t frames = 0);

struct EncodePlan {
  std::function<void(int frame, rateParams&)> adjustRate;
  std::set<int> drainAfter;  // Frames.
  // Called after each pass that does not finish the work. True asks for that pass's output.
  std::function<bool(tool::SequenceEncoder&)> afterPass;
};

struct EncodedStream {
  Result result = Result::kOk;  // The first failure ends the work.
  int passes = 0;
  NalFraming framing = NalFraming::kStartCodes;
  bool deblocksB = true;                     // Whether the encoder's PSNR holds for B pictures.
  std::vector<uint8_t> parameterSets;        // With start codes.
  std::vector<tool::CodedPicture> pictures;  // In coding order.

  // The whole stream with start codes, whatever its framing.
  std::vector<uint8_t> AnnexB() const;
  // A letter for each picture in display order: K for an IDR picture, else I, P or B.
  std::string Types() const;
};

EncodedStream EncodeClip(compParams params, std::span<const DecodedPicture> clip,
                         const EncodePlan& plan = {});

// What is wrong with the stream, or nothing. It must decode without damage to one picture for each
// of the clip's, in order. Where nothing is cropped, each must also be as near its source as the
// encoder's own reconstruction was.
std::string FindRoundTripFault(const EncodedStream& stream, std::span<const DecodedPicture> clip);

}  // namespace jvt::test
