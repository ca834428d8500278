// Compression sessions, with the frames that go in and come out.
#include <algorithm>
#include <memory>
#include <vector>

#include "base_types.h"
#include "components.h"
#include "image_description.h"
#include "object.h"
#include "options.h"
#include "pixel_buffer.h"
#include "service.h"

namespace lumivex {

struct Session : Object {
  Ref<ComponentInstance> compressor;
  Ref<DescriptionObject> description;
  Ref<PnObject> attributes;
  SampleSink sink{};
  std::vector<Ref<PixelBuffer>> pool;
  // The frames that the compressor holds, oldest first. Each takes itself off when it dies.
  std::vector<SourceFrame*> held;
};

struct SourceFrame : Object {
  SourceFrame(Session& of, PixelBuffer* buffer, const FrameTiming& when)
      : Object(tally.sourceFrames), session(Share(&of)), pixels(Share(buffer)), timing(when) {
    session->held.push_back(this);
  }
  ~SourceFrame() override { std::erase(session->held, this); }

  Ref<Session> session;
  Ref<PixelBuffer> pixels;
  Ref<FrameOptions> options;
  FrameTiming timing;
  bool completionAsked = false;
};

struct EncodedFrame : Object {
  // Not cleared: most of the buffer is never touched.
  explicit EncodedFrame(size_t buffer_size)
      : Object(tally.encodedFrames), buffer(new uint8_t[buffer_size]), capacity(buffer_size) {}

  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity;
  size_t size = 0;
  uint32_t flags = 0;
  char type = 0;
};

namespace {

Status HubSessionNew(ComponentInstance* compressor, int16_t width, int16_t height,
                     SessionOptions* options, SampleSink sink, Session** session) {
  if (compressor == nullptr) return Status::kBadInstance;
  if (width <= 0 || height <= 0 || sink.deliver == nullptr) return Status::kParamErr;
  Ref<Session> made(new Session);
  made->compressor = Share(compressor);
  made->description.reset(new DescriptionObject({compressor->component.subtype, width, height, 0}));
  made->sink = sink;
  const Status status = Send(
      compressor, request::kPrepareToCompressFrames(made.get(), options, made->description.get(),
                                                    nullptr, Out(made->attributes)));
  if (status == Status::kOk) *session = made.release();
  return status;
}

ImageDescription* HubSessionImageDescription(Session* session) {
  return session->description.get();
}

PnObject* HubSessionPixelBufferAttributes(Session* session) { return session->attributes.get(); }

PixelBufferLayout RequestedLayout(PnObject* attributes) {
  const auto number = [&](const char* key) {
    return static_cast<int32_t>(PnNumberValue(PnDictionaryValue(attributes, key)));
  };
  PnObject* first_format = PnArrayValue(PnDictionaryValue(attributes, "PixelFormatType"), 0);
  return {static_cast<Code>(PnNumberValue(first_format)), number("Width"), number("Height"),
          number("ExtendedPixelsRight"), number("ExtendedPixelsBottom")};
}

Status HubSessionNewPixelBuffer(Session* session, PixelBuffer** buffer) {
  auto& pool = session->pool;
  auto idle = std::find_if(pool.begin(), pool.end(), [](auto& held) { return !held->Shared(); });
  if (idle == pool.end()) {
    Ref<PixelBuffer> made;
    const Status status = RxBufferNew(RequestedLayout(session->attributes.get()), Out(made));
    if (status != Status::kOk) return status;
    idle = pool.insert(pool.end(), std::move(made));
  }
  *buffer = Share(idle->get()).release();
  return Status::kOk;
}

Status HubSessionEncodeFrame(Session* session, PixelBuffer* pixels, FrameTiming timing,
                             FrameOptions* options) {
  const Ref<SourceFrame> frame(new SourceFrame(*session, pixels, timing));
  if (options != nullptr) {
    const Status status = CopyFrameOptions(*options, frame->options);
    if (status != Status::kOk) return status;
  }
  return Send(session->compressor.get(), request::kEncodeFrame(frame.get(), 0));
}

// Completing one frame may complete others, so the list is searched anew each time.
Status HubSessionCompleteFrames(Session* session, int64_t display_time) {
  const auto is_due = [&](const SourceFrame* frame) {
    return !frame->completionAsked && frame->timing.displayTime <= display_time;
  };
  for (auto& held = session->held;;) {
    const auto due = std::find_if(held.begin(), held.end(), is_due);
    if (due == held.end()) return Status::kOk;
    const Ref<SourceFrame> frame = Share(*due);
    frame->completionAsked = true;
    const Status status = Send(session->compressor.get(), request::kCompleteFrame(frame.get(), 0));
    if (status != Status::kOk) return status;
  }
}

void HubSessionReportDroppedFrame(Session* session, SourceFrame* frame) {
  session->sink.deliver({.dropped = true, .timing = frame->timing}, session->sink.reference);
}

Status HubSessionEmitFrame(Session* session, EncodedFrame* frame, int32_t count,
                           SourceFrame* const* sources) {
  if (session == nullptr || frame == nullptr || count != 1 || sources[0] == nullptr) {
    return Status::kParamErr;
  }
  const CompressedSample sample = {.timing = sources[0]->timing,
                                   .bytes = {frame->buffer.get(), frame->size},
                                   .flags = frame->flags,
                                   .type = frame->type};
  return session->sink.deliver(sample, session->sink.reference);
}

Status HubSessionNewEncodedFrame(Session* session, SourceFrame* source, size_t buffer_size,
                                 EncodedFrame** frame) {
  if (source == nullptr || source->session.get() != session) return Status::kParamErr;
  *frame = new EncodedFrame(buffer_size);
  return Status::kOk;
}

uint8_t* HubEncodedFrameData(EncodedFrame* frame) { return frame->buffer.get(); }

Status HubEncodedFrameSetSize(EncodedFrame* frame, size_t size) {
  if (size > frame->capacity) return Status::kParamErr;
  frame->size = size;
  return Status::kOk;
}

Status HubEncodedFrameSetFlags(EncodedFrame* frame, uint32_t flags) {
  frame->flags = flags;
  return Status::kOk;
}

Status HubEncodedFrameSetType(EncodedFrame* frame, char letter) {
  frame->type = letter;
  return Status::kOk;
}

PixelBuffer* HubSourceFramePixelBuffer(SourceFrame* frame) { return frame->pixels.get(); }

FrameOptions* HubSourceFrameOptions(SourceFrame* frame) { return frame->options.get(); }

Status HubSourceFrameTiming(SourceFrame* frame, int64_t* display_time, int64_t* duration,
                            int32_t* time_scale, uint32_t* flags) {
  if (frame == nullptr) return Status::kParamErr;
  SetOptional(display_time, frame->timing.displayTime);
  SetOptional(duration, frame->timing.duration);
  SetOptional(time_scale, frame->timing.timeScale);
  SetOptional(flags, 0);
  return Status::kOk;
}

}  // namespace

std::span<const Service> SessionServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::HubSourceFrameTiming, HubSourceFrameTiming>(),
      Serve<Lumivex::HubSourceFrameRetain, Retain<SourceFrame>>(),
      Serve<Lumivex::HubSourceFrameRelease, Release<SourceFrame>>(),
      Serve<Lumivex::HubSourceFramePixelBuffer, HubSourceFramePixelBuffer>(),
      Serve<Lumivex::HubSourceFrameOptions, HubSourceFrameOptions>(),
      Serve<Lumivex::HubEncodedFrameRelease, Release<EncodedFrame>>(),
      Serve<Lumivex::HubEncodedFrameData, HubEncodedFrameData>(),
      Serve<Lumivex::HubEncodedFrameSetSize, HubEncodedFrameSetSize>(),
      Serve<Lumivex::HubEncodedFrameSetFlags, HubEncodedFrameSetFlags>(),
      Serve<Lumivex::HubEncodedFrameSetType, HubEncodedFrameSetType>(),
      Serve<Lumivex::HubSessionNew, HubSessionNew>(),
      Serve<Lumivex::HubSessionRelease, Release<Session>>(),
      Serve<Lumivex::HubSessionImageDescription, HubSessionImageDescription>(),
      Serve<Lumivex::HubSessionPixelBufferAttributes, HubSessionPixelBufferAttributes>(),
      Serve<Lumivex::HubSessionNewPixelBuffer, HubSessionNewPixelBuffer>(),
      Serve<Lumivex::HubSessionEncodeFrame, HubSessionEncodeFrame>(),
      Serve<Lumivex::HubSessionCompleteFrames, HubSessionCompleteFrames>(),
      Serve<Lumivex::HubSessionReportDroppedFrame, HubSessionReportDroppedFrame>(),
      Serve<Lumivex::HubSessionEmitFrame, HubSessionEmitFrame>(),
      Serve<Lumivex::HubSessionNewEncodedFrame, HubSessionNewEncodedFrame>(),
  };
  return kServices;
}

}  // namespace lumivex
