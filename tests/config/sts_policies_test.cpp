// The file of secure-connection policies beside a profile: kept per host without regard to case,
// expired or withdrawn policies gone, malformed lines skipped, mode 0600.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/sts_policies.h"
#include "temp_folder.h"

namespace {

constexpr int64_t kNow = 1'800'000'000;

TEST(StsPolicies, FileIsNamedAfterTheProfile) {
  EXPECT_EQ(sts_policies_path("/p/work.ini"), "/p/work.sts");
  EXPECT_EQ(sts_policies_path("/p/work"), "/p/work.sts");
}

TEST(StsPolicies, AreKeptPerHostUntilTheyExpireOrAreWithdrawn) {
  TempFolder folder;
  const std::string path = folder.file("work.sts");
  EXPECT_FALSE(sts_policy_find(path, "irc.example", kNow));
  ASSERT_EQ(sts_policy_keep(path, "IRC.Example", 6697, 300, kNow), 0);
  ASSERT_EQ(sts_policy_keep(path, "other.example", 7000, 10, kNow), 0);
  struct stat file {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  const std::optional<StsPolicy> kept = sts_policy_find(path, "irc.EXAMPLE", kNow + 299);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->port, 6697);
  EXPECT_EQ(kept->expires_at, kNow + 300);
  EXPECT_FALSE(sts_policy_find(path, "irc.example", kNow + 300)) << "expired";
  // A refresh replaces the host's line; the other host's expired one is dropped on the way.
  ASSERT_EQ(sts_policy_keep(path, "irc.example", 6697, 600, kNow + 100), 0);
  EXPECT_EQ(folder.read("work.sts"), "irc.example 6697 " + std::to_string(kNow + 700) + "\n");
  ASSERT_EQ(sts_policy_keep(path, "irc.example", 6697, 0, kNow + 100), 0);
  EXPECT_FALSE(sts_policy_find(path, "irc.example", kNow + 100)) << "withdrawn";
}

TEST(StsPolicies, MalformedLinesAreSkipped) {
  TempFolder folder;
  folder.write("work.sts", "irc.example\nirc.example 0 " + std::to_string(kNow + 9) + "\nirc.example 6697 x\n" +
                               "irc.example 6697 " + std::to_string(kNow + 9) + " more\n" +
                               "irc.example 6697 " + std::to_string(kNow + 9) + "\n");
  const std::optional<StsPolicy> kept = sts_policy_find(folder.file("work.sts"), "irc.example", kNow);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->port, 6697);
  EXPECT_EQ(sts_policy_keep(folder.file("work.sts"), "bad host", 6697, 9, kNow), -1);
}

}  // namespace
