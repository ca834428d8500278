/*
 * Loads the plug-in through the host, steers its diagnostics and turns status codes into messages.
 * `Require` puts the action and the text from `Explain` into one Failure.
 */
#include "jvt/plug_in.h"

#include <cstdio>

#include "common/failure.h"
#include "lumivex/client.h"
#include "platform/result.h"

namespace jvt::tool {

void LoadPlugIn() { Require(lumivex::Lumivex::ComponentLoadPlugIn("libjvt.so"), "load libjvt.so"); }

void RouteDiagnostics(bool verbose) {
  FILE* sink = verbose ? stderr : std::fopen("/dev/null", "w");
  if (sink == nullptr) throw SystemFailure("open", "/dev/null");
  // The C library lets `stdout` be assigned, so later `printf` calls in this process go to the
  // sink.
  stdout = sink;
}

std::string Explain(lumivex::Status status) {
  // Tested as the host's own status, before the number is read as a `Result`.
  if (status == lumivex::Status::kNotFound) return "it is missing or unreadable";
  switch (static_cast<Result>(status)) {
    case Result::kOutOfMemory:
      return "out of memory";
    case Result::kUnsupported:
      return "the stream uses a coding tool which the decoder does not support";
    case Result::kBadData:
      return "the stream is damaged";
    default:
      return "error " + std::to_string(static_cast<int>(status));
  }
}

void Require(lumivex::Status status, const char* action) {
  if (status == lumivex::Status::kOk) return;
  throw Failure("cannot " + (action + (": " + Explain(status))));
}

}  // namespace jvt::tool
