#include "vok/syntaxcolours.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "syntax/languages.h"

namespace vok {

namespace {

// How long the loop may spend re-parsing after an edit before the parse
// goes to a worker (and how quick one must be to be tried here again).
constexpr int64_t kLoopParseMicros = 2000;
// A worker gives up on a text that takes longer than this: a pathological
// file stays uncoloured instead of keeping a processor busy.
constexpr int64_t kWorkerParseMicros = 20'000'000;
constexpr size_t kKeptTrees = 4;

int64_t microsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
      .count();
}

}  // namespace

syntaxColourer::~syntaxColourer() { cancelAll(); }

void syntaxColourer::reset(document& d, const std::shared_ptr<editor::Buffer>& buffer,
                           const syntax::Language* language) {
  if (d.job != 0) cancel(d.job);
  d = document{};
  d.buffer = buffer;
  d.language = language;
  d.generation = nextGeneration_++;
}

std::shared_ptr<const syntax::LineColours> syntaxColourer::coloursFor(
    const std::shared_ptr<editor::Buffer>& buffer, const std::vector<int64_t>& lines) {
  if (!buffer) return nullptr;
  const editor::Buffer* key = buffer.get();
  if (!config_.SyntaxColouring) {
    // Off means off: no tree is kept or made, and none takes memory.
    for (auto& [k, d] : docs_) reset(d, d.buffer.lock(), nullptr);
    docs_.clear();
    return nullptr;
  }
  // Tabs closed since the last frame let go of their trees.
  std::erase_if(docs_, [this](auto& entry) {
    if (!entry.second.buffer.expired()) return false;
    if (entry.second.job != 0) cancel(entry.second.job);
    return true;
  });

  const std::string_view firstLine = buffer->Lines.empty() ? std::string_view() : buffer->Lines.front();
  const syntax::Language* language = syntax::LanguageForFile(buffer->Filename, firstLine);
  document& d = docs_[key];
  if (d.buffer.lock() != buffer || d.language != language) reset(d, buffer, language);
  d.lastUse = ++uses_;
  if (language == nullptr || d.failed || buffer->ByteLength() > syntax::kMaxFileBytes) {
    d.tree.reset();
    return nullptr;
  }

  const editor::LineList& text = buffer->Lines;
  if (d.tree && !d.tree->Lines().SameAs(text)) d.tree = d.tree->Edited(text);
  if (d.job == 0 && (!d.tree || !d.tree->Parsed())) {
    bool parsed = false;
    if (d.tree && !d.slow) {
      const auto t0 = std::chrono::steady_clock::now();
      if (auto t = syntax::Parse(*language, text, d.tree, {.timeoutMicros = kLoopParseMicros})) {
        d.tree = std::move(t);
        parsed = true;
      }
      d.slow = !parsed || microsSince(t0) > kLoopParseMicros;
    }
    if (!parsed) startParse(key, d, *buffer);
  }
  forgetOldTrees();
  if (!d.tree) return nullptr;

  if (d.tree == lastTree_ && lines == lastLines_) return lastColours_;
  auto colours = std::make_shared<syntax::LineColours>();
  size_t i = 0;
  while (i < lines.size()) {
    size_t j = i + 1;
    while (j < lines.size() && lines[j] == lines[j - 1] + 1) ++j;
    std::vector<syntax::LineSpans> spans = d.tree->Colours(lines[i], lines[j - 1] + 1);
    for (size_t k = 0; k < spans.size(); ++k) {
      if (!spans[k].empty()) colours->Add(lines[i] + static_cast<int64_t>(k), std::move(spans[k]));
    }
    i = j;
  }
  lastTree_ = d.tree;
  lastLines_ = lines;
  lastColours_ = std::move(colours);
  return lastColours_;
}

void syntaxColourer::startParse(const editor::Buffer* key, document& d, const editor::Buffer& buffer) {
  if (!results_) {
    auto queue = resultQueue<finished>::Create();
    // Without a pipe no worker can report back: the tab stays uncoloured.
    if (!queue.ok()) {
      d.failed = true;
      return;
    }
    results_ = std::move(queue.value());
  }
  const uint64_t id = nextJob_++;
  worker& w = jobs_[id];
  w.cancel = std::make_shared<std::atomic<size_t>>(0);
  try {
    // The worker gets its own references: the lines and the base tree are
    // immutable, and the loop only ever makes new trees from them.
    w.thread = std::thread([results = results_, id, key, generation = d.generation,
                            version = buffer.Version(), language = d.language, lines = buffer.Lines,
                            base = d.tree, cancelFlag = w.cancel] {
      const auto t0 = std::chrono::steady_clock::now();
      std::shared_ptr<const syntax::Tree> tree = syntax::Parse(
          *language, lines, base, {.timeoutMicros = kWorkerParseMicros, .cancel = cancelFlag.get()});
      const bool slow = microsSince(t0) > kLoopParseMicros;
      results->Put(finished{id, key, generation, version, std::move(tree), slow});
    });
  } catch (const std::system_error&) {
    jobs_.erase(id);
    d.failed = true;
    return;
  }
  d.job = id;
}

bool syntaxColourer::takeResults() {
  if (!results_) return false;
  bool changed = false;
  while (std::optional<finished> f = results_->Take()) {
    // The worker put its result as its last act, so this join is immediate.
    join(f->job);
    auto it = docs_.find(f->key);
    // The tab closed or its language changed since the parse began.
    if (it == docs_.end() || it->second.generation != f->generation || it->second.job != f->job) continue;
    document& d = it->second;
    d.job = 0;
    if (!f->tree) {
      d.failed = true;
      d.tree.reset();
      changed = true;
      continue;
    }
    // The tree describes the lines it was parsed from; the next frame moves
    // it onto the text as it is now, and parses again if that differs.
    d.tree = std::move(f->tree);
    d.slow = f->slow;
    changed = true;
  }
  return changed;
}

void syntaxColourer::forgetOldTrees() {
  std::vector<std::pair<uint64_t, document*>> kept;
  for (auto& [k, d] : docs_) {
    if (d.tree || d.job != 0) kept.emplace_back(d.lastUse, &d);
  }
  if (kept.size() <= kKeptTrees) return;
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t k = kKeptTrees; k < kept.size(); ++k) {
    document& d = *kept[k].second;
    reset(d, d.buffer.lock(), d.language);
  }
}

void syntaxColourer::cancel(uint64_t job) {
  if (auto it = jobs_.find(job); it != jobs_.end()) it->second.cancel->store(1);
}

void syntaxColourer::join(uint64_t job) {
  auto it = jobs_.find(job);
  if (it == jobs_.end()) return;
  if (it->second.thread.joinable()) it->second.thread.join();
  jobs_.erase(it);
}

void syntaxColourer::cancelAll() {
  for (auto& [id, w] : jobs_) w.cancel->store(1);
  for (auto& [id, w] : jobs_) {
    if (w.thread.joinable()) w.thread.join();
  }
  jobs_.clear();
  for (auto& [k, d] : docs_) d.job = 0;
  if (results_) {
    while (results_->Take()) {
    }
  }
}

}  // namespace vok
