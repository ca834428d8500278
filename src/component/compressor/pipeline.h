// Source frames in, samples out. What becomes of a coded picture depends on the kind of pass: a
// single pass emits it, an analysis pass stores it, and the output pass emits what was stored.
#pragma once

#include "component/compressor/comp_glob.h"

namespace jvt {

// What an encode step leaves behind.
enum class Backlog {
  kNone,
  kPending,       // Further steps without a frame bring pictures.
  kAwaitsSource,  // The next picture of the output pass belongs to a frame that is still to come.
};

// Takes a frame, or none to flush, and puts out at most one picture. The encoder exists. A frame
// whose buffer is refused leaves no trace.
Result EncodeStep(CompGlob& glob, lumivex::SourceFrame* frame, Backlog& backlog);

Result JVTCompEncodeFrame(CompGlob& glob, lumivex::SourceFrame* frame);

// Flushes the encoder; if that brings no picture for `frame`, a pass that emits reports it dropped.
// Only in the output pass may a B picture have to wait for the frame that it was predicted from.
Result JVTCompCompleteFrame(CompGlob& glob, lumivex::SourceFrame* frame);

}  // namespace jvt
