// The table of languages, and each language's highlight query.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

#include "base/utf8.h"
#include "syntax/grammars.h"
#include "syntax/language.h"

namespace syntax {

namespace {

// The one table of file types. README.md lists it for users; keep the two
// together.
constexpr LanguageRow kRows[] = {
    {"C", "c", ".c .h", "c h", "", "", "", ""},
    {"C++", "cpp", ".cpp .cc .cxx .c++ .hpp .hh .hxx .h++ .ino", "cpp c++ cc cxx hpp", "", "", "", ""},
    {"C#", "c_sharp", ".cs .csx", "cs csharp c#", "", "", "", ""},
    {"CSS", "css", ".css", "css", "", "", "", ""},
    {"Go", "go", ".go", "go golang", "", "", "", ""},
    {"HTML", "html", ".html .htm .xhtml", "html htm xhtml", "", "", "", ""},
    {"Java", "java", ".java", "java", "", "", "", ""},
    {"JavaScript", "javascript", ".js .mjs .cjs .jsx", "javascript js jsx node mjs cjs",
     "node nodejs", "", "", ""},
    {"JSON", "json", ".json .jsonc .geojson .webmanifest", "json jsonc", "", "", "", ""},
    {"Lua", "lua", ".lua", "lua", "lua luajit", "", "", ""},
    {"Markdown", "markdown", ".md .markdown", "markdown md", "", "markdown_inline", "inline",
     // A heading is coloured whole, its marks included, as it is drawn
     // everywhere else in the program.
     "(atx_heading) @text.title\n(setext_heading) @text.title\n"},
    {"PHP", "php", ".php .phtml", "php", "php", "", "", ""},
    {"Python", "python", ".py .pyw .pyi", "python py python3 py3", "python python2 python3", "",
     "", ""},
    {"Ruby", "ruby", ".rb .rake .gemspec .ru", "ruby rb", "ruby", "", "", ""},
    {"Rust", "rust", ".rs", "rust rs", "", "", "", ""},
    {"Shell", "bash", ".sh .bash .zsh .ksh .bashrc .bash_profile .profile .zshrc",
     "sh bash shell zsh ksh console shellsession", "sh bash zsh ksh dash ash", "", "", ""},
    {"SQL", "sql", ".sql", "sql", "", "", "", ""},
    {"TOML", "toml", ".toml", "toml", "", "", "", ""},
    {"TSX", "tsx", ".tsx", "tsx", "", "", "", ""},
    {"TypeScript", "typescript", ".ts .mts .cts", "typescript ts mts cts", "deno ts-node", "", "",
     ""},
    {"YAML", "yaml", ".yaml .yml", "yaml yml", "", "", "", ""},
    // Not a file type: the text inside markdown blocks.
    {"Markdown inline", "markdown_inline", "", "", "", "", "", ""},
};

// Compares whole words of a space-separated list, so ".h" is not found inside ".hpp". For ".c .h"
// and ".h" it compares ".c", drops three characters, then compares ".h". An empty list holds
// nothing.
bool hasWord(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const size_t sp = list.find(' ');
    // Without a further space `sp` is npos and substr takes the whole rest, so the last word needs
    // no case of its own.
    if (list.substr(0, sp) == word) return true;
    if (sp == std::string_view::npos) break;
    list.remove_prefix(sp + 1);
  }
  return false;
}

std::string_view firstWord(std::string_view list) { return list.substr(0, list.find(' ')); }

// Holds the languages in the order of kRows, which makes the earlier row win when two could match.
// Each sits behind its own unique_ptr, so the raw pointers handed out by the lookups stay good
// while the vector grows.
struct Registry {
  std::vector<std::unique_ptr<Language>> languages;

  Registry() {
    std::unordered_map<std::string_view, const TSLanguage* (*)()> grammars;
    for (const Grammar& g : Grammars()) grammars[g.name] = g.language;
    for (const LanguageRow& row : kRows) {
      auto it = grammars.find(row.grammar);
      // Every row has its grammar in a complete build; a missing one only
      // leaves that language uncoloured.
      if (it == grammars.end() || it->second == nullptr) continue;
      languages.push_back(std::make_unique<Language>(row, it->second));
    }
    // Linking waits for a second pass because a row may name one further down: "markdown" comes
    // well before "markdown_inline", and find() would still return null for it in the first loop.
    // If the inner grammar is absent the link is null, and paintEmbedded then does nothing.
    for (auto& l : languages) {
      if (!l->row().embedded.empty()) l->setEmbedded(find(l->row().embedded));
    }
  }

  const Language* find(std::string_view grammar) const {
    for (const auto& l : languages) {
      if (l->row().grammar == grammar) return l.get();
    }
    return nullptr;
  }
};

// Built on the first lookup, whichever thread makes it; the language guarantees that a local
// static is initialised once. After that it is only read, so lookups need no lock.
const Registry& registry() {
  static const Registry r;
  return r;
}

// The program a "#!" line runs: the first word's last path part, or after
// "env" (and its options) the next word, without a version ("python3.11"
// is "python3", "lua5.4" is "lua").
std::string interpreterOf(std::string_view firstLine) {
  if (firstLine.substr(0, 2) != "#!") return {};
  std::string_view rest = firstLine.substr(2);
  std::vector<std::string_view> words;
  // Splits on blanks, counting "\r" as one so that a line from a CRLF file does not leave it stuck
  // to the last word. Every word stored has at least one character, which the call to front()
  // below relies on.
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = rest.find_first_of(" \t\r");
    words.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  auto base = [](std::string_view w) {
    const size_t slash = w.rfind('/');
    return slash == std::string_view::npos ? w : w.substr(slash + 1);
  };
  size_t k = 0;
  if (k < words.size() && base(words[k]) == "env") {
    ++k;
    // Steps over the options of env and its NAME=value settings: "#!/usr/bin/env -S A=1 python3"
    // ends up at "python3".
    while (k < words.size() && (words[k].front() == '-' || words[k].find('=') != std::string_view::npos))
      ++k;
  }
  if (k >= words.size()) return {};
  // The directory is cut off before the dot is looked for, so a dot in a folder name does no harm.
  // The lambda `base` does not hide the namespace here, since a name before "::" is looked up only
  // among namespaces and types.
  std::string name = base::LowerAscii(base(words[k]));
  // "python3.11" → "python3"; "lua5.4" → "lua5" → "lua" below.
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

// The way to reach "markdown_inline" from outside: its row has no extensions, words or
// interpreters, so the other lookups do not find it.
const Language* LanguageByGrammar(std::string_view grammar) { return registry().find(grammar); }

const Language* LanguageForExtension(std::string_view extension) {
  // Turns away "" and a lone ".", which is what a name ending in a dot gives.
  if (extension.size() < 2) return nullptr;
  for (const auto& l : registry().languages) {
    if (hasWord(l->row().extensions, extension)) return l.get();
  }
  return nullptr;
}

const Language* LanguageForFile(std::string_view filename, std::string_view firstLine) {
  const size_t dot = filename.rfind('.');
  // A dot counts only in the last path part: in "rc.d/local" a slash follows it, so the first line
  // decides. A name such as ".bashrc" is an extension as a whole. Once there is an extension its
  // answer is final, even when it is null.
  if (dot != std::string_view::npos && filename.find_first_of("/\\", dot) == std::string_view::npos) {
    return LanguageForExtension(base::LowerAscii(filename.substr(dot)));
  }
  std::string program = interpreterOf(firstLine);
  if (program.empty()) return nullptr;
  // The full name goes first because some lists hold versioned names: "python3" matches at once,
  // while "lua5" fails, loses its digit and matches as "lua" in the second pass. A name made only
  // of digits becomes empty and matches nothing.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& l : registry().languages) {
      if (hasWord(l->row().interpreters, program)) return l.get();
    }
    // A versioned name ("lua5", "ruby2") is tried once more without its digits.
    while (!program.empty() && std::isdigit(static_cast<unsigned char>(program.back()))) program.pop_back();
  }
  return nullptr;
}

const Language* LanguageForWord(std::string_view word) {
  const std::string w = base::LowerAscii(word);
  if (w.empty()) return nullptr;
  for (const auto& l : registry().languages) {
    if (hasWord(l->row().words, w)) return l.get();
  }
  // Aliases have been tried by now, so this serves extensions that are not listed as words: "pyw"
  // becomes ".pyw" and gives Python.
  return LanguageForExtension("." + w);
}

std::string_view MainExtension(const Language& language) {
  return firstWord(language.row().extensions);
}

std::string_view DisplayName(const Language& language) { return language.row().display; }

// Maps a capture name to a colour, the first test that fits deciding. The exact names must stay on
// top: "type.qualifier" would otherwise be taken by is("type") and drawn as a function. kPlain and
// no value differ: kPlain paints over the colour of an enclosing node, while collectIn skips a
// capture without a value and leaves that colour alone.
std::optional<Highlight> KindOfCapture(std::string_view name) {
  // Matches a name or its dotted children: "keyword" takes "keyword.return" but not "keywords".
  auto is = [name](std::string_view prefix) {
    return name == prefix || (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size() &&
                              name[prefix.size()] == '.');
  };
  if (name == "text.title") return Highlight::kHeading;
  if (name == "text.literal") return Highlight::kCodeSpan;
  if (name == "type.qualifier") return Highlight::kKeyword;
  if (is("keyword") || is("conditional") || is("repeat") || is("storageclass") || is("include") ||
      is("exception") || is("preproc") || name == "tag")
    return Highlight::kKeyword;
  if (is("string") || is("character") || is("escape")) return Highlight::kString;
  if (is("comment")) return Highlight::kComment;
  if (is("number") || is("float") || is("boolean") || is("constant")) return Highlight::kConstant;
  if (is("function") || is("method") || is("constructor") || is("type")) return Highlight::kFunction;
  // Names that are drawn in the text colour even inside a coloured node
  // (a variable inside a string's substitution is code, not string).
  if (is("variable") || is("property") || is("parameter") || is("field") || is("label") ||
      is("operator") || is("attribute") || is("module") || is("namespace") || is("embedded") ||
      name == "none")
    return Highlight::kPlain;
  return std::nullopt;
}

namespace {

// The view borrows the query's own string, so it must not outlive the query.
std::string_view valueOf(const TSQuery* q, uint32_t id) {
  uint32_t n = 0;
  const char* s = ts_query_string_value_for_id(q, id, &n);
  return {s, n};
}

// Tree-sitter gives a pattern's conditions as one flat list of steps, each condition closed by a
// Done step. For (#eq? @a "b") the steps are string, capture, string, Done: `end` stops at 3, `p`
// has three steps and the next condition starts at 4.
std::vector<Predicate> predicatesOf(const TSQuery* q, uint32_t pattern) {
  uint32_t count = 0;
  const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(q, pattern, &count);
  std::vector<Predicate> out;
  size_t i = 0;
  while (i < count) {
    size_t end = i;
    while (end < count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
    std::span<const TSQueryPredicateStep> p(steps + i, end - i);
    // Moved on before the checks, so that each `continue` below goes to the next condition instead
    // of looping on this one.
    i = end + 1;
    if (p.size() < 2 || p[0].type != TSQueryPredicateStepTypeString ||
        p[1].type != TSQueryPredicateStepTypeCapture)
      continue;
    std::string_view op = valueOf(q, p[0].value_id);
    Predicate pred;
    pred.capture = p[1].value_id;
    // Stripping the prefix lets "not-eq?" share the branch of "eq?"; holds() flips the result by
    // `negate` at the end.
    if (op.substr(0, 4) == "not-") {
      pred.negate = true;
      op.remove_prefix(4);
    }
    if (op == "eq?" && p.size() == 3) {
      pred.op = Predicate::Op::kEq;
      if (p[2].type == TSQueryPredicateStepTypeCapture) {
        pred.otherCapture = p[2].value_id;
      } else {
        pred.values.emplace_back(valueOf(q, p[2].value_id));
      }
    } else if (op == "match?" && p.size() == 3 && p[2].type == TSQueryPredicateStepTypeString) {
      pred.op = Predicate::Op::kMatch;
      RE2::Options opts;
      opts.set_log_errors(false);
      auto re = std::make_shared<const RE2>(std::string(valueOf(q, p[2].value_id)), opts);
      // A pattern RE2 cannot read makes the condition fail, so the node
      // falls to a later, plainer pattern instead of a wrong colour.
      pred.pattern = re->ok() ? re : nullptr;
    } else if (op == "any-of?") {
      pred.op = Predicate::Op::kAnyOf;
      for (size_t k = 2; k < p.size(); ++k) pred.values.emplace_back(valueOf(q, p[k].value_id));
    } else {
      // Conditions of other tools (#is-not? local, #set!...) do not decide
      // colour here; they are taken as met.
      continue;
    }
    out.push_back(std::move(pred));
  }
  return out;
}

// Returns null when the text does not compile for this grammar. The offset and error are required
// by the call but not passed on. The caller owns the query.
TSQuery* compile(const TSLanguage* ts, std::string_view text) {
  uint32_t offset = 0;
  TSQueryError error = TSQueryErrorNone;
  return ts_query_new(ts, text.data(), static_cast<uint32_t>(text.size()), &offset, &error);
}

}  // namespace

// Compiles at the first call and keeps the result; threads that arrive meanwhile wait in
// call_once. A failed compile is not tried again: query_ stays null and Tree::Colours returns
// lines without spans.
const CompiledQuery* Language::query() const {
  std::call_once(once_, [this] {
    // The row's own patterns come first and so get the lowest indices. As collectIn lets the later
    // pattern win on the same node, the grammar's highlights override them where both match.
    std::string text(row_.extraPatterns);
    for (const Grammar& g : Grammars()) {
      if (g.name == row_.grammar) text += g.highlights;
    }
    TSQuery* q = compile(ts(), text);
    if (q == nullptr) return;
    auto out = std::make_unique<CompiledQuery>();
    out->query = q;
    const uint32_t captures = ts_query_capture_count(q);
    // `kinds` is indexed by capture id and, below, `predicates` by pattern index, and collectIn
    // reads both without a bounds check. Each id therefore needs its entry, even one with no value
    // or an empty list.
    for (uint32_t c = 0; c < captures; ++c) {
      uint32_t n = 0;
      const char* s = ts_query_capture_name_for_id(q, c, &n);
      out->kinds.push_back(KindOfCapture({s, n}));
    }
    const uint32_t patterns = ts_query_pattern_count(q);
    for (uint32_t p = 0; p < patterns; ++p) out->predicates.push_back(predicatesOf(q, p));
    if (!row_.embeddedNode.empty()) {
      // May be null without spoiling the rest: paintEmbedded checks for it and leaves the outer
      // language's colours.
      out->embedded = compile(ts(), "(" + std::string(row_.embeddedNode) + ") @embedded");
    }
    query_ = std::move(out);
  });
  return query_.get();
}

}  // namespace syntax
