// Hands a smart pointer to a routine that writes a raw one: `AtomContainerNew(Out(container))`.
#pragma once

namespace lumivex {

// The owner takes the pointer at the end of the full expression that holds the call.
template <typename Owner>
class Out {
 public:
  explicit Out(Owner& owner) : owner_(owner) {}
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() { owner_.reset(pointer_); }

  operator typename Owner::pointer *() { return &pointer_; }

 private:
  Owner& owner_;
  typename Owner::pointer pointer_ = nullptr;
};

}  // namespace lumivex
