// The version of this build, fixed when it is compiled: the release comes
// from the project version, the build stamp from the VOK_BUILD setting.
//
// Plain constants on purpose: the update check's thread may still be reading
// the version when exit runs the static destructors, and a constant has
// nothing to destroy.
#pragma once

#include <string>
#include <string_view>

#if !defined(VOK_VERSION) || !defined(VOK_BUILD)
#error "VOK_VERSION and VOK_BUILD come from the build (src/vok/CMakeLists.txt)"
#endif

namespace vok {

// "0.1.1"
inline constexpr std::string_view kVersion = VOK_VERSION;
// "20260915A": the date and the revision letters.
inline constexpr std::string_view kBuild = VOK_BUILD;
// "0.1.1+20260915A": what the update check compares.
inline constexpr std::string_view kFullVersion = VOK_VERSION "+" VOK_BUILD;
// "0.1.1 (build 20260915A)": what --version and the about screen show.
inline constexpr std::string_view kDisplayVersion = VOK_VERSION " (build " VOK_BUILD ")";

inline std::string Version() { return std::string(kVersion); }
inline std::string Build() { return std::string(kBuild); }
inline std::string FullVersion() { return std::string(kFullVersion); }
inline std::string DisplayVersion() { return std::string(kDisplayVersion); }

}  // namespace vok
