// The XML reader of DOCX and PPTX parts (Expat into an element tree), fed in
// chunks split where the input's seed says, as parts stream out of a zip.
//
// Properties: the tree does not depend on the chunking (the same tree, or an
// error either way); no element nests deeper than the limit.
#include <string>
#include <string_view>

#include "common/check.h"
#include "convert/office/office.h"

namespace {

using convert::office::Node;

bool same(const Node& a, const Node& b) {
  if (a.name != b.name || a.attrs != b.attrs || a.text != b.text ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!same(a.children[i], b.children[i])) return false;
  }
  return true;
}

int depth(const Node& n) {
  int deepest = 0;
  for (const Node& c : n.children) deepest = std::max(deepest, depth(c));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Split in = fuzz::SplitSeed(bytes, size);
  fuzz::Choices choose(in.seed);
  convert::office::XmlOptions options;
  options.prefix_relationship_attrs = choose.OneIn(2);

  base::Result<Node> whole = convert::office::ParseXml(in.data, options);

  convert::office::XmlTreeReader reader(options);
  base::Status fed = base::Ok();
  const uint64_t maxChunk = choose.Between(1, 256);
  for (size_t at = 0; fed.ok() && at < in.data.size();) {
    const size_t n = std::min<size_t>(choose.Between(1, maxChunk), in.data.size() - at);
    fed = reader.Feed(in.data.substr(at, n));
    at += n;
  }
  base::Result<Node> chunked = fed.ok() ? reader.Finish() : base::Result<Node>(fed.error());

  FUZZ_CHECK(whole.ok() == chunked.ok(), "whole: %s, in chunks: %s",
             whole.ok() ? "ok" : whole.error().message().c_str(),
             chunked.ok() ? "ok" : chunked.error().message().c_str());
  if (!whole.ok()) return 0;
  FUZZ_CHECK(same(*whole, *chunked), "the tree depends on the chunking");
  // The root the reader adds above the document element counts as one level.
  FUZZ_CHECK(depth(*whole) <= convert::office::kMaxDepth + 1, "tree %d deep", depth(*whole));
  return 0;
}
