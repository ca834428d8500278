// The codec plug-in, as the commands meet it.
#pragma once

#include <string>

#include "lumivex/types.h"

namespace jvt::tool {

// Has the host load libjvt.so from its own folder. Throws Failure.
void LoadPlugIn();

// The plug-in prints its diagnostics to standard output. This sends them to standard error if
// `verbose`, and otherwise nowhere; the file descriptor 1 is left alone.
void RouteDiagnostics(bool verbose);

// What a result of the plug-in or the host means, for the user.
std::string Explain(lumivex::Status status);

// Throws Failure, "cannot <action>: <what the status means>", unless it is kOk.
void Require(lumivex::Status status, const char* action);

}  // namespace jvt::tool
