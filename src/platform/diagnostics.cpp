#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace jvt {

void Diagnose(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
}

void DiagnoseToStderr(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

Result Refuse(Result result, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace jvt
