/*
 * Passes pictures through a ring of slots from the caller to one writing thread. `submitted_` and
 * `written_` only grow; their difference is the number of slots in use, and each modulo the ring's
 * size picks a slot. A failure on the thread is kept and thrown from the caller's next `Acquire`
 * or from `Finish`.
 */
#include "jvt/picture_writer.h"

#include <utility>

#include "platform/processor.h"

namespace jvt::tool {
namespace {

// Up to CIF a picture is unpacked in about the time that it takes to wake the thread.
constexpr ptrdiff_t kSmallPictureBytes = ptrdiff_t{352} * 288 * 2;

}  // namespace

PictureWriter::PictureWriter(std::string path)
    : processor_count_(GetProcessorCount()),
      file_(std::move(path)),
      thread_(&PictureWriter::WriteSubmitted, this) {}

PictureWriter::~PictureWriter() { Stop(); }

uint8_t* PictureWriter::Acquire(size_t size) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return failure_ || submitted_ - written_ < slots_.size(); });
  if (failure_) std::rethrow_exception(failure_);
  return slots_[submitted_ % slots_.size()].room.Take(size).data();
}

bool PictureWriter::WorthAThread(const PackedPicture& picture) const {
  return processor_count_ > 1 && picture.rowBytes * picture.crop.bottom > kSmallPictureBytes;
}

void PictureWriter::Submit(const PackedPicture& picture) {
  {
    const std::lock_guard lock(mutex_);
    // Written here only when nothing is pending, so pictures stay in order and the thread leaves
    // `file_` alone. The slot isn't used up, and the next `Acquire` gives it again.
    if (!WorthAThread(picture) && written_ == submitted_ && !failure_) return file_.Write(picture);
    slots_[submitted_ % slots_.size()].picture = picture;
    ++submitted_;
  }
  changed_.notify_one();
}

void PictureWriter::Finish() {
  Stop();
  if (failure_) std::rethrow_exception(failure_);
  file_.Close();
}

void PictureWriter::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void PictureWriter::WriteSubmitted() {
  std::unique_lock lock(mutex_);
  while (!failure_) {
    changed_.wait(lock, [&] { return stopping_ || written_ < submitted_; });
    // Stopping counts only once the ring is empty, so pictures already submitted are still
    // written.
    if (written_ == submitted_) return;
    const PackedPicture& picture = slots_[written_ % slots_.size()].picture;
    std::exception_ptr failure;
    // The slot stays taken until `written_` rises, so its picture can be read without the lock.
    lock.unlock();
    try {
      file_.Write(picture);
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    ++written_;
    changed_.notify_one();
  }
}

}  // namespace jvt::tool
