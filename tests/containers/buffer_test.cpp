#include "containers/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"

namespace {

// Grown capacities are this times a power of two, and shrinking stops here; a smaller initial
// capacity is kept while room is left.
constexpr int kBase = 262144;
// What the IRC engine uses: CR LF, 8 KiB to start, 512-byte lines.
constexpr int kIrcInitial = 8192;
constexpr int kIrcLimit = 512;

class Buffer {
 public:
  Buffer(int initial_capacity, int max_length) {
    EXPECT_EQ(buffer_init(&buffer_, "\r\n", 2, initial_capacity, max_length), 0);
  }
  ~Buffer() { buffer_destroy(&buffer_); }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;

  int write(const std::string &bytes) { return buffer_write_data(&buffer_, bytes.data(), static_cast<int>(bytes.size())); }

  // As a socket receive does: straight into the free area, then reported.
  int receive(const std::string &bytes) {
    // The bytes must fit the free area: memcpy goes there directly and no room is made first, so
    // the buffer can grow only in the report that follows.
    EXPECT_LE(static_cast<int>(bytes.size()), buffer_get_avaiable_write_size(&buffer_));
    std::memcpy(buffer_get_avaiable_write_buffer(&buffer_), bytes.data(), bytes.size());
    return buffer_write_size_after(&buffer_, static_cast<int>(bytes.size()));
  }

  std::string take() {
    // Large enough for the longest message taken here, 3 MiB plus CR LF. Both 0 and -1 become an
    // empty string, so tests that must tell them apart call the C function directly.
    std::vector<char> message(4 * 1024 * 1024);
    const int size = buffer_read_get_data(&buffer_, message.data(), static_cast<int>(message.size()));
    return size <= 0 ? std::string() : std::string(message.data(), static_cast<size_t>(size));
  }

  buffer_t *operator->() { return &buffer_; }
  buffer_t *get() { return &buffer_; }

 private:
  buffer_t buffer_{};
};

std::string line(size_t body_length) { return std::string(body_length, 'x') + "\r\n"; }

TEST(BufferFraming, CrLfSplitAcrossTwoReceivesIsFoundOnceTheSecondHalfArrives) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  EXPECT_EQ(buffer.receive("P"), 0);
  EXPECT_EQ(buffer.receive("ING :x\r"), 0);
  EXPECT_EQ(buffer.receive("\n"), 9);
  EXPECT_EQ(buffer.take(), "PING :x\r\n");
  EXPECT_EQ(buffer->length, 0);
}

TEST(BufferFraming, TwoMessagesReceivedTogetherComeOutOnePerTakeInOrder) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  // Only the first message counts in the answer: 9 bytes, though 9 + 10 + 2 = 21 are stored. After
  // both takes the data pointer shows the unfinished NI.
  EXPECT_EQ(buffer.receive("PING :a\r\nPONG :bb\r\nNI"), 9);
  EXPECT_EQ(buffer.take(), "PING :a\r\n");
  EXPECT_EQ(buffer_get_avaiable_data_size(buffer.get()), 10);
  EXPECT_EQ(buffer.take(), "PONG :bb\r\n");
  EXPECT_EQ(buffer_get_avaiable_data_size(buffer.get()), 0);
  EXPECT_EQ(std::string(buffer_get_avaiable_data_buffer(buffer.get()), 2), "NI");
}

struct DataSizeCase {
  const char *name;
  int max_length;
  std::string stored;
  int size;
  int tagged_max_length = 0;  // the limit of a message that begins with '@', when set
};

const DataSizeCase kDataSizeCases[] = {
    {"NothingStored", kIrcLimit, "", 0},
    {"SingleByteStored", kIrcLimit, "\r", 0},
    {"LoneLineFeedIsNoDelimiter", kIrcLimit, "abc\n", 0},
    {"DelimiterAtTheFront", kIrcLimit, "\r\nabc", 2},
    {"ExactlyTheLimitWithoutDelimiterWaits", kIrcLimit, std::string(512, 'x'), 0},
    {"OneByteOverTheLimitFails", kIrcLimit, std::string(513, 'x'), -1},
    {"LongMessageIsReportedOnceItsDelimiterIsStored", kIrcLimit,
     std::string(550, 'x') + "\r\n" + std::string(48, 'y'), 552},
    {"NoLimitWaitsForever", 0, std::string(100000, 'x'), 0},
    {"NegativeLimitMeansNoLimit", -1, std::string(600, 'x'), 0},
    {"LongLeadMayGoPastTheLimitUpToItsOwn", kIrcLimit, "@" + std::string(8702, 'x'), 0, 8703},
    {"LongLeadPastItsOwnLimitFails", kIrcLimit, "@" + std::string(8703, 'x'), -1, 8703},
    {"OtherLeadKeepsTheLimitBesideALongOne", kIrcLimit, std::string(513, 'x'), -1, 8703},
};

class BufferDataSize : public ::testing::TestWithParam<DataSizeCase> {};

TEST_P(BufferDataSize, ReportsTheFirstMessageOrWhyThereIsNone) {
  const DataSizeCase &c = GetParam();
  Buffer buffer(kIrcInitial, c.max_length);
  if (c.tagged_max_length > 0) buffer_allow_long_messages(buffer.get(), '@', c.tagged_max_length);
  EXPECT_EQ(buffer.write(c.stored), c.size);
  EXPECT_EQ(buffer_get_avaiable_data_size(buffer.get()), c.size);
  EXPECT_EQ(buffer->length, static_cast<int>(c.stored.size()));
}

INSTANTIATE_TEST_SUITE_P(Rules, BufferDataSize, ::testing::ValuesIn(kDataSizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BufferTake, DestinationOfExactlyTheMessageSizeSucceedsWithoutAddingANul) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  buffer.write("NICK a\r\nrest");
  // One byte more than the 8 offered to the call, so a NUL added after the message would overwrite
  // the last '#'.
  char destination[9];
  std::memset(destination, '#', sizeof destination);
  EXPECT_EQ(buffer_read_get_data(buffer.get(), destination, 8), 8);
  EXPECT_EQ(std::string(destination, 9), "NICK a\r\n#");
  EXPECT_EQ(buffer->length, 4);
}

TEST(BufferTake, DestinationOneByteShortFailsAndLeavesTheMessageStored) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  buffer.write("NICK a\r\n");
  char destination[7];
  EXPECT_EQ(buffer_read_get_data(buffer.get(), destination, 7), -1);
  EXPECT_EQ(buffer->length, 8);
  EXPECT_EQ(buffer.take(), "NICK a\r\n");
}

TEST(BufferTake, WithoutACompleteMessageTheDataSizeIsReturnedAndNothingChanges) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  char destination[1024];
  buffer.write("partial");
  EXPECT_EQ(buffer_read_get_data(buffer.get(), destination, sizeof destination), 0);
  EXPECT_EQ(buffer_read_data(buffer.get()), 0);
  // 7 + 600 = 607 bytes without a delimiter exceed the limit of 512, so the answer turns from 0 to
  // -1; in neither state does a take or a discard remove bytes.
  buffer.write(std::string(600, 'x'));
  EXPECT_EQ(buffer_read_get_data(buffer.get(), destination, sizeof destination), -1);
  EXPECT_EQ(buffer_read_data(buffer.get()), -1);
  EXPECT_EQ(buffer->length, 607);
}

TEST(BufferTake, ReadDataDiscardsOnlyTheFirstMessage) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  buffer.write("one\r\ntwo\r\n");
  EXPECT_EQ(buffer_read_data(buffer.get()), 5);
  EXPECT_EQ(buffer.take(), "two\r\n");
}

// Each case starts from a fresh buffer, stores `before` bytes without a delimiter, then adds
// `adding` bytes either copied in or received into the free area.
struct CapacityCase {
  const char *name;
  int initial_capacity;
  int before;
  int adding;
  bool received;
  int capacity;
};

// The new total decides. A total above the capacity takes the smallest kBase * 2^k greater than
// it: 262143 + 2 = 262145 gives 524288, and 1048576 bytes copied into an empty buffer give
// 2097152, since equal is not greater. A total that exactly fills a capacity of kBase or 4 * kBase
// skips one power: 262143 + 1 gives 1048576, not 524288.
const CapacityCase kCapacityCases[] = {
    {"ZeroInitialCapacityMeansTheBase", 0, 0, 0, false, kBase},
    {"SmallBufferKeepsItsSizeWhileRoomIsLeft", kIrcInitial, 0, 8191, true, kIrcInitial},
    {"ReceiveFillingTheLastFreeByteGrowsFromInitialToBase", kIrcInitial, 0, 8192, true, kBase},
    {"CopyOverflowingTheInitialSizeGrowsToBase", kIrcInitial, 100, 8192, false, kBase},
    {"FillingExactlyGrowsByFactorFour", 0, 262143, 1, false, 4 * kBase},
    {"ReceiveFillingExactlyGrowsByFactorFour", 0, 262143, 1, true, 4 * kBase},
    {"OverflowingGrowsByFactorTwo", 0, 262143, 2, false, 2 * kBase},
    {"LargeOverflowTakesTheSmallestPowerAbove", 0, 0, 4 * kBase + 1, false, 8 * kBase},
    {"AddingAPowerOfTheBaseGoesToTheNextPower", 0, 0, 4 * kBase, false, 8 * kBase},
    {"FillingAGrownBufferExactlyGrowsByFactorFourAgain", 0, 4 * kBase - 1, 1, true, 16 * kBase},
};

class BufferCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(BufferCapacity, GrowsByTheRuleAndKeepsOneByteFree) {
  const CapacityCase &c = GetParam();
  Buffer buffer(c.initial_capacity, 0);
  // In the last case this write already grows the buffer to 4 * kBase with one byte free, which
  // the receive then fills. The limit of 0 lets such long filler stand without a delimiter.
  if (c.before > 0) buffer.write(std::string(static_cast<size_t>(c.before), 'a'));
  const std::string added(static_cast<size_t>(c.adding), 'b');
  if (c.received) {
    buffer.receive(added);
  } else {
    buffer.write(added);
  }
  EXPECT_EQ(buffer->capacity, c.capacity);
  EXPECT_EQ(buffer->length, c.before + c.adding);
  EXPECT_LT(buffer->length, buffer->capacity);
  EXPECT_EQ(buffer_get_avaiable_write_size(buffer.get()), c.capacity - c.before - c.adding);
}

INSTANTIATE_TEST_SUITE_P(Rules, BufferCapacity, ::testing::ValuesIn(kCapacityCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BufferShrink, BelowHalfFullItHalvesOncePerTakeAndNeverBelowTheBase) {
  Buffer buffer(0, 0);
  // Just over 3 MiB stored: the smallest 262144 * 2^k above is 4 MiB.
  buffer.write(line(3 * 1024 * 1024) + line(10) + line(10) + line(10) + line(10) + line(10));
  ASSERT_EQ(buffer->capacity, 16 * kBase);
  // One entry per stored line. The first take leaves 5 * 12 = 60 bytes, far below half, but a take
  // halves only once, so reaching kBase needs four; the last two show it staying there.
  const int expected[] = {8 * kBase, 4 * kBase, 2 * kBase, kBase, kBase, kBase};
  for (int capacity : expected) {
    ASSERT_FALSE(buffer.take().empty());
    EXPECT_EQ(buffer->capacity, capacity);
  }
  EXPECT_EQ(buffer->length, 0);
}

TEST(BufferShrink, A524288BufferShrinksTo262144WhenATakeLeavesLessThanItsHalf) {
  Buffer buffer(0, 0);
  // 200002 + 100002 = 300004 bytes exceed 262144, so the capacity becomes 524288; the first take
  // leaves 100002, less than half of that.
  buffer.write(line(200000) + line(100000));
  ASSERT_EQ(buffer->capacity, 2 * kBase);
  EXPECT_EQ(buffer.take().size(), 200002u);
  EXPECT_EQ(buffer->capacity, kBase);
  EXPECT_EQ(buffer.take().size(), 100002u);
  EXPECT_EQ(buffer->capacity, kBase);
}

TEST(BufferShrink, AnInitialCapacityAboveTheBaseThatIsNoPowerStopsAtTheBase) {
  Buffer buffer(300000, 0);
  buffer.write(line(10));
  buffer.take();
  // Plain halving would give 150000, which is below the base, so the capacity lands on 262144.
  EXPECT_EQ(buffer->capacity, kBase);
}

TEST(BufferWrite, RejectsCountsThatCouldNotHaveBeenWritten) {
  Buffer buffer(16, 0);
  buffer.write("ab");
  // Of 16 bytes 2 are used and 14 are free, so a report of 15 cannot be true.
  EXPECT_EQ(buffer_write_size_after(buffer.get(), 15), -1);
  EXPECT_EQ(buffer_write_size_after(buffer.get(), -1), -1);
  EXPECT_EQ(buffer_write_data(buffer.get(), "x", -1), -1);
  EXPECT_EQ(buffer_write_size_before(buffer.get(), -1), -1);
  EXPECT_EQ(buffer->length, 2);
  EXPECT_EQ(buffer->capacity, 16);
}

TEST(BufferWrite, SizeBeforeMakesRoomWithoutStoringAnything) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  buffer.write("PING\r\n");
  // The answer is the size of the message already stored, not the room made: 6 + 10000 exceeds
  // 8192, so only the capacity changes.
  EXPECT_EQ(buffer_write_size_before(buffer.get(), 10000), 6);
  EXPECT_EQ(buffer->capacity, kBase);
  EXPECT_EQ(buffer->length, 6);
}

// The delimiter counts toward the limit: NICK a needs 6 + 2 = 8, which fits 8 but not 7. A limit
// of zero or below fails here, whereas for stored data it means no limit.
struct ValidateCase {
  const char *name;
  int max_length;
  const char *text;
  int result;
};

const ValidateCase kValidateCases[] = {
    {"FitsUnderTheLimit", 512, "NICK a", 8},
    {"FitsExactlyAtTheLimit", 8, "NICK a", 8},
    {"OneOverTheLimitFails", 7, "NICK a", -1},
    {"LimitZeroAlwaysFails", 0, "", -1},
    {"NegativeLimitAlwaysFails", -1, "x", -1},
};

class BufferValidate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(BufferValidate, StampsTheDelimiterOverTheNulOrLeavesTheTextAlone) {
  const ValidateCase &c = GetParam();
  Buffer buffer(kIrcInitial, c.max_length);
  char text[32];
  std::memset(text, '#', sizeof text);
  std::strcpy(text, c.text);
  const size_t length = std::strlen(c.text);
  EXPECT_EQ(buffer_validate_data(buffer.get(), text), c.result);
  // On success CR replaces the NUL and LF the byte after it, so the caller's array needs room for
  // both and the text is no longer a C string. Adding '\0' as a char keeps it in the expected
  // string.
  const std::string expected = c.result < 0 ? std::string(c.text) + '\0' + '#' : std::string(c.text) + "\r\n";
  EXPECT_EQ(std::string(text, length + 2), expected);
  EXPECT_EQ(text[length + 2], '#');  // no new terminator written after the delimiter
}

INSTANTIATE_TEST_SUITE_P(Rules, BufferValidate, ::testing::ValuesIn(kValidateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BufferLifecycle, KeepsItsOwnDelimiterCopyAndDestroyZeroesTheRecord) {
  char delimiter[] = "\r\n";
  buffer_t buffer{};
  ASSERT_EQ(buffer_init(&buffer, delimiter, 2, 64, 0), 0);
  // If init had kept the caller's pointer, the delimiter would now be X LF and the bytes written
  // next would hold no complete message.
  delimiter[0] = 'X';
  buffer_write_data(&buffer, "a\r\n", 3);
  EXPECT_EQ(buffer_get_avaiable_data_size(&buffer), 3);
  buffer_destroy(&buffer);
  const buffer_t zeroed{};
  EXPECT_EQ(std::memcmp(&buffer, &zeroed, sizeof buffer), 0);
}

TEST(BufferLifecycle, InitRefusesAMissingDelimiter) {
  buffer_t buffer{};
  EXPECT_EQ(buffer_init(&buffer, "", 0, 64, 0), -1);
  EXPECT_EQ(buffer_init(&buffer, nullptr, 2, 64, 0), -1);
  EXPECT_EQ(buffer.data, nullptr);
}

TEST(BufferPrint, ShowsTheSizeAndTheFirstMessageOnStandardOutput) {
  Buffer buffer(kIrcInitial, kIrcLimit);
  buffer.write("PING :x\r\nrest");
  tarnwick::test::ConsoleCapture capture;
  buffer_print(buffer.get());
  buffer_read_data(buffer.get());
  buffer_print(buffer.get());
  buffer.write(std::string(600, 'x'));
  buffer_print(buffer.get());
  // The sizes are 9 for the first message, 0 for the unfinished rest, and -1 once 4 + 600 = 604
  // bytes exceed 512; without a message no text is shown. Printing removes nothing, hence the
  // discard between the first two calls.
  EXPECT_EQ(capture.out(), "BUFFER_T size:9 PING :x\r\n.\nBUFFER_T size:0 .\nBUFFER_T size:-1 .\n");
  EXPECT_EQ(capture.err(), "");
}

}  // namespace
