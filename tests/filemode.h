// Permission bits, which only POSIX has. On Windows the owner-only rule is an
// access list, checked by the platform layer's own tests, so these checks
// compile to nothing there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>

namespace testing_support {
inline unsigned ModeOf(const std::filesystem::path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}
}  // namespace testing_support

#define EXPECT_MODE(path, want) EXPECT_EQ(testing_support::ModeOf(path), want)
#else
#define EXPECT_MODE(path, want) (void)(path)
#endif
