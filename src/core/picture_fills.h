// Fills for pictures, and parts of pictures, that no slice has supplied.
#pragma once

#include "core/picture_buffer.h"

namespace jvt {

// Copies the macroblocks with addresses first..last (inclusive) from a picture of the same size.
void ConcealCopyMbs(int first, int last, int width_in_mbs, const PictureBuffer& source,
                    PictureBuffer& destination);

// Makes the macroblocks with addresses first..last (inclusive) mid-grey.
void ConcealGreyMbs(int first, int last, int width_in_mbs, PictureBuffer& picture);

// Makes the whole padded picture mid-grey.
void FillPictureGrey(PictureBuffer& picture);

}  // namespace jvt
