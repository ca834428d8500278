// The host's own logic. What merely stores a value is left to the components' tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "lumivex/client.h"

namespace lumivex {
namespace {

using L = Lumivex;
using testing::ElementsAre;

constexpr Status kOk = Status::kOk;

// Objects that a test owns through locals are destroyed when its body ends, before TearDown runs.
// What the census still counts at that point was left behind by the test.
class Services : public testing::Test {
  void TearDown() override { EXPECT_EQ(L::HostCensus(), Census{}); }
};

TEST_F(Services, AtomsSurviveAsPlainBytes) {
  constexpr Code kType = FourCC("abcd");
  Owned<HandleRecord> container;
  ASSERT_EQ(L::AtomContainerNew(Out(container)), kOk);
  ASSERT_EQ(
      L::AtomContainerInsertChild(container.get(), Atom::kRoot, kType, 7, 0, 2, "xy", nullptr),
      kOk);
  // Index 1 puts this atom ahead of the first one, which moves to index 2.
  ASSERT_EQ(L::AtomContainerInsertChild(container.get(), Atom::kRoot, kType, 9, 1, 1, "z", nullptr),
            kOk);
  const Owned<HandleRecord> blob(L::HandleNew(0, nullptr));
  ASSERT_EQ(L::HandleAppend(container.get(), blob.get()), kOk);
  using namespace std::string_view_literals;
  // An atom is written as size, type, id and data, with the numbers big-endian. The size includes
  // the 12 bytes before the data: octal 15 is 12 + 1 = 13 for z, and octal 16 is 14 for xy. The sv
  // suffix keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(
      std::string_view(reinterpret_cast<char*>(blob->bytes), L::HandleGetSize(blob.get(), nullptr)),
      "\0\0\0\15abcd\0\0\0\11z\0\0\0\16abcd\0\0\0\7xy"sv);

  int32_t index = 0;
  const Atom atom = L::AtomContainerChildById(blob.get(), Atom::kRoot, kType, 7, &index);
  EXPECT_EQ(index, 2);
  // Zeroed, so that the two bytes read below are followed by a terminator.
  char data[4] = {};
  EXPECT_EQ(L::AtomContainerReadData(blob.get(), atom, 0, 4, data, nullptr), Status::kBadValueSize);
  EXPECT_EQ(L::AtomContainerReadData(blob.get(), atom, 0, 2, data, nullptr), kOk);
  EXPECT_STREQ(data, "xy");

  // An atom that was cut short is not there.
  ASSERT_EQ(L::HandleSetSize(blob.get(), 26), kOk);
  // The blob was 13 + 14 = 27 bytes long. At 26 the second atom would end one byte past the end,
  // so neither a new lookup nor the atom value found earlier reaches it.
  EXPECT_EQ(L::AtomContainerChildById(blob.get(), Atom::kRoot, kType, 7, nullptr), Atom::kNone);
  EXPECT_EQ(L::AtomContainerReadData(blob.get(), atom, 0, 1, data, nullptr), Status::kParamErr);
}

TEST_F(Services, PreferenceIsReadAsTextAndNumber) {
  Owned<HandleRecord> container;
  ASSERT_EQ(L::PreferencesSetNamed("rate", "-250k"), kOk);
  ASSERT_EQ(L::PreferencesReadNamed("rate", 1, Out(container)), kOk);
  const Atom atom =
      L::AtomContainerChildByIndex(container.get(), Atom::kRoot, FourCC("acky"), 1, nullptr);
  uint8_t text[255];
  size_t copied = 0;
  // The buffer may be larger than the atom here, where the copied size is asked for. In the test
  // above, an oversized read with nullptr in that place is an error.
  ASSERT_EQ(L::AtomContainerReadData(container.get(), atom, 1, sizeof text, text, &copied), kOk);
  char plain[255];
  L::TextCopyPascalToC(plain, text);
  EXPECT_STREQ(plain, "-250k");
  int32_t number = 0;
  L::TextPascalToNumber(text, &number);
  // The trailing k neither makes the conversion fail nor scales the number.
  EXPECT_EQ(number, -250);

  // Setting nullptr removes the preference, as the read that follows shows.
  ASSERT_EQ(L::PreferencesSetNamed("rate", nullptr), kOk);
  EXPECT_EQ(L::PreferencesReadNamed("rate", 1, Out(container)), Status::kNotFound);
}

TEST_F(Services, StorageKeepsDataByKeyAndType) {
  const Owned<MultiPassStorage> storage(L::HubMultiPassStorageNew());
  Owned<PnObject> data(L::PnDataCreateMutable(nullptr, 0));
  ASSERT_EQ(L::PnDataSetLength(data.get(), 3), kOk);
  // The range is a start and a length. Three zero bytes become 0 1 2 3 0 here, as one byte gives
  // way to three; the next call turns the first two into a 4, which leaves 4 2 3 0.
  ASSERT_EQ(L::PnDataReplaceBytes(data.get(), {1, 1}, "\1\2\3", 3), kOk);
  ASSERT_EQ(L::PnDataReplaceBytes(data.get(), {0, 2}, "\4", 1), kOk);
  // Start 3 plus length 2 is 5, past the 4 bytes there are, so even an empty replacement is
  // refused.
  EXPECT_EQ(L::PnDataReplaceBytes(data.get(), {3, 2}, "", 0), Status::kParamErr);
  ASSERT_EQ(L::HubMultiPassStorageStore(storage.get(), -5, 1, data.get()), kOk);

  EXPECT_EQ(L::HubMultiPassStorageFetch(storage.get(), -5, 0, Out(data)), Status::kNotFound);
  ASSERT_EQ(L::HubMultiPassStorageFetch(storage.get(), -5, 1, Out(data)), kOk);
  const uint8_t* bytes = L::PnDataBytePtr(data.get());
  EXPECT_THAT(std::vector(bytes, bytes + L::PnDataLength(data.get())), ElementsAre(4, 2, 3, 0));
}

TEST_F(Services, CensusShowsWhatIsAliveOrLocked) {
  Owned<PixelBuffer> buffer;
  ASSERT_EQ(L::RxBufferNew({kPixelFormat2vuy, 18, 34, 14, 14}, Out(buffer)), kOk);
  EXPECT_EQ(L::RxBufferBaseAddress(buffer.get()), nullptr);
  ASSERT_EQ(L::RxBufferLockBase(buffer.get(), 0), kOk);
  // The last byte of the buffer with its extra 14 columns and 14 rows: 34 + 14 = 48 rows, and (18
  // + 14) * 2 = 64 bytes in a row.
  L::RxBufferBaseAddress(buffer.get())[47 * L::RxBufferRowBytes(buffer.get()) + 63] = 1;
  void* block = L::MemoryBlockNew(1);
  EXPECT_EQ(L::HostCensus(), (Census{.blocks = 1, .otherObjects = 1, .locks = 1}));
  L::MemoryBlockDispose(block);
  L::RxBufferUnlockBase(buffer.get(), 0);
}

TEST_F(Services, ChosenCallFailsOnce) {
  const Owned<HandleRecord> handle(L::HandleNew(1, nullptr));
  // Counts calls of any routine that can fail: HandleSetSize is the first and MemoryBlockNew the
  // second, which returns nullptr.
  L::HostFailCall(kAnyRoutine, 2);
  EXPECT_EQ(L::HandleSetSize(handle.get(), 2), kOk);
  EXPECT_EQ(L::HandleGetSize(handle.get(), nullptr), 2u);  // Cannot fail, so does not count.
  EXPECT_EQ(L::MemoryBlockNew(1), nullptr);
  EXPECT_FALSE(L::HostFailCall(L::HandleSetSize.kSelector, 1));
  // A call of another routine does not use up the failure chosen for HandleSetSize.
  L::MemoryBlockDispose(L::MemoryBlockNew(1));
  EXPECT_EQ(L::HandleSetSize(handle.get(), 3), Status::kOutOfMemory);
  EXPECT_EQ(L::HandleSetSize(handle.get(), 3), kOk);
}

}  // namespace
}  // namespace lumivex
