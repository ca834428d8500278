/*
 * Writes the help text: a fixed introduction, one entry for each option in the table's order, and
 * examples. Defaults are built afresh and compared with the caller's current settings, so a
 * changed value shows next to its default.
 */
#include "control/options/usage_text.h"

#include "control/options/option_table.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

void PrintValue(const char* label, double value) {
  // The marker for an interval that was not set is no useful number, so it is put into words.
  if (value == kIntervalNotSet) {
    Diagnose("%s not set", label);
  } else {
    // Ten digits keep 1500000 whole, where plain %g would print 1.5e+06.
    Diagnose("%s %.10g", label, value);
  }
}

void PrintOption(const Option& option, const compParams& defaults, const compParams& current) {
  Diagnose("  %-5s %s", option.key, option.synopsis);
  // Null for switches and for options read by a function of their own.
  if (option.value != nullptr) {
    PrintValue("  (default", option.value(defaults));
    if (option.value(current) != option.value(defaults)) PrintValue(", now", option.value(current));
    Diagnose(")");
  }
  Diagnose("\n          %s\n", option.help);
}

}  // namespace

void PrintUsageText(const compParams& current) {
  Diagnose(
      "\n\nStandalone JVT Encoder usage:\n"
      "  tamsel [options] IN.yuv OUT.264 WIDTH HEIGHT [FRAMES]\n\n"
      "IN.yuv holds planar 4:2:0 frames; OUT.264 becomes an H.264 byte stream.\n"
      "An option is typed as its number and its values; the word is only its name.\n\n");
  const compParams defaults = JVTLibCompDefaultParams();
  for (const Option& option : AllOptions()) PrintOption(option, defaults, current);
  Diagnose(
      "\nExamples:\n"
      "  single pass    tamsel -74 -101 s -20 500000 in.yuv out.264 352 288\n"
      "  multi-pass     tamsel -74 -101 m -20 500000 in.yuv out.264 352 288 300\n"
      "  conferencing   tamsel -68 -101 i -20 300000 in.yuv out.264 352 288\n"
      "  broadcasting   tamsel -68 -101 b -20 800000 in.yuv out.264 352 288\n"
      "  capture        tamsel -68 -101 c -110 900 in.yuv out.264 352 288\n");
}

}  // namespace jvt
