// Lexical path operations with "/" as the separator.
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

inline constexpr char kSeparator = '/';

// The shortest equivalent of `path`: repeated separators collapse, "." elements
// vanish, "x/.." pairs cancel, ".." at the root is dropped, no trailing
// separator (except the root itself). An empty path becomes ".".
std::string Clean(std::string_view path);

// Joins the non-empty elements with "/" and cleans the result; "" when every
// element is empty.
std::string Join(std::initializer_list<std::string_view> elements);

// True when `path` starts at the root.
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
