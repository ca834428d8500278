// Diagnostic text. It goes to the process's standard output, where the host's tools expect it.
#pragma once

#include "platform/result.h"

namespace jvt {

// Prints a printf-style message.
[[gnu::cold, gnu::format(printf, 1, 2)]] void Diagnose(const char* format, ...);

// The same on standard error, for what concerns the user of the encoder's options.
[[gnu::cold, gnu::format(printf, 1, 2)]] void DiagnoseToStderr(const char* format, ...);

// Prints a printf-style message and returns `result`: `return Refuse(Result::kBadData, "...")`.
[[gnu::cold, gnu::format(printf, 2, 3)]] Result Refuse(Result result, const char* format, ...);

// While one exists, its thread prints nothing: for reading ahead what the decoder will read again.
class MutedDiagnostics {
 public:
  MutedDiagnostics();
  ~MutedDiagnostics();
  MutedDiagnostics(const MutedDiagnostics&) = delete;
  MutedDiagnostics& operator=(const MutedDiagnostics&) = delete;
};

}  // namespace jvt
