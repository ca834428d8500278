// The host routines that plug-ins use, each declared once with its selector and its signature.
// Stubs and the host's dispatcher both come from these declarations.
//
// A routine that makes an object hands the caller one reference, or null when memory is short; one
// that looks an object up lends it. Releasing, disposing of or closing null does nothing. Outputs
// marked "optional" may be null. Different objects may be used on different threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumivex/component.h"
#include "lumivex/dispatcher.h"
#include "lumivex/types.h"

namespace lumivex {

template <typename Link>
struct Routines {
  template <uint32_t kSelector, typename Signature>
  using R = Routine<Link, kSelector, Signature>;

  // clang-format off

  // Component services.
  static constexpr R<0x00010000, Status(ComponentInstance*, const ComponentParameters*)>
      ComponentSendRequest{};
  static constexpr R<0x00010008, void(ComponentInstance*)> ComponentInstanceClose{};
  static constexpr R<0x0001000D, void(ComponentInstance*, void* storage)>
      ComponentInstanceSetStorage{};
  // Tells the host that a plug-in has reached it, with the answer of HostStartupQuery.
  static constexpr R<0x00010014, void(int32_t answer)> ComponentStartupNotice{};
  // A null delegate gives kBadInstance.
  static constexpr R<0x00010024, Status(const ComponentParameters*, ComponentInstance* delegate)>
      ComponentPassToDelegate{};
  static constexpr R<0x0001002E, Status(Code type, Code subtype, ComponentInstance**)>
      ComponentOpenDefaultInstance{};
  static constexpr R<0x00010035, Status(ComponentInstance*, Code type, int16_t id, Handle* copy)>
      ComponentReadResource{};

  // Atom containers. The root is the only parent. Indexes count from 1; inserting at 0 appends.
  static constexpr R<0x0002020C, Status(AtomContainer*)> AtomContainerNew{};
  static constexpr R<0x0002020D, void(AtomContainer)> AtomContainerDispose{};
  static constexpr R<0x00020210, Atom(AtomContainer, Atom parent, Code type, int32_t index,
                                      int32_t* optional_id)> AtomContainerChildByIndex{};
  // Copies up to `size` bytes. Without `optional_copied`, fewer than that give kBadValueSize.
  static constexpr R<0x00020213, Status(AtomContainer, Atom, size_t offset, size_t size, void* to,
                                        size_t* optional_copied)> AtomContainerReadData{};
  static constexpr R<0x00020218, Status(AtomContainer, Atom parent, Code type, int32_t id,
                                        int32_t index, size_t size, const void* data,
                                        Atom* optional_atom)> AtomContainerInsertChild{};
  static constexpr R<0x0002021D, Atom(AtomContainer, Atom parent, Code type, int32_t id,
                                      int32_t* optional_index)> AtomContainerChildById{};
  // Makes a container with one atom 'acky': a byte 0, then the value behind its length byte. The
  // id is always 1.
  static constexpr R<0x000202B3, Status(const char* name, int32_t id, AtomContainer*)>
      PreferencesReadNamed{};

  // The codec manager, group Hub (3): image descriptions, properties, session and frame options,
  // source and encoded frames, compression sessions and multi-pass storage.

  // Image descriptions. Indexes count the extensions of one type from 1.
  static constexpr R<0x00030020, Status(ImageDescription*, Handle* copy, Code type, int32_t index)>
      HubImageDescExtensionRead{};
  static constexpr R<0x00030021, Status(ImageDescription*, Handle bytes, Code type)>
      HubImageDescExtensionAdd{};
  static constexpr R<0x0003003A, void(ImageDescription*, Code type, int32_t index)>
      HubImageDescExtensionRemove{};

  // Properties. One that was never set gives kPropertyNotSupported; one larger than `size` gives
  // kBadValueSize.
  template <typename Owner>
  using Get = Status(Owner*, Code property_class, Code id, uint32_t size, void* value,
                     uint32_t* optional_size_used);
  template <typename Owner>
  using Set = Status(Owner*, Code property_class, Code id, uint32_t size, const void* value);
  static constexpr R<0x000300AE, Get<ImageDescription>> HubImageDescPropertyGet{};
  static constexpr R<0x000300AF, Set<ImageDescription>> HubImageDescPropertySet{};
  static constexpr R<0x000300CA, Get<FrameOptions>> HubDecompressionFrameOptionsGetProperty{};
  static constexpr R<0x000300CB, Set<FrameOptions>> HubDecompressionFrameOptionsSetProperty{};

  // Session options and the options of a source frame; either may be null.
  static constexpr R<0x000300E1, void(SessionOptions*)> HubSessionOptionsRetain{};
  static constexpr R<0x000300E2, void(SessionOptions*)> HubSessionOptionsRelease{};
  static constexpr R<0x000300E5, Get<SessionOptions>> HubSessionOptionsGetProperty{};
  // The option 'p ok'; true where it is not set.
  static constexpr R<0x000300E8, bool(SessionOptions*)> HubSessionOptionsAllowTemporal{};
  static constexpr R<0x000300FC, Get<FrameOptions>> HubFrameOptionsGetProperty{};
  static constexpr R<0x000300FF, bool(FrameOptions*)> HubFrameOptionsForceKey{};

  // Encoded frames.
  static constexpr R<0x00030103, void(EncodedFrame*)> HubEncodedFrameRelease{};
  static constexpr R<0x00030105, uint8_t*(EncodedFrame*)> HubEncodedFrameData{};
  // More than the frame's buffer holds gives kParamErr.
  static constexpr R<0x00030108, Status(EncodedFrame*, size_t)> HubEncodedFrameSetSize{};
  static constexpr R<0x00030118, Status(EncodedFrame*, uint32_t)> HubEncodedFrameSetFlags{};
  static constexpr R<0x0003011A, Status(EncodedFrame*, char letter)> HubEncodedFrameSetType{};

  // Source frames.
  static constexpr R<0x0003011E, void(SourceFrame*)> HubSourceFrameRetain{};
  static constexpr R<0x0003011F, void(SourceFrame*)> HubSourceFrameRelease{};
  // Null only in a pass that needs no pixels.
  static constexpr R<0x00030121, PixelBuffer*(SourceFrame*)> HubSourceFramePixelBuffer{};
  // Every output is optional.
  static constexpr R<0x00030123, Status(SourceFrame*, int64_t* display_time, int64_t* duration,
                                        int32_t* time_scale, uint32_t* flags)>
      HubSourceFrameTiming{};
  static constexpr R<0x00030124, FrameOptions*(SourceFrame*)> HubSourceFrameOptions{};

  // Compression sessions.
  static constexpr R<0x00030125, void(Session*, SourceFrame*)> HubSessionReportDroppedFrame{};
  // The count is 1. Answers what the session's client answers.
  static constexpr R<0x00030126, Status(Session*, EncodedFrame*, int32_t count,
                                        SourceFrame* const* sources)> HubSessionEmitFrame{};
  static constexpr R<0x00030127, Status(Session*, SourceFrame*, size_t buffer_size, EncodedFrame**)>
      HubSessionNewEncodedFrame{};

  // Multi-pass storage. It keeps a reference to what is stored; a fetch hands one out, or gives
  // kNotFound.
  static constexpr R<0x00030128, Status(MultiPassStorage*, int64_t key, int32_t type,
                                        PnObject* data)> HubMultiPassStorageStore{};
  static constexpr R<0x0003012A, Status(MultiPassStorage*, int64_t key, int32_t type,
                                        PnObject** data)> HubMultiPassStorageFetch{};

  // Fixed point. Results saturate, also for a divisor of 0.
  static constexpr R<0x00100009, Fixed(Fixed dividend, Fixed divisor)> FixedDivide{};
  static constexpr R<0x00100010, double(Fixed)> FixedToDouble{};
  static constexpr R<0x00100011, Fixed(double)> DoubleToFixed{};

  // Memory blocks and handles.
  // The first four bytes at `data`, as they lie in memory.
  static constexpr R<0x00150030, uint32_t(const void* data)> MemoryBlockSizeWord{};
  static constexpr R<0x0015003F, void(const void* from, void* to, size_t)> MemoryCopyBytes{};
  static constexpr R<0x00150065, Handle(size_t, Status* optional_status)> HandleNew{};
  static constexpr R<0x00150069, void(Handle)> HandleDispose{};
  static constexpr R<0x0015006A, Status(Handle, size_t)> HandleSetSize{};
  static constexpr R<0x0015006B, size_t(Handle, Status* optional_status)> HandleGetSize{};
  // Pins the bytes until the handle is disposed of: it can no longer be resized.
  static constexpr R<0x0015006C, void(Handle)> HandleLock{};
  static constexpr R<0x00150072, Status(const void* bytes, Handle*, size_t)> HandleFromBytes{};
  static constexpr R<0x00150073, Status(Handle from, Handle to)> HandleAppend{};
  static constexpr R<0x00150081, void*(size_t)> MemoryBlockNew{};
  static constexpr R<0x00150082, void*(size_t count, size_t size)> MemoryBlockNewZeroed{};
  static constexpr R<0x00150084, void(void*)> MemoryBlockDispose{};

  // True if the caller need not keep a reference of its own to the host library.
  static constexpr R<0x001D0059, bool()> HostBindingCheck{};
  static constexpr R<0x001E0025, void(Rect*, int16_t left, int16_t top, int16_t right,
                                      int16_t bottom)> RectangleSet{};
  // Question 1 asks for the host's version.
  static constexpr R<0x00200005, int32_t(int32_t question)> HostStartupQuery{};

  // Text behind a length byte. A number is decimal, may have a sign and ends at any other
  // character; one that is missing or too large is 0.
  static constexpr R<0x0028001A, void(char* to, const uint8_t* text)> TextCopyPascalToC{};
  static constexpr R<0x00280025, void(const uint8_t* text, int32_t*)> TextPascalToNumber{};

  // Base types, group Pn (0x32). The allocator is null and the capacity 0. Collections retain
  // what they hold.
  static constexpr R<0x0032006C, void(PnObject*)> PnObjectRelease{};
  static constexpr R<0x0032007B, PnObject*(void* allocator, size_t capacity, const PnCallbacks*)>
      PnArrayCreateMutable{};
  static constexpr R<0x00320086, Status(PnObject* array, PnObject* value)> PnArrayAppend{};
  static constexpr R<0x003200BF, PnObject*(void* allocator, size_t capacity)> PnDataCreateMutable{};
  static constexpr R<0x003200C1, size_t(PnObject* data)> PnDataLength{};
  static constexpr R<0x003200C2, const uint8_t*(PnObject* data)> PnDataBytePtr{};
  static constexpr R<0x003200C5, Status(PnObject* data, size_t)> PnDataSetLength{};
  static constexpr R<0x003200C8, Status(PnObject* data, ByteRange, const void* bytes, size_t count)>
      PnDataReplaceBytes{};
  static constexpr R<0x003200CC, PnObject*(void* allocator, size_t capacity,
                                           const PnCallbacks* keys, const PnCallbacks* values)>
      PnDictionaryCreateMutable{};
  static constexpr R<0x003200D7, Status(PnObject* dictionary, PnObject* key, PnObject* value)>
      PnDictionarySetValue{};
  static constexpr R<0x0032010A, PnObject*(void* allocator, NumberType, const void* value)>
      PnNumberCreate{};
  // The same text gives the same object, which is never released. Null when memory is short.
  static constexpr R<0x00320222, PnObject*(const char* text)> PnStringConstant{};
  // Knows "kPnTypeArrayCallBacks", "kPnTypeDictionaryKeyCallBacks" and
  // "kPnTypeDictionaryValueCallBacks".
  static constexpr R<0x0032028A, const PnCallbacks*(const char* name)> PnNamedConstant{};

  // Pixel buffers, group Rx (0x34). Locks nest; the flags are 0. The base address is null unless
  // locked.
  static constexpr R<0x00340011, Status(PixelBuffer*, uint64_t flags)> RxBufferLockBase{};
  static constexpr R<0x00340012, void(PixelBuffer*, uint64_t flags)> RxBufferUnlockBase{};
  static constexpr R<0x00340013, int32_t(PixelBuffer*)> RxBufferWidth{};
  static constexpr R<0x00340014, int32_t(PixelBuffer*)> RxBufferHeight{};
  static constexpr R<0x00340015, Code(PixelBuffer*)> RxBufferPixelFormat{};
  static constexpr R<0x00340016, uint8_t*(PixelBuffer*)> RxBufferBaseAddress{};
  static constexpr R<0x00340017, int32_t(PixelBuffer*)> RxBufferRowBytes{};
  // Every output is optional.
  static constexpr R<0x0034001F, void(PixelBuffer*, int32_t* left, int32_t* right, int32_t* top,
                                      int32_t* bottom)> RxBufferExtendedPixels{};

  // clang-format on
};

}  // namespace lumivex
