// A line of progress on standard error, shown only on a terminal and wiped at the end.
#pragma once

#include <chrono>
#include <string>

namespace jvt::tool {

class Progress {
 public:
  Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // `describe` gives the text, and is called only when the line is due to be redrawn.
  template <typename Describe>
  void Update(Describe describe) {
    if (on_terminal_ && Clock::now() >= next_) Show(describe());
  }

  // The next update is shown however soon it comes, as the first of a new stage should be.
  void ShowNextAtOnce() { next_ = {}; }

 private:
  using Clock = std::chrono::steady_clock;

  void Show(const std::string& text);

  bool on_terminal_;
  bool shown_ = false;
  Clock::time_point next_;
};

}  // namespace jvt::tool
