// A fresh, empty folder for one test, on every platform.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

// Makes "<temp>/<prefix>-<random>" and returns its path ("" on failure).
inline std::string MakeTempDir(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::random_device rd;
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^
                      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path p = base / (prefix + "-" + std::to_string(gen() % 1000000000));
    if (std::filesystem::create_directory(p, ec)) return p.string();
  }
  return {};
}

// The platform's separator, and a path with it turned into "/", so that a
// case written with "/" holds on Windows too.
#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif
inline std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == kSep) c = '/';
  }
  return s;
}
// The other way: a path written with "/" in the platform's own form, as the
// program shows and keeps it.
inline std::string Native(std::string s) {
  for (char& c : s) {
    if (c == '/') c = kSep;
  }
  return s;
}
// An absolute path of the platform for one written the POSIX way: "/w/a"
// stays, and is C:\w\a on Windows, where a path without a drive is not
// absolute.
inline std::string Abs(const std::string& posix) {
#ifdef _WIN32
  return "C:" + Native(posix);
#else
  return posix;
#endif
}

}  // namespace testing_support
