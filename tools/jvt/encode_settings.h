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

// Where the buffer is controlled, the stream states the player's buffer of `--peak` and
// `--buffer`. Throws Failure if it cannot.
void RequireStatableBuffer(const EncodeOptions& options);

// Whether the compressor is to keep the player's buffer that `--peak` and `--buffer` describe from
// running dry. Only then is it given the buffer, which it states in the stream.
bool ControlsBuffer(const EncodeOptions& options);

// The options that were given and mean nothing to the usage, such as "--bframes"; empty if none.
std::string UnusedOptions(const EncodeOptions& options);

}  // namespace jvt::tool
