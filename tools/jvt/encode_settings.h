// The options of `jvt encode`, told to the compressor as any client of the host would.
#pragma once

#include <string>

#include "jvt/encode.h"
#include "jvt/y4m_reader.h"
#include "lumivex/compression_sequence.h"

namespace jvt::tool {

// Before the session starts. Throws Failure.
void Configure(const EncodeOptions& options, const ClipFormat& format,
               lumivex::CompressionSequence& sequence);

// Multi-pass work states the player's buffer of `--peak` and `--buffer` in the stream. Throws
// Failure if the stream cannot state it.
void RequireStatableBuffer(const EncodeOptions& options);

// Whether the compressor is to keep the player's buffer that `--peak` and `--buffer` describe from
// running dry.
bool ControlsBuffer(const EncodeOptions& options);

// The options that were given and mean nothing to the usage, such as "--bframes"; empty if none.
std::string UnusedOptions(const EncodeOptions& options);

}  // namespace jvt::tool
