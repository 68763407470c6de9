// The Windows recycle bin, run under wine in the test command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tempdir.h"
#include "trash/trash.h"

namespace trash {
namespace {

TEST(RecycleBin, APathHoldingANulFailsBeforeTheShellIsAsked) {
  const std::string dir = testing_support::MakeTempDir("vok-bin");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "\\a.txt";
  std::ofstream(file) << "x";
  // Cut at the NUL, this path would name a.txt, which exists. That the file survives shows the
  // path was refused and not shortened.
  base::Status st = Move(file + std::string(1, '\0') + "b");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "invalid argument");
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove_all(dir);
}

TEST(RecycleBin, ARefusalCarriesTheShellsCode) {
  const std::string dir = testing_support::MakeTempDir("vok-bin");
  ASSERT_FALSE(dir.empty());
  base::Status st = Move(dir + "\\missing.txt");
  ASSERT_FALSE(st.ok());
  const std::string msg = st.error().message();
  // With position 0, rfind can match only at the start, so this is a prefix test. The number
  // itself is left open; only the closing bracket after it is checked.
  EXPECT_EQ(msg.rfind("recycle bin refused the file (code ", 0), 0u) << msg;
  EXPECT_EQ(msg.back(), ')');
  std::filesystem::remove_all(dir);
}

TEST(RecycleBin, AFileLeavesItsFolder) {
  const std::string dir = testing_support::MakeTempDir("vok-bin");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "\\gone.txt";
  std::ofstream(file) << "x";
  base::Status st = Move(file);
  ASSERT_TRUE(st.ok()) << st.error().message();
  // Success is judged by the file having left its folder; the bin itself is not searched.
  EXPECT_FALSE(std::filesystem::exists(file));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trash
