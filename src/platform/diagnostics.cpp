#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace jvt {
namespace {

thread_local int mute_count = 0;

}  // namespace

MutedDiagnostics::MutedDiagnostics() { ++mute_count; }
MutedDiagnostics::~MutedDiagnostics() { --mute_count; }

void Diagnose(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (mute_count == 0) std::vprintf(format, arguments);
  va_end(arguments);
}

void DiagnoseToStderr(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (mute_count == 0) std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

Result Refuse(Result result, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (mute_count == 0) std::vprintf(format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace jvt
