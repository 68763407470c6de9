// Lexical path operations with the platform's separator: "/" on Unix; on
// Windows "\\" (with "/" accepted as well on input), drive letters and
// "\\server\share" volumes, and names that compare without letter case.
//
// These mirror the usual clean/join/relative/parent/base rules so that every
// package forms and compares paths the same way, without touching the disk.
// Clean never resolves symbolic links: "a/link/.." becomes "a" even when the
// link points elsewhere. That is the price of being lexical and is accepted
// everywhere these are used (display texts, relative names in the explorer).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

#ifdef _WIN32
inline constexpr bool kWindows = true;
inline constexpr char kSeparator = '\\';
#else
inline constexpr bool kWindows = false;
inline constexpr char kSeparator = '/';
#endif

// True for the platform's separators: "/" and, on Windows, "\\" too.
constexpr bool IsSeparator(char c) { return c == '/' || (kWindows && c == '\\'); }

// Length of the volume that starts `path`: "C:" or "\\server\share" on
// Windows; always 0 elsewhere.
size_t VolumeLength(std::string_view path);

// The shortest equivalent of `path`: repeated separators collapse, "." elements
// vanish, "x/.." pairs cancel, ".." at the root is dropped, no trailing
// separator (except the root itself). An empty path becomes ".".
std::string Clean(std::string_view path);

// Joins the non-empty elements with the separator and cleans the result; "" when every
// element is empty.
std::string Join(std::initializer_list<std::string_view> elements);

// True when `path` starts at the root (on Windows: of a drive or a share).
bool IsAbs(std::string_view path);

// Everything before the last element, cleaned ("." when there is none).
std::string Dir(std::string_view path);

// The last element, trailing separators ignored ("." for an empty path, "/"
// for the root).
std::string Base(std::string_view path);

// The path of `target` relative to `base`, or nothing when one cannot be
// formed lexically (one absolute and the other not, or `base` climbing above
// where `target` starts with "..").
std::optional<std::string> Rel(std::string_view base, std::string_view target);

}  // namespace paths
