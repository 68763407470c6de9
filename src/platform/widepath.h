// Paths at the edge of the Windows file calls, which take UTF-16.
//
// The program keeps every path as UTF-8. Windows file names are sequences of
// 16-bit units that need not be valid UTF-16 (an unpaired surrogate is a
// legal name), so the conversions follow the generalised form that also
// carries lone surrogates: a name read from a listing converts back to the
// very units it came from, and a file is never lost for an odd name. Bytes
// that are not UTF-8 at all become U+FFFD.
//
// The functions are plain text work, so they build and are tested on every
// platform; only the Windows layer calls them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// The form of a full path that the wide file calls accept beyond the classic
// 260-unit limit: "C:\x" becomes "\\?\C:\x" and "\\server\share\x" becomes
// "\\?\UNC\server\share\x", with every "/" turned into "\" (the prefix turns
// off the system's own separator translation). A relative path, a path that
// is already prefixed and a device path are returned unchanged. The path
// must be full already (no "." or ".." elements): the caller resolves it.
std::u16string LongPathForm(std::u16string_view fullPath);

}  // namespace platform
