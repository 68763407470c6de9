// The session's snapshot, its writer thread and the restore at start (the
// design is in sessionstore.h).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "filesync/filesync.h"
#include "paths/filepath.h"
#include "platform/threads.h"
#include "session/session.h"
#include "vok/sessionstore.h"
#include "vok/tabs.h"

namespace vok {

using session::Json;

// One tab as the writer needs it; the text is still a shared line list.
struct sessionTab {
  std::optional<std::string> filename;
  bool dirty = false;
  int64_t row = 0, col = 0, scrollRow = 0, scrollVisual = 0, scrollCol = 0;
  bool scrollDetached = false;
  std::vector<int64_t> folded;
  std::optional<bool> markdownView, tableView, hexView;
  std::optional<editor::LineList> content;  // with the line endings it has
  bool writeDiskText = false;
  std::optional<editor::SharedText> diskText;
};

struct sessionJob {
  std::string workspace;
  config::Env env;
  std::vector<sessionTab> tabs;
  int64_t active = 0;
  // Numbers the snapshots handed to the writer, from 1.
  uint64_t serial = 0;
};

namespace {

// The unsaved texts stay line lists: the session writer streams them into
// the file, so no joined copy of a large buffer is ever made.
session::TextPieces piecesOf(const editor::LineList& lines) {
  return [lines](const std::function<void(std::string_view)>& sink) { lines.WriteText(sink); };
}

// The stored name of a text's line ending; "\n" is the one left unsaid.
std::optional<std::string> endingName(editor::LineEnding e) {
  switch (e) {
    case editor::LineEnding::kCRLF: return "CRLF";
    case editor::LineEnding::kCR: return "CR";
    default: return std::nullopt;
  }
}

editor::LineEnding endingNamed(const Json& o) {
  auto it = o.find("lineEnding");
  if (it != o.end() && it->is_string()) {
    if (*it == "CRLF") return editor::LineEnding::kCRLF;
    if (*it == "CR") return editor::LineEnding::kCR;
  }
  return editor::LineEnding::kLF;
}

session::TextPieces piecesOf(const editor::SharedText& text) {
  return [text](const std::function<void(std::string_view)>& sink) { sink(text.view()); };
}

Json encode(const sessionJob& job, std::vector<session::TextPieces>& texts) {
  Json tabs = Json::array();
  for (const sessionTab& t : job.tabs) {
    Json o;
    o["filename"] = t.filename ? Json(*t.filename) : Json(nullptr);
    o["dirty"] = t.dirty;
    o["row"] = t.row;
    o["col"] = t.col;
    o["scrollRow"] = t.scrollRow;
    o["scrollVisual"] = t.scrollVisual;
    o["scrollCol"] = t.scrollCol;
    o["scrollDetached"] = t.scrollDetached;
    o["foldedRows"] = t.folded;
    if (t.markdownView) o["markdownView"] = *t.markdownView;
    if (t.tableView) o["tableView"] = *t.tableView;
    if (t.hexView) o["hexView"] = *t.hexView;
    if (t.content) {
      o["content"] = session::TextRef(texts.size());
      texts.push_back(piecesOf(*t.content));
      // The text holds its line breaks, but not what a new one is: a line
      // ending of its own may have come first, or the lines be one.
      if (auto name = endingName(t.content->Ending())) o["lineEnding"] = *name;
    }
    if (t.writeDiskText) {
      if (t.diskText) {
        o["diskText"] = session::TextRef(texts.size());
        texts.push_back(piecesOf(*t.diskText));
      } else {
        o["diskText"] = nullptr;
      }
    }
    tabs.push_back(std::move(o));
  }
  return Json{{"active", job.active}, {"tabs", std::move(tabs)}};
}

base::Status writeJob(const sessionJob& job, const session::SaveOptions& options) {
  std::vector<session::TextPieces> texts;
  Json snapshot = encode(job, texts);
  return session::SaveWorkspaceSession(job.workspace, snapshot, texts, job.env, options);
}

// A JSON number as an integer, truncated; anything else (or out of range) is 0.
int64_t asInt(const Json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.0e18) return 0;
    return static_cast<int64_t>(d);
  }
  return 0;
}

int64_t field(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? 0 : asInt(*it);
}

std::optional<bool> flag(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

// Writes the newest submitted session on its own thread.
//
// Whoever writes (the thread, an exit save, a crash save) first claims the
// writer; the claim is an atomic flag rather than the mutex, so the crash
// path can test it without waiting: a fault may have struck while the
// mutex was held, or on the writer thread itself.
//
// The newest snapshot submitted stays published, without a lock, for a
// crash on another thread than the main one: that crash path stops the main
// thread where it stands, when the tabs may be half changed, so it writes
// this last complete snapshot rather than taking a new one.
class sessionWriter {
 public:
  explicit sessionWriter(std::function<void()> beforeWrite)
      : beforeWrite_(std::move(beforeWrite)),
        thread_(platform::StartThread("session writer", [this] { run(); })) {}
  ~sessionWriter() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // Main thread only.
  void Submit(sessionJob job) {
    job.serial = ++submitted_;
    auto shared = std::make_shared<const sessionJob>(std::move(job));
    // Published before the previous one is let go: whenever the main thread
    // stops, the published snapshot is alive (held here or by `shared`).
    latest_.store(shared.get());
    {
      std::lock_guard<std::mutex> lock(mu_);
      pending_ = shared;
    }
    latestHeld_ = std::move(shared);
    cv_.notify_all();
  }

  // Writes `job` on the calling thread once the write under way is done,
  // with what the background writes learnt about the file. A job still
  // waiting is dropped: `job` is newer.
  base::Status WriteNow(const sessionJob& job) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      pending_.reset();
      cv_.wait(lock, [this] { return claim(); });
    }
    sessionOutcome done = writeClaimed(job, std::chrono::milliseconds(-1));
    base::Status status = done.status;
    release(std::move(done));
    return status;
  }

  // The crash path's save: only when no write is under way and the caller
  // is not the writer thread, and without waiting long for another copy of
  // the program. The file then is at most one write old. False when skipped.
  bool TryWriteNow(const std::function<sessionJob()>& snapshot) {
    if (std::this_thread::get_id() == thread_.get_id() || !claim()) return false;
    return writeClaimed(snapshot(), std::chrono::milliseconds(1000)).status.ok();
  }

  // The crash path of another thread, with the main thread stopped: writes
  // the last snapshot submitted unless it is on disk already, after the
  // write under way (waiting at most `wait`). Never on the writer thread,
  // whose own write may be what faulted. True when the file holds it.
  bool TryWriteLatest(std::chrono::milliseconds wait) {
    const sessionJob* job = latest_.load();
    if (job == nullptr || job->serial <= written_.load()) return job != nullptr;
    if (std::this_thread::get_id() == thread_.get_id()) return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!claim()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      const struct timespec ms = {0, 1000000};
      ::nanosleep(&ms, nullptr);
    }
    if (job->serial <= written_.load()) return true;
    return writeClaimed(*job, std::chrono::milliseconds(1000)).status.ok();
  }

  // What the last background write has to say, once: an error, or where an
  // unusable session file was set aside.
  std::optional<std::string> TakeError() {
    std::lock_guard<std::mutex> lock(mu_);
    std::optional<std::string> e = std::move(error_);
    error_.reset();
    return e;
  }
  std::string TakeSetAside() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(notice_, std::string());
  }

 private:
  struct sessionOutcome {
    base::Status status = base::Ok();
    std::string setAside;
  };

  bool claim() {
    bool expected = false;
    return claimed_.compare_exchange_strong(expected, true);
  }

  // Only the claimant runs it, without holding mu_.
  sessionOutcome writeClaimed(const sessionJob& job, std::chrono::milliseconds lockWait) {
    sessionOutcome done;
    session::SaveOptions options;
    options.cache = &cache_;
    options.lockWait = lockWait;
    options.setAside = &done.setAside;
    done.status = writeJob(job, options);
    return done;
  }

  // Ends a claim; a background write leaves its error for TakeError.
  void release(sessionOutcome done, bool keepError = false) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (keepError && !done.status.ok()) error_ = done.status.error().message();
      if (!done.setAside.empty()) notice_ = std::move(done.setAside);
      claimed_.store(false);
    }
    cv_.notify_all();
  }

  void run() {
    platform::LowerCurrentThreadPriority();
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || (pending_ && !claimed_.load()); });
      if (!pending_ || !claim()) {
        if (stop_) return;  // stopping with nothing left to write
        continue;
      }
      std::shared_ptr<const sessionJob> job = std::move(pending_);
      pending_.reset();
      lock.unlock();
      if (beforeWrite_) beforeWrite_();
      sessionOutcome done = writeClaimed(*job, std::chrono::milliseconds(-1));
      if (done.status.ok()) written_.store(std::max(written_.load(), job->serial));
      job.reset();
      release(std::move(done), true);
      lock.lock();
    }
  }

  std::function<void()> beforeWrite_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::shared_ptr<const sessionJob> pending_;
  // The newest snapshot submitted (kept alive by latestHeld_, which only the
  // main thread touches) and the serial of the newest one written.
  std::atomic<const sessionJob*> latest_{nullptr};
  std::shared_ptr<const sessionJob> latestHeld_;
  uint64_t submitted_ = 0;
  std::atomic<uint64_t> written_{0};
  std::optional<std::string> error_;
  std::string notice_;
  bool stop_ = false;
  std::atomic<bool> claimed_{false};
  // Used only by the claimant.
  session::SaveCache cache_;
  std::thread thread_;
};

sessionJob sessionKeeper::sessionSnapshot() const {
  const app::State& s = state_;
  sessionJob job;
  job.workspace = workspace_;
  job.env = env_;
  for (const BufferRef& b : s.Tabs) {
    sessionTab t;
    if (!b->Filename.empty()) t.filename = b->Filename;
    t.dirty = b->Dirty;
    t.row = b->Row;
    t.col = b->Col;
    t.scrollRow = b->ScrollRow;
    t.scrollVisual = b->ScrollVisual;
    t.scrollCol = b->ScrollCol;
    t.scrollDetached = b->ScrollDetached;
    t.folded.assign(b->FoldedRows.begin(), b->FoldedRows.end());
    t.markdownView = b->MarkdownView;
    t.tableView = b->TableView;
    t.hexView = b->HexView;
    if (b->Dirty || b->Filename.empty()) t.content = b->Lines;
    if (!b->Filename.empty() && (b->Dirty || b->ExternalChange || b->ExternalMissing)) {
      t.writeDiskText = true;
      t.diskText = b->DiskText;
    }
    job.tabs.push_back(std::move(t));
  }
  int64_t last = static_cast<int64_t>(s.Tabs.size()) - 1;
  job.active = s.Tabs.empty() ? 0 : std::clamp<int64_t>(s.Active, 0, last);
  return job;
}

void sessionKeeper::saveSession(bool wait) {
  stopTimer(&timer);
  if (!wait) {
    if (!writer) writer = std::make_shared<sessionWriter>(sessionWriteHook);
    writer->Submit(sessionSnapshot());
    return;
  }
  std::string setAside;
  base::Status st = base::Ok();
  if (writer) {
    st = writer->WriteNow(sessionSnapshot());
  } else {
    session::SaveOptions options;
    options.setAside = &setAside;
    st = writeJob(sessionSnapshot(), options);
  }
  if (!st.ok()) {
    state_.Message = "Session save failed: " + st.error().message();
  } else if (!setAside.empty()) {
    reportSetAside(setAside);
  }
}

bool sessionKeeper::crashSaveLatest() {
  return writer && writer->TryWriteLatest(std::chrono::milliseconds(500));
}

bool sessionKeeper::crashSaveSession() {
  if (writer) return writer->TryWriteNow([this] { return sessionSnapshot(); });
  session::SaveOptions options;
  options.lockWait = std::chrono::milliseconds(1000);
  return writeJob(sessionSnapshot(), options).ok();
}

void sessionKeeper::collectSessionError() {
  if (!writer) return;
  if (std::string setAside = writer->TakeSetAside(); !setAside.empty()) reportSetAside(setAside);
  if (std::optional<std::string> e = writer->TakeError()) {
    state_.Message = "Session save failed: " + *e;
  }
}

// The name alone: it sits beside the settings, and a full path would not
// fit the status bar.
void sessionKeeper::reportSetAside(const std::string& path) {
  state_.Message =
      "Session file unreadable — kept as " + paths::Base(path);
}

// A save starts at most 120 ms after the first change it carries: later
// input does not push the deadline back, so the file keeps up with typing
// that never pauses.
void sessionKeeper::scheduleSave() {
  if (!timer.Armed()) timer.Reset(std::chrono::milliseconds(120));
}

bool sessionKeeper::restoreSession() {
  std::string setAside;
  std::optional<Json> snap = session::LoadWorkspaceSession(workspace_, env_, &setAside);
  if (!setAside.empty()) reportSetAside(setAside);
  if (!snap || !snap->is_object()) return false;
  auto tabsIt = snap->find("tabs");
  if (tabsIt == snap->end() || !tabsIt->is_array() || tabsIt->empty()) return false;
  app::State& s = state_;
  size_t restored = 0;
  for (const Json& o : *tabsIt) {
    if (!o.is_object()) continue;
    auto fn = o.find("filename");
    if (fn == o.end() || !(fn->is_string() || fn->is_null())) continue;
    std::string filename;
    if (std::optional<std::string> name = session::ExactText(o, "filename")) filename = absPath(*name);

    editor::SharedText text;
    // A clean tab is read from disk here, and what was read is its baseline too.
    std::optional<std::string> readSignature;
    std::optional<std::string> content = session::ExactText(o, "content");
    const bool ownText = content.has_value();
    if (ownText) {
      text = editor::SharedText(std::move(*content));
    } else if (!filename.empty()) {
      filesync::Snapshot disk = filesync::ReadDiskSnapshot(filename, fs_, "");
      if (disk.err || !disk.text) continue;  // a clean tab whose file is gone stays closed
      text = editor::SharedText(std::move(*disk.text));
      readSignature = disk.signature;
    }

    // Unsaved text is the buffer's own and comes back byte for byte with the
    // line ending it had; a file read from disk is opened as any file is.
    BufferRef b = ownText ? editor::RestoreBuffer(filename, text, endingNamed(o)) : editor::NewBuffer(filename, text);
    actions_.AutoHexBinary(*b, text.view());
    if (auto v = flag(o, "markdownView")) b->MarkdownView = v;
    if (auto v = flag(o, "tableView")) b->TableView = v;
    if (auto v = flag(o, "hexView")) b->HexView = v;
    if (auto v = flag(o, "dirty")) b->Dirty = *v;
    // A named tab's text is stored only while unsaved: taken as clean, it
    // would be left out of the next save and lost.
    if (ownText && !filename.empty()) b->Dirty = true;

    int64_t last = std::max<int64_t>(0, b->LineCount() - 1);
    b->Row = std::clamp<int64_t>(field(o, "row"), 0, last);
    b->Col = b->PreferredCol = std::clamp<int64_t>(field(o, "col"), 0, b->LineLength(b->Row));
    b->ScrollRow = std::clamp<int64_t>(field(o, "scrollRow"), 0, last);
    b->ScrollVisual = std::max<int64_t>(0, field(o, "scrollVisual"));
    b->ScrollCol = std::clamp<int64_t>(field(o, "scrollCol"), 0, b->Col);
    if (auto v = flag(o, "scrollDetached")) b->ScrollDetached = *v;

    auto folds = o.find("foldedRows");
    if (folds != o.end() && folds->is_array()) {
      for (const Json& f : *folds) {
        if (f.is_number_integer()) {
          int64_t r = f.get<int64_t>();
          if (r >= 0 && r < b->LineCount()) b->FoldedRows.insert(r);
        } else if (f.is_number_float()) {
          double d = f.get<double>();
          if (d == std::floor(d) && d >= 0 && d < static_cast<double>(b->LineCount())) {
            b->FoldedRows.insert(static_cast<int64_t>(d));
          }
        }
      }
      b->PruneFolds(config_.TabSize);
      b->RevealRow(b->Row, config_.TabSize);
    }

    if (readSignature && !b->Dirty) {
      b->DiskSignature = *readSignature;
      b->DiskText = text;
    } else if (!filename.empty()) {
      restoreDiskState(*b, o);
    }
    s.Tabs.push_back(b);
    ++restored;
  }
  if (restored == 0) return false;
  s.Active = std::clamp<int64_t>(field(*snap, "active"), 0, static_cast<int64_t>(restored) - 1);
  return true;
}

void sessionKeeper::restoreDiskState(editor::Buffer& b, const Json& o) {
  filesync::Snapshot disk = filesync::ReadDiskSnapshot(b.Filename, fs_, "");
  b.DiskSignature = disk.signature;
  // One shared copy of the disk text serves every use below.
  std::optional<editor::SharedText> diskText;
  if (disk.text) diskText = editor::SharedText(std::move(*disk.text));
  std::optional<std::string> stored = session::ExactText(o, "diskText");
  const bool hasStored = stored.has_value();
  if (hasStored) {
    b.DiskText = editor::SharedText(std::move(*stored));
  } else {
    b.DiskText = diskText;
  }
  if (b.Dirty && disk.exists && diskText && b.Lines.EqualsText(diskText->view())) {
    // The disk caught up with the edits meanwhile. Said here, because the
    // disk check reads a file in conflict again only when it changes.
    b.Dirty = false;
    b.DiskText = diskText;
  } else if (b.Dirty && disk.exists && diskText) {
    std::string_view base = hasStored ? std::string_view(b.DiskText->view()) : std::string_view();
    bool differs = hasStored ? diskText->view() != base : !b.Lines.EqualsText(diskText->view());
    b.ExternalChange = differs;
  } else if (b.Dirty && !disk.exists) {
    b.ExternalMissing = b.DiskText.has_value();
  } else if (!b.Dirty && disk.exists && diskText && !b.Lines.EqualsText(diskText->view())) {
    b.ReplaceFromDisk(*diskText, config_.TabSize);
    b.DiskSignature = disk.signature;
  }
}

}  // namespace vok
