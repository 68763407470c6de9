// A language as the package uses it: its grammar, its compiled highlight
// query and the table row it came from. Private to the package.
#pragma once

#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "syntax/languages.h"
#include "syntax/syntax.h"

namespace syntax {

// A text condition a query pattern puts on its captures (#eq?, #match?,
// #any-of? and their negations). A pattern whose conditions fail captures
// nothing, so a later pattern may colour the node instead.
struct Predicate {
  enum class Op { kEq, kMatch, kAnyOf };
  Op op = Op::kEq;
  bool negate = false;
  uint32_t capture = 0;
  // kEq against another capture instead of a text.
  std::optional<uint32_t> otherCapture;
  std::vector<std::string> values;  // kEq: one text; kAnyOf: the list
  std::shared_ptr<const RE2> pattern;
};

// A highlight query compiled for one grammar.
struct CompiledQuery {
  CompiledQuery() = default;
  ~CompiledQuery() {
    if (query != nullptr) ts_query_delete(query);
    if (embedded != nullptr) ts_query_delete(embedded);
  }
  CompiledQuery(const CompiledQuery&) = delete;
  CompiledQuery& operator=(const CompiledQuery&) = delete;

  TSQuery* query = nullptr;
  // The kind each capture name gives; absent for names that colour nothing
  // themselves (punctuation, markup emphasis...), which keep the kind of the
  // node around them.
  std::vector<std::optional<Highlight>> kinds;
  std::vector<std::vector<Predicate>> predicates;  // per pattern
  // Nodes whose text is parsed with the embedded language (markdown's inline text).
  TSQuery* embedded = nullptr;
};

struct LanguageRow {
  std::string_view display;      // "Python"
  std::string_view grammar;      // parser name
  std::string_view extensions;   // space-separated, with dots, lower-case; the first is the main one
  std::string_view words;        // names and aliases for code fences, space-separated
  std::string_view interpreters; // program names on a "#!" line, space-separated
  std::string_view embedded;     // grammar of text nested in it, or empty
  std::string_view embeddedNode; // node type holding that text
  // Patterns put before the grammar's own (they take precedence on a node).
  std::string_view extraPatterns;
};

class Language {
 public:
  // `grammar` returns the parser's tables. It is called only once the
  // language is used: the tables and code of a grammar are pages of the
  // program that stay untouched, and out of its memory, until then.
  Language(const LanguageRow& row, const TSLanguage* (*grammar)()) : row_(row), grammar_(grammar) {}

  const LanguageRow& row() const { return row_; }
  const TSLanguage* ts() const { return grammar_(); }
  // Compiled on first use (from any thread); null when the query does not
  // compile, which leaves the language uncoloured rather than failing.
  const CompiledQuery* query() const;
  const Language* embedded() const { return embedded_; }
  void setEmbedded(const Language* language) { embedded_ = language; }

 private:
  const LanguageRow& row_;
  const TSLanguage* (*grammar_)();
  const Language* embedded_ = nullptr;
  mutable std::once_flag once_;
  mutable std::unique_ptr<CompiledQuery> query_;
};

// The grammar that is not a language of its own (markdown's inline part)
// is still a Language, found by its parser name.
const Language* LanguageByGrammar(std::string_view grammar);

// The highlight a capture name gives (see CompiledQuery::kinds).
std::optional<Highlight> KindOfCapture(std::string_view name);

}  // namespace syntax
