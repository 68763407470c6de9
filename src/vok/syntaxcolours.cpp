#include "vok/syntaxcolours.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/threads.h"
#include "syntax/languages.h"

namespace vok {

namespace {

// The worker gives up on a text that takes longer than this: a pathological
// file stays uncoloured instead of keeping a processor busy.
constexpr int64_t kWorkerParseMicros = 20'000'000;
constexpr size_t kKeptTrees = 4;

}  // namespace

syntaxColourer::~syntaxColourer() { cancelAll(); }

size_t syntaxColourer::running() const {
  return static_cast<size_t>(std::count_if(docs_.begin(), docs_.end(), [](const auto& e) { return e.second.parsing; }));
}

void syntaxColourer::reset(document& d, const std::shared_ptr<editor::Buffer>& buffer,
                           const syntax::Language* language) {
  if (d.cancel) d.cancel->store(1);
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
    for (auto& [k, d] : docs_) reset(d, nullptr, nullptr);
    docs_.clear();
    return nullptr;
  }
  // Tabs closed since the last frame let go of their trees.
  std::erase_if(docs_, [](auto& entry) {
    if (!entry.second.buffer.expired()) return false;
    if (entry.second.cancel) entry.second.cancel->store(1);
    return true;
  });

  const editor::LineList& text = buffer->Lines;
  const std::string_view firstLine = text.empty() ? std::string_view() : text.front();
  const syntax::Language* language = syntax::LanguageForFile(buffer->Filename, firstLine);
  document& d = docs_[key];
  if (d.buffer.lock() != buffer || d.language != language) reset(d, buffer, language);
  d.lastUse = ++uses_;
  if (language == nullptr || d.failed || buffer->ByteLength() > syntax::kMaxFileBytes) {
    // A text grown over the limit lets go of its tree (and its parse, whose
    // missing answer must not count as a failure).
    if (d.tree || d.parsing) {
      const bool failed = d.failed;
      reset(d, buffer, language);
      d.failed = failed;
    }
    return nullptr;
  }

  const syntax::LineRange view =
      lines.empty() ? syntax::LineRange{} : syntax::LineRange{lines.front(), lines.back() + 1};
  if (d.tree && !d.tree->Lines().SameAs(text)) moveOnto(d, text);
  if (!d.parsing) {
    const bool stale = !d.tree || !d.tree->Parsed();
    const bool elsewhere = d.tree && !d.tree->Serves(view) && d.askedFor != view;
    if (stale || elsewhere) request(key, d, text, view);
  }
  forgetOldTrees();
  if (!d.tree) return nullptr;
  return colours(d, lines);
}

void syntaxColourer::moveOnto(document& d, const editor::LineList& text) {
  const std::optional<syntax::LineChange> change = syntax::ChangedLines(d.tree->Lines(), text);
  if (!change) {
    d.tree = d.tree->Edited(text);
    return;
  }
  d.tree = d.tree->Edited(text, *change);
  if (!d.lastColours) return;
  // Until the tree is parsed again, a line the edit did not touch keeps its
  // nodes (only their positions moved), so it keeps its colours.
  const auto first = static_cast<int64_t>(change->first);
  const auto oldEnd = static_cast<int64_t>(change->oldEnd);
  const int64_t delta = static_cast<int64_t>(change->newEnd) - oldEnd;
  auto moved = std::make_shared<syntax::LineColours>();
  for (const auto& [line, spans] : d.lastColours->Entries()) {
    if (line < first) {
      moved->Add(line, spans);
    } else if (line >= oldEnd) {
      moved->Add(line + delta, spans);
    }
  }
  d.lastColours = std::move(moved);
  d.lastLines.clear();
}

std::shared_ptr<const syntax::LineColours> syntaxColourer::colours(document& d,
                                                                  const std::vector<int64_t>& lines) {
  if (d.lastColours && lines == d.lastLines) return d.lastColours;
  auto out = std::make_shared<syntax::LineColours>();
  const syntax::LineColours* known = d.lastColours.get();
  size_t i = 0;
  while (i < lines.size()) {
    if (const syntax::LineSpans* spans = known != nullptr ? known->Find(lines[i]) : nullptr) {
      out->Add(lines[i], *spans);
      ++i;
      continue;
    }
    // A run of consecutive lines not known yet is queried at once.
    size_t j = i + 1;
    while (j < lines.size() && lines[j] == lines[j - 1] + 1 &&
           (known == nullptr || known->Find(lines[j]) == nullptr)) {
      ++j;
    }
    std::vector<syntax::LineSpans> found = d.tree->Colours(lines[i], lines[j - 1] + 1);
    for (size_t k = 0; k < found.size(); ++k) out->Add(lines[i] + static_cast<int64_t>(k), std::move(found[k]));
    i = j;
  }
  d.lastLines = lines;
  d.lastColours = std::move(out);
  return d.lastColours;
}

void syntaxColourer::request(const editor::Buffer* key, document& d, const editor::LineList& text,
                             syntax::LineRange view) {
  if (!results_) {
    auto queue = resultQueue<finished>::Create();
    // Without a pipe no worker can report back: the tab stays uncoloured.
    if (!queue.ok()) {
      d.failed = true;
      return;
    }
    results_ = std::move(queue.value());
  }
  if (!worker_.joinable()) {
    try {
      worker_ = platform::StartThread("syntax", [this] { work(); });
    } catch (const std::system_error&) {
      d.failed = true;
      return;
    }
  }
  d.cancel = std::make_shared<std::atomic<size_t>>(0);
  job j{key,
        d.generation,
        d.language,
        text,
        {.base = d.tree, .view = view, .timeoutMicros = kWorkerParseMicros, .cancel = d.cancel.get()},
        d.cancel};
  {
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(std::move(j));
  }
  unstarted_ = true;
  d.parsing = true;
  d.askedFor = view;
}

void syntaxColourer::work() {
  // Typing comes first: on a machine with few processors a parse at the
  // main thread's priority takes the processor from the frame after a key.
  platform::LowerCurrentThreadPriority();
  for (;;) {
    job j;
    {
      std::unique_lock<std::mutex> lock(mu_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      j = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lines and the base tree are immutable, and the loop only ever makes
    // new trees from them, so the worker reads them without a lock.
    std::shared_ptr<const syntax::Tree> tree = syntax::Parse(*j.language, j.lines, j.options);
    results_->Put(finished{j.key, j.generation, std::move(tree)});
  }
}

void syntaxColourer::startParses() {
  if (!unstarted_) return;
  unstarted_ = false;
  wake_.notify_one();
}

bool syntaxColourer::takeResults() {
  if (!results_) return false;
  bool changed = false;
  while (std::optional<finished> f = results_->Take()) {
    auto it = docs_.find(f->key);
    // The tab closed or its language changed since the parse began.
    if (it == docs_.end() || it->second.generation != f->generation || !it->second.parsing) continue;
    if (it->second.buffer.expired()) {
      docs_.erase(it);
      continue;
    }
    document& d = it->second;
    d.parsing = false;
    d.cancel.reset();
    d.lastColours = f->tree ? carriedOver(d, *f->tree) : nullptr;
    d.lastLines.clear();
    // No tree: the time limit ran out, and a text that slow is not tried again.
    if (!f->tree) d.failed = true;
    // The tree describes the lines it was parsed from; the next frame moves
    // it onto the text as it is now, and asks again if that differs.
    d.tree = std::move(f->tree);
    changed = true;
  }
  return changed;
}

std::shared_ptr<syntax::LineColours> syntaxColourer::carriedOver(const document& d, const syntax::Tree& parsed) {
  const std::optional<std::vector<syntax::LineRange>>& changed = parsed.ChangedFromBase();
  if (!d.lastColours || !d.tree || !changed) return nullptr;
  // The colours drawn last belong to the current tree, which is the parse's
  // base or that base moved by edits made while it ran; they go back to the
  // lines the parse read, and the next frame moves them on with the tree.
  const std::optional<syntax::LineChange> since = syntax::ChangedLines(parsed.Lines(), d.tree->Lines());
  const syntax::LineRange unparsed = d.tree->Unparsed();
  const auto within = [](int64_t line, syntax::LineRange r) { return line >= r.First && line < r.End; };
  auto kept = std::make_shared<syntax::LineColours>();
  for (const auto& [line, spans] : d.lastColours->Entries()) {
    if (within(line, unparsed)) continue;
    int64_t at = line;
    if (since) {
      const auto newEnd = static_cast<int64_t>(since->newEnd);
      if (line >= newEnd) {
        at = line - newEnd + static_cast<int64_t>(since->oldEnd);
      } else if (line >= static_cast<int64_t>(since->first)) {
        continue;
      }
    }
    if (std::any_of(changed->begin(), changed->end(), [&](syntax::LineRange r) { return within(at, r); })) continue;
    kept->Add(at, spans);
  }
  return kept;
}

void syntaxColourer::forgetOldTrees() {
  std::vector<std::pair<uint64_t, document*>> kept;
  for (auto& [k, d] : docs_) {
    if (d.tree || d.parsing) kept.emplace_back(d.lastUse, &d);
  }
  if (kept.size() <= kKeptTrees) return;
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t k = kKeptTrees; k < kept.size(); ++k) {
    document& d = *kept[k].second;
    reset(d, d.buffer.lock(), d.language);
  }
}

void syntaxColourer::cancelAll() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    for (job& j : jobs_) j.cancel->store(1);
    jobs_.clear();
  }
  for (auto& [k, d] : docs_) {
    if (d.cancel) d.cancel->store(1);
    d.cancel.reset();
    d.parsing = false;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    // A later parse starts a new worker.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = false;
  }
  if (results_) {
    while (results_->Take()) {
    }
  }
}

}  // namespace vok
