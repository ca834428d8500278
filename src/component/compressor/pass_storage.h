// Coded pictures in the host's multi-pass storage, keyed by their place in coding order.
//
// A picture is two items, its NAL units and its FrameMetaData. Each is a data object that holds a
// 32-bit length in the machine's byte order and then that many bytes.
#pragma once

#include <cstdint>

#include "control/encoder_library.h"
#include "host/host.h"

namespace jvt {

enum class FrameItem : int32_t { kBytes = 0, kMetaData = 1 };

// `picture` has its metadata.
Result StoreFrameItems(lumivex::MultiPassStorage* storage, uint32_t index,
                       const EncodeOutput& picture);

// Into the buffer of `picture`. An item that is missing gives the host's failure; one that is
// shorter than it says, or does not fit, gives kBadData. Then `picture` holds none.
Result FetchFrameItems(lumivex::MultiPassStorage* storage, uint32_t index, EncodeOutput& picture);

}  // namespace jvt
