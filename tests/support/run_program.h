// Runs a program and collects what it says.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "support/scratch_folder.h"

namespace jvt::test {

struct ProgramRun {
  int status;        // -1 if a signal ended it.
  std::string text;  // Standard output and standard error.

  bool SaidOneLine() const { return text.ends_with('\n') && std::ranges::count(text, '\n') == 1; }
};

// No argument holds an apostrophe.
inline ProgramRun RunCommand(const std::string& program,
                             std::initializer_list<std::string> arguments) {
  std::string command = "exec '" + program + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string text;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) text += static_cast<char>(c);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

inline ProgramRun RunJvt(std::initializer_list<std::string> arguments) {
  return RunCommand(BinFolder() / "jvt", arguments);
}

}  // namespace jvt::test
