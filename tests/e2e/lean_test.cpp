// The editor's process leaves the document libraries to the converter program.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/harness.h"

namespace {

using e2e::RunPlain;
using e2e::Session;

// Searches the memory map of the running editor, so a library counts whether it was linked
// directly or pulled in by another one.
TEST(Lean, TheEditorRunsWithoutTheDocumentLibraries) {
  Session s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  const std::string maps = e2e::ReadFile("/proc/" + std::to_string(s.Pid()) + "/maps");
  // With an empty map each search below would find nothing and the test would pass without proof.
  ASSERT_FALSE(maps.empty());
  for (const char* lib : {"libpoppler", "libzip", "libexpat", "libnss3", "libfontconfig", "libfreetype"}) {
    EXPECT_EQ(maps.find(lib), std::string::npos) << lib;
  }
}

TEST(Lean, ConversionWithoutTheConverterProgramFailsWithAMessage) {
  e2e::TempDir dir;
  const std::string alone = dir.path() + "/vok";
  // A copy in a fresh folder has no vok-convert beside it, which is where the expected message
  // shows the lookup.
  std::filesystem::copy_file(VOK_BINARY, alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  e2e::PlainRun r = RunPlain({"--convert", ".pdf"}, std::string(4, '\0'), alone);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "converter unavailable: " + dir.path() + "/vok-convert: No such file or directory\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
