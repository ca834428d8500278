/*
 * Turns the errors that a header reader has gathered into one result, and checks the byte that
 * opens a NAL unit.
 */
#include "decoder/headers/header_reader.h"

#include "platform/diagnostics.h"

namespace jvt {

Result HeaderReader::Check() const {
  // Tested first, since an element may be out of range only because the bits ran out.
  if (bits_.Failed()) return Refuse(Result::kBadData, "%s: NAL unit ends early\n", parser_);
  if (bad_element_) return Refuse(Result::kBadData, "%s: %s out of range\n", parser_, bad_element_);
  return Result::kOk;
}

Result PullNalHeader(BitReader& reader, NalUnitType type, const char* parser, const char* unit) {
  const auto wrong = [&](const char* field) {
    return Refuse(Result::kBadData, "%s: wrong %s in %s NAL unit\n", parser, field, unit);
  };
  // Running out of bits is not tested here; PullParamSetPPS learns of it later through Check().
  const NalHeader header = UnpackNalHeader(static_cast<uint8_t>(reader.ReadBits(8)));
  if (header.forbidden_zero_bit) return wrong("forbidden_bit");
  // nal_ref_idc is 0 in SEI, and never in a parameter set (H.264 7.4.1).
  if ((header.nal_ref_idc == 0) != (type == NalUnitType::kSei)) return wrong("nal_ref_idc");
  if (header.nal_unit_type != type) return wrong("nal_unit_type");
  return Result::kOk;
}

}  // namespace jvt
