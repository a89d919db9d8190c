/*
 * Checks a list that keeps a separate copy of each element, reached through an array of slots.
 * Adding copies the caller's bytes and returns the address of the stored element; lookups go by
 * index or by equal contents, and a removal by index can copy the element out first. Elements stay
 * at their address while the slots grow or shift. The IntList fixture serves the int tests, and a
 * table follows the slot capacity through adds and removals.
 */
#include "containers/list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A list of int elements, destroyed at the end of the test.
class IntList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(list_init(&list_, sizeof(int)), 0); }
  void TearDown() override { list_destroy(&list_); }

  void append(int first, int count) {
    // The range stops before first + count: append(1, 3) adds 1, 2 and 3.
    for (int value = first; value < first + count; ++value) ASSERT_NE(list_add(&list_, &value), nullptr);
  }

  std::vector<int> contents() const {
    std::vector<int> values;
    for (int i = 0; i < list_size(&list_); ++i) values.push_back(*static_cast<int *>(list_get_index(&list_, i, nullptr, 0)));
    return values;
  }

  list_t list_{};
};

TEST_F(IntList, AddAtCountAppendsAndAddAtZeroShiftsTheOthers) {
  append(1, 3);
  const int front = 9;
  int *stored = static_cast<int *>(list_add_index(&list_, 0, &front));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, 9);
  const int back = 7;
  ASSERT_NE(list_add_index(&list_, list_size(&list_), &back), nullptr);
  EXPECT_EQ(contents(), (std::vector<int>{9, 1, 2, 3, 7}));
}

TEST_F(IntList, AddOutsideZeroToCountIsRefusedAndChangesNothing) {
  append(1, 3);
  const int value = 5;
  EXPECT_EQ(list_add_index(&list_, 4, &value), nullptr);
  EXPECT_EQ(list_add_index(&list_, -1, &value), nullptr);
  EXPECT_EQ(contents(), (std::vector<int>{1, 2, 3}));
}

TEST_F(IntList, StoresACopyThatTheCallerMayChangeInPlace) {
  int value = 4;
  int *stored = static_cast<int *>(list_add(&list_, &value));
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &value);
  // Changing value does not reach the list, while writing through the returned pointer changes the
  // element itself, so 6 is found and not 5.
  value = 5;
  *stored = 6;
  EXPECT_EQ(contents(), (std::vector<int>{6}));
}

TEST_F(IntList, ElementsKeepTheirAddressWhenTheSlotsGrowAndShift) {
  append(0, 10);
  const void *fifth = list_get_index(&list_, 5, nullptr, 0);
  append(10, 3000);
  const int front = -1;
  list_add_index(&list_, 0, &front);
  // 3010 elements outgrow 1024 slots and then 2048, and the insert at the front moves the element
  // from index 5 to 6; its address must survive both.
  EXPECT_EQ(list_get_index(&list_, 6, nullptr, 0), fifth);
  EXPECT_EQ(*static_cast<const int *>(fifth), 5);
}

TEST_F(IntList, GetFindsTheLowerOfTwoEqualElementsAndRemoveTakesOnlyThatOne) {
  for (int value : {4, 8, 4, 2}) list_add(&list_, &value);
  const int key = 4;
  EXPECT_EQ(list_get(&list_, &key), 0);
  EXPECT_EQ(list_remove(&list_, &key), 0);
  EXPECT_EQ(contents(), (std::vector<int>{8, 4, 2}));
  // With the first 4 gone the list is 8, 4, 2, so the same key now answers index 1.
  EXPECT_EQ(list_get(&list_, &key), 1);
  const int missing = 3;
  EXPECT_EQ(list_get(&list_, &missing), -1);
  EXPECT_EQ(list_remove(&list_, &missing), -1);
  EXPECT_EQ(list_size(&list_), 3);
}

TEST_F(IntList, GetIndexOutsideTheElementsIsNullAndRemoveIndexFails) {
  append(1, 2);
  int out = 0;
  EXPECT_EQ(list_get_index(&list_, 2, &out, sizeof out), nullptr);
  EXPECT_EQ(list_get_index(&list_, -1, &out, sizeof out), nullptr);
  EXPECT_EQ(list_remove_index(&list_, 2, &out, sizeof out), -1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(list_size(&list_), 2);
}

TEST_F(IntList, RemoveIndexCopiesTheElementOutBeforeFreeingIt) {
  append(1, 3);
  int out = 0;
  EXPECT_EQ(list_remove_index(&list_, 1, &out, sizeof out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(contents(), (std::vector<int>{1, 3}));
}

// The INI store keeps 580-byte entries; the copy-out rule matters at exactly that size.
TEST(ListCopyOut, OutOneByteShortOfTheElementIsIgnoredWhileTheExactSizeIsCopied) {
  constexpr int kEntrySize = 580;
  list_t list{};
  ASSERT_EQ(list_init(&list, kEntrySize), 0);
  std::vector<unsigned char> entry(kEntrySize, 0xAB);
  void *stored = list_add(&list, entry.data());
  std::vector<unsigned char> out(kEntrySize, 0);
  // 579 bytes cannot hold the 580-byte entry, so nothing is copied, not even a part, but the call
  // still returns the element's address.
  EXPECT_EQ(list_get_index(&list, 0, out.data(), kEntrySize - 1), stored);
  EXPECT_EQ(out, std::vector<unsigned char>(kEntrySize, 0));
  EXPECT_EQ(list_get_index(&list, 0, out.data(), kEntrySize), stored);
  EXPECT_EQ(out, entry);
  list_destroy(&list);
}

TEST(ListArrays, DataCopiesEveryElementInOrderAndReferencesPointAtTheStoredOnes) {
  list_t list{};
  ASSERT_EQ(list_init(&list, 8), 0);
  const char elements[3][8] = {"first", "second", "third"};
  for (const auto &element : elements) list_add(&list, element);

  void *data = nullptr;
  ASSERT_EQ(list_array_data(&list, &data), 3);
  EXPECT_EQ(std::memcmp(data, elements, 24), 0);
  list_array_destroy(data);

  void *references = nullptr;
  ASSERT_EQ(list_array_references(&list, &references), 3);
  // These pointers lead to the list's own elements, so they must not be used after list_destroy;
  // list_array_destroy gives back only the array holding them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<void **>(references)[i], list_get_index(&list, i, nullptr, 0));
  list_array_destroy(references);
  list_destroy(&list);
}

TEST(ListLifecycle, InitRefusesAnElementSizeBelowOneAndDestroyZeroesTheRecord) {
  list_t list;
  // Filled with a nonzero byte first, so the null slots and zero capacity seen after the refusal
  // must have been written by list_init.
  std::memset(&list, 0x5A, sizeof list);
  EXPECT_EQ(list_init(&list, 0), -1);
  EXPECT_EQ(list.slots, nullptr);
  EXPECT_EQ(list.capacity, 0);

  ASSERT_EQ(list_init(&list, 4), 0);
  EXPECT_EQ(list.capacity, 1024);
  EXPECT_EQ(list.element_size, 4);
  const int value = 1;
  list_add(&list, &value);
  list_destroy(&list);
  const list_t zeroed{};
  EXPECT_EQ(std::memcmp(&list, &zeroed, sizeof list), 0);
}

// Capacity after appending `adds` elements and then removing `removes` from the front.
struct CapacityCase {
  const char *name;
  int adds;
  int removes;
  int capacity;
};

// Growth doubles when a full slot array needs one more. Halving waits until the smaller array
// would have 1024 slots free: 4096 goes to 2048 at 2048 - 1024 = 1024 elements, and 2048 goes to
// 1024 only at 0. The gap between the two points keeps a few adds and removals around one count
// from resizing every time.
const CapacityCase kCapacityCases[] = {
    {"InitialCapacityHoldsTheFirst1024", 1024, 0, 1024},
    {"The1025thElementDoublesTo2048", 1025, 0, 2048},
    {"From2048NoShrinkWhileOneElementRemains", 1025, 1024, 2048},
    {"From2048RemovingTheLastElementHalvesTo1024", 1025, 1025, 1024},
    {"The2049thElementDoublesTo4096", 2049, 0, 4096},
    {"From4096NoShrinkAt1025Elements", 2049, 1024, 4096},
    {"From4096TheRemovalDownTo1024HalvesTo2048", 2049, 1025, 2048},
    {"From4096EmptyingHalvesOnceAtEachBoundary", 2049, 2049, 1024},
};

class ListCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(ListCapacity, FollowsTheDoublingAndHalvingRule) {
  const CapacityCase &c = GetParam();
  list_t list{};
  ASSERT_EQ(list_init(&list, sizeof(int)), 0);
  for (int value = 0; value < c.adds; ++value) ASSERT_NE(list_add(&list, &value), nullptr);
  // Removing index 0 drops the oldest value, so after 2049 adds and 1025 removals the list holds
  // 1025 to 2048, and element i equals removes + i.
  for (int i = 0; i < c.removes; ++i) ASSERT_EQ(list_remove_index(&list, 0, nullptr, 0), 0);
  EXPECT_EQ(list.capacity, c.capacity);
  ASSERT_EQ(list_size(&list), c.adds - c.removes);
  // The survivors are the last ones added, still in order, whatever the slot array went through.
  for (int i = 0; i < list_size(&list); ++i) {
    ASSERT_EQ(*static_cast<int *>(list_get_index(&list, i, nullptr, 0)), c.removes + i);
  }
  list_destroy(&list);
}

INSTANTIATE_TEST_SUITE_P(Rules, ListCapacity, ::testing::ValuesIn(kCapacityCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
