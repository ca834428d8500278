/*
 * Wraps the picture engine in the calls of the decoder library. A pushed sample is split into NAL
 * units, its parameter sets and SEI messages are stored in the instance, and the slices, with any
 * PPS that must wait its turn among them, go to the engine as one picture. Decoded pictures stay
 * in the engine's store until they are copied out, at most one per call. Opening needs an SPS and
 * a PPS, and that SPS settles the picture size.
 */
#include "decoder/decoder_library.h"

#include <algorithm>

#include "core/bit_reader.h"
#include "core/packed_422.h"
#include "core/store/ref_store.h"
#include "decoder/decoder_engine.h"
#include "decoder/headers/parameter_set_table.h"
#include "decoder/headers/sei_parser.h"
#include "decoder/headers/slice_header_parser.h"
#include "decoder/headers/sps_parser.h"

namespace jvt {

struct InstanceDeco {
  ParameterSetTable sets;
  SeiState sei;
  PictureWindow openedWindow;  // Of the SPS that fixed the picture size.
  NalUnitList units;           // Of the sample being pushed; kept for its capacity.
  // Declared after `sets`, which it refers to, so that it is destroyed first.
  DecoderEnginePtr engine;
};

namespace {

Result StoreSeiMessages(std::span<const uint8_t> unit, InstanceDeco& instance) {
  BitReader reader(unit);
  return Pull_SEI_Messages(reader, instance.sets, instance.sei);
}

Result StoreUnit(std::span<const uint8_t> unit, InstanceDeco& instance) {
  switch (NalUnitTypeOf(unit)) {
    case NalUnitType::kSps:
      return instance.sets.StoreSeqParamSet(unit);
    case NalUnitType::kPps:
      return instance.sets.StorePicParamSet(unit);
    case NalUnitType::kSei:
      return StoreSeiMessages(unit, instance);
    default:
      return Result::kOk;
  }
}

bool ReplacesStoredPps(std::span<const uint8_t> unit, const ParameterSetTable& sets) {
  if (NalUnitTypeOf(unit) != NalUnitType::kPps) return false;
  // pic_parameter_set_id is the first field after the one-byte NAL header. The range check in the
  // next line runs before the cast and the lookup, so a huge id never reaches them.
  const uint32_t id = BitReader(unit.subspan(1)).ReadUe();
  return id <= kMaxPpsId && sets.FindPicParamSet(static_cast<int>(id)) != nullptr;
}

// Leaves in `units` the slices, and each PPS that replaces one which a slice before it may use.
void ExtractParameterSets(NalUnitList& units, InstanceDeco& instance) {
  // Compacts the list in place; `kept` never passes the unit being read. With PPS 0 known, the
  // units PPS 0, slice, PPS 0, new PPS 1 become slice, PPS 0: the first PPS is stored because no
  // slice precedes it, the last because it replaces nothing.
  size_t kept = 0;
  for (const std::span<uint8_t> unit : units) {
    if (IsSliceUnit(unit) || (kept > 0 && ReplacesStoredPps(unit, instance.sets))) {
      units[kept++] = unit;
    } else {
      (void)StoreUnit(unit, instance);  // If it is bad, the earlier sets stay in force.
    }
  }
  units.resize(kept);
}

// A later SPS may take the place of the one that fixed the picture size. Its cropping applies only
// if it is of that size.
PictureWindow OutputWindow(const InstanceDeco& instance) {
  const PictureWindow window = GetOutputGeometry(instance.sets.FirstSeqParamSet()).window;
  const PictureWindow& opened = instance.openedWindow;
  return window.width == opened.width && window.height == opened.height ? window : opened;
}

}  // namespace

Result JVTLibDecoOpen(std::span<const uint8_t> sps, std::span<const uint8_t> pps, int thread_count,
                      DecoOptions options, InstanceDecoPtr& instance) {
  instance.reset();
  return CatchOutOfMemory([&] {
    InstanceDecoPtr opened(new InstanceDeco);
    JVT_TRY(opened->sets.StoreSeqParamSet(sps));
    JVT_TRY(opened->sets.StorePicParamSet(pps));
    opened->openedWindow = GetOutputGeometry(opened->sets.FirstSeqParamSet()).window;
    // The engine reads the picture size from the sets and keeps a reference to them, so they come
    // first. Moving `opened` below moves only the pointer, and the reference stays valid.
    JVT_TRY(CreateDecoderEngine(opened->sets, thread_count, options, opened->engine));
    instance = std::move(opened);
    return Result::kOk;
  });
}

void JVTLibDecoClose(InstanceDeco* instance) { delete instance; }

Result JVTLibDecoPushSample(InstanceDeco& instance, uint32_t picture_id, NalFraming framing,
                            std::span<uint8_t> sample) {
  if (sample.empty()) return Result::kOk;
  return CatchOutOfMemory([&] {
    JVT_TRY(SplitNalUnits(framing, sample, instance.units));
    ExtractParameterSets(instance.units, instance);
    // A sample of parameter sets alone is no error and makes no picture.
    if (instance.units.empty()) return Result::kOk;
    return DecodePictureSlices(*instance.engine, instance.units, picture_id);
  });
}

Result JVTLibDecoPeekSliceType(const InstanceDeco& instance, NalFraming framing,
                               std::span<uint8_t> sample, PeekedSlice& slice) {
  return CatchOutOfMemory([&] {
    // A list of its own, as the instance is const. Parameter sets in the sample are not stored, so
    // the header is read against those already known.
    NalUnitList units;
    if (!sample.empty()) JVT_TRY(SplitNalUnits(framing, sample, units));
    slice = {};
    const auto first = std::ranges::find_if(units, IsSliceUnit);
    if (first == units.end()) return Result::kOk;
    BitReader reader(*first);
    SliceHeader header;
    // An unreadable header is no error: `slice` keeps its default value, as for a sample without
    // slices.
    if (!Failed(PullSliceHeader(reader, instance.sets, header))) {
      slice = {header.slice_type, header.IsIdr()};
    }
    return Result::kOk;
  });
}

bool JVTLibDecoCopyOutPicture(InstanceDeco& instance, uint32_t picture_id, bool repeat,
                              OutputPictureDesc* desc, const LumaTable* luma_table) {
  if (desc) desc->window = OutputWindow(instance);
  RefStore& store = GetRefStore(*instance.engine);
  // This marks the picture as output even if `desc` is null, so such a call skips a picture.
  // picture_id matters only for a repeat, when nothing is pending.
  const Frame* frame = BufMgtNextOutputPicture(store);
  if (!frame && repeat) frame = BufMgtFindPicture(picture_id, store);
  if (frame && desc) {
    ConvertPictureToPacked422(desc->rowCount, frame->picture, desc->base, desc->rowBytes,
                              luma_table);
  }
  return frame != nullptr;
}

Result JVTLibDecoParseSPS(std::span<const uint8_t> sps, OutputGeometry& geometry) {
  BitReader reader(sps);
  SeqParamSet parsed;
  // On failure `geometry` keeps its old value.
  JVT_TRY(PullParamSetSPS(reader, parsed));
  geometry = GetOutputGeometry(parsed);
  return Result::kOk;
}

std::span<const uint16_t> InstanceDeco__Get_RefreshedSlices(const InstanceDeco& instance) {
  return RefreshedSlices(*instance.engine);
}

std::span<const uint16_t> InstanceDeco__Get_SkippedSlices(const InstanceDeco& instance) {
  return SkippedSlices(*instance.engine);
}

int32_t InstanceDeco__Get_nRefreshedSlices(const InstanceDeco& instance) {
  return static_cast<int32_t>(InstanceDeco__Get_RefreshedSlices(instance).size());
}

int32_t InstanceDeco__Get_nSkippedSlices(const InstanceDeco& instance) {
  return static_cast<int32_t>(InstanceDeco__Get_SkippedSlices(instance).size());
}

DecodeDamage DamageSoFar(const InstanceDeco& instance) { return DamageSoFar(*instance.engine); }

}  // namespace jvt
