/*
 * Checks that CatchOutOfMemory turns a thrown std::bad_alloc into kOutOfMemory and passes a
 * returned code through unchanged.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

namespace jvt {
namespace {

TEST(Result, FailedAllocationBecomesItsCode) {
  EXPECT_EQ(CatchOutOfMemory([]() -> Result { throw std::bad_alloc(); }), Result::kOutOfMemory);
  EXPECT_EQ(CatchOutOfMemory([] { return Result::kBadData; }), Result::kBadData);
}

}  // namespace
}  // namespace jvt
