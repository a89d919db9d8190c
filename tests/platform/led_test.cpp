/*
 * Checks led_switch against a throwaway folder tree instead of real hardware. The fixture builds
 * three devices under a temporary folder, points the LED root at it for one test, and puts the old
 * root back afterwards. Tests switch a device by number and then read its brightness file to see
 * what was written.
 */
#include "platform/led.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& file)
{
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return text;
}

void write_text(const fs::path& file, const std::string& text)
{
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next call reads it.
  std::ofstream(file) << text;
}

// A folder laid out like /sys/class/leds. As in sysfs, the entries are links to device folders
// kept elsewhere, and they are created out of name order.
class FakeLedClass : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/tarnwick-leds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "class");
    fs::create_directories(base_ / "devices");
    // By name these sort as green:status 0, input3::capslock 1 and phy0-led 2, the numbers the
    // tests pass to led_switch.
    add_device("input3::capslock", "1");
    add_device("green:status", "255");
    add_device("phy0-led", "7");
    previous_root_ = led_class_root();
    led_class_root_set(base_ / "class");
  }

  void TearDown() override
  {
    led_class_root_set(previous_root_);
    fs::remove_all(base_);
  }

  void add_device(const std::string& name, const std::string& max_brightness)
  {
    fs::path device = base_ / "devices" / name;
    fs::create_directories(device);
    write_text(device / "max_brightness", max_brightness + "\n");
    // The start value 3 differs from 0 and from each maximum above, so a brightness still at 3
    // shows that nothing was written.
    write_text(device / "brightness", "3\n");
    fs::create_directory_symlink(device, base_ / "class" / name);
  }

  std::string brightness(const std::string& name)
  {
    return read_text(base_ / "devices" / name / "brightness");
  }

  fs::path base_;
  fs::path previous_root_;
};

TEST_F(FakeLedClass, NumbersFollowNameOrderFromZero)
{
  EXPECT_EQ(led_switch(0, 1), 0);
  EXPECT_EQ(brightness("green:status"), "255");
  EXPECT_EQ(brightness("input3::capslock"), "3");
  EXPECT_EQ(brightness("phy0-led"), "3");

  EXPECT_EQ(led_switch(2, 1), 0);
  EXPECT_EQ(brightness("phy0-led"), "7");
}

TEST_F(FakeLedClass, OffWritesZero)
{
  ASSERT_EQ(led_switch(1, 1), 0);
  ASSERT_EQ(brightness("input3::capslock"), "1");
  EXPECT_EQ(led_switch(1, 0), 0);
  EXPECT_EQ(brightness("input3::capslock"), "0");
}

TEST_F(FakeLedClass, AFileInTheFolderIsNotADevice)
{
  // The name sorts before green:status, so if the file were counted, number 0 would hit it and
  // number 3 would be phy0-led.
  write_text(base_ / "class" / "a-readme", "not an LED\n");
  EXPECT_EQ(led_switch(0, 1), 0);
  EXPECT_EQ(brightness("green:status"), "255");
  EXPECT_EQ(led_switch(3, 1), -1);
}

struct FailureCase {
  const char* name;
  int number;
  int on;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
  *out << c.name;
}


class LedFailure : public FakeLedClass, public ::testing::WithParamInterface<FailureCase> {};

// Every failure is reported to the caller as -1 and leaves every device as it was.
TEST_P(LedFailure, TouchesNothing)
{
  // Device 2 gets a maximum that is not a number in every case, but only the case that switches
  // device 2 on depends on it.
  write_text(base_ / "devices" / "phy0-led" / "max_brightness", "bright\n");
  EXPECT_EQ(led_switch(GetParam().number, GetParam().on), -1);
  EXPECT_EQ(brightness("green:status"), "3");
  EXPECT_EQ(brightness("input3::capslock"), "3");
  EXPECT_EQ(brightness("phy0-led"), "3");
}

INSTANTIATE_TEST_SUITE_P(Cases, LedFailure,
                         ::testing::ValuesIn(std::vector<FailureCase>{
                             {"NegativeNumberOn", -1, 1},
                             {"NegativeNumberOff", -1, 0},
                             {"NumberPastTheLastDevice", 3, 1},
                             {"UnreadableMaxBrightness", 2, 1},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeLedClass, MissingFolderFails)
{
  led_class_root_set(base_ / "nothing-here");
  EXPECT_EQ(led_switch(0, 1), -1);
  EXPECT_EQ(led_switch(0, 0), -1);
}

// Even root cannot write a brightness that is not a file.
TEST_F(FakeLedClass, UnwritableBrightnessFails)
{
  const fs::path file = base_ / "devices" / "green:status" / "brightness";
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(led_switch(0, 1), -1);
  EXPECT_EQ(led_switch(0, 0), -1);
}

} // namespace
