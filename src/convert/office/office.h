// Shared reading of Office Open XML packages for the DOCX and PPTX converters.
//
// Purpose: open a zip archive held in memory, index its entries by cleaned
// name, and read one XML part into a small element tree; plus the markdown
// escaping both converters use.
//
// Key decisions:
// - Parts are streamed from the archive into Expat in chunks, counting the
//   inflated bytes, so a part that inflates past the 64 MiB limit is stopped
//   while reading, whatever size its header declares.
// - The XML reader refuses every entity declaration. Office parts never
//   declare entities, and refusing them closes both entity-expansion bombs
//   and external entities naming local files (Expat never loads those by
//   itself; no loader is installed). Rejected: letting Expat's amplification
//   guard decide, which still expands moderately sized entity trees.
// - Elements may nest at most kMaxDepth deep, so rendering can recurse.
//
// Limits: the whole tree of one part is held in memory (the conversion child's
// memory budget bounds it); namespace prefixes are resolved by hand so an
// undeclared prefix is tolerated rather than failing the part.
#pragma once

#include <zip.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "convert/text.h"

namespace convert::office {

using convert::CollapseSpace;
using convert::escapeMarkdown;
using convert::ParseInt;

inline constexpr int64_t kMaxPartBytes = 67108864;  // 64 MiB uncompressed
inline constexpr int kMaxDepth = 1024;

// One XML element.
struct Node {
  std::string name;  // local name, prefix dropped
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string text;  // character data directly inside, concatenated
  std::vector<Node> children;

  // The attribute's value, or "" when absent (the last one wins on duplicates).
  std::string_view attr(std::string_view key) const;
  bool hasAttr(std::string_view key) const;
  // First direct child with this name, or nullptr.
  const Node* child(std::string_view child_name) const;
};

// First element named `name` in depth-first document order below `n`
// (not `n` itself), or nullptr.
const Node* firstDescendant(const Node& n, std::string_view name);
// Every element named `name` below `n`, depth-first in document order.
std::vector<const Node*> descendants(const Node& n, std::string_view name);

struct XmlOptions {
  // Store attributes of a "/relationships" namespace as "r:" + local name.
  bool prefix_relationship_attrs = false;
};

// Incremental XML-to-tree reader. Feed() chunks, then Finish().
class XmlTreeReader {
 public:
  explicit XmlTreeReader(XmlOptions options = {});
  ~XmlTreeReader();
  XmlTreeReader(const XmlTreeReader&) = delete;
  XmlTreeReader& operator=(const XmlTreeReader&) = delete;

  base::Status Feed(std::string_view chunk);
  // Ends the input; on success the tree's root (named "root") is returned.
  base::Result<Node> Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses a whole XML text (for tests and small parts).
base::Result<Node> ParseXml(std::string_view xml, XmlOptions options = {});

// A zip archive read from memory. The data must outlive the archive.
class Archive {
 public:
  ~Archive();
  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Fails with libzip's description of the problem.
  static base::Result<Archive> Open(std::string_view data);

  bool Has(const std::string& name) const { return index_.count(name) != 0; }
  // Cleaned entry names in sorted order.
  std::vector<std::string> Names() const;
  // Reads the named part into a tree: "%s is too large" past 64 MiB (declared
  // or inflated), the XML error otherwise.
  base::Result<Node> ReadXmlPart(const std::string& name, XmlOptions options = {}) const;

 private:
  Archive() = default;
  zip_t* zip_ = nullptr;
  std::map<std::string, zip_uint64_t> index_;  // cleaned name -> entry index
};

// Lexical path cleaning: "a/./b/../c" -> "a/c", "" -> ".".
std::string CleanPath(std::string_view path);

// True when data starts with the legacy compound-file signature.
bool IsCompoundFile(std::string_view data);

}  // namespace convert::office
