// Tabs and the life of a file: open, save, reload, disk checks, auto-save,
// close, reopen, and moving tabs.
#include <algorithm>

#include "base/utf8.h"
#include "filesync/filesync.h"
#include "paths/filepath.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "render/frame.h"
#include "vok/tabs.h"

namespace vok {

namespace {

// Gives an empty string for a bare name: "notes.txt" has no separator and so no directory part,
// while "a/notes.txt" is passed on to paths::Dir.
std::string parentDir(const std::string& path) {
  if (std::none_of(path.begin(), path.end(), paths::IsSeparator)) return std::string();
  return paths::Dir(path);
}

}  // namespace

// A relative path is joined to the working directory; when that is unknown, the cleaned path stays
// relative. openFile compares tabs by this result, so spellings that clean to the same string find
// the same tab.
std::string absPath(const std::string& path) {
  if (paths::IsAbs(path)) return paths::Clean(path);
  const std::string cwd = platform::WorkingDirectory();
  return cwd.empty() ? paths::Clean(path) : paths::Join({cwd, path});
}

// Sets the disk baseline of a buffer from a snapshot just read.
// The text a snapshot read, as one shared block: the buffer's lines and its
// disk baseline are then views into the same bytes, so a file is held once.
static std::optional<editor::SharedText> takeText(filesync::Snapshot& snap) {
  // nullopt means the snapshot carried no text. Callers pass it on to the baseline as it is and
  // use an empty text only for the buffer's lines, so no text and an empty text stay distinct
  // there.
  if (!snap.text) return std::nullopt;
  editor::SharedText text(std::move(*snap.text));
  // Moving out of the string leaves the optional engaged, so it is reset to stop the snapshot from
  // claiming a text it has given away.
  snap.text.reset();
  return text;
}

// The signature and the text must come from the same state of the disk, because later checks pass
// DiskSignature to decide whether the file needs reading again. Both external flags are cleared,
// so a call also ends a pending conflict or deletion.
static void setBaseline(editor::Buffer& b, const std::string& signature,
                        const std::optional<editor::SharedText>& text) {
  b.DiskSignature = signature;
  b.DiskText = text;
  b.ExternalChange = false;
  b.ExternalMissing = false;
}

// Null when there are no tabs or Active is out of range. Closing the last tab leaves Active at 0
// over an empty list, so callers have to test the result.
BufferRef fileTabs::activeBuffer() const {
  const app::State& s = state_;
  if (s.Tabs.empty() || s.Active < 0 || s.Active >= static_cast<int64_t>(s.Tabs.size())) {
    return nullptr;
  }
  return s.Tabs[static_cast<size_t>(s.Active)];
}

bool fileTabs::openFile(const std::string& rawPath) {
  app::State& s = state_;
  std::string path = absPath(rawPath);
  for (size_t i = 0; i < s.Tabs.size(); ++i) {
    // A file that is already open is only brought to the front: it is not read again, and its
    // unsaved edits stay.
    if (s.Tabs[i]->Filename == path) {
      s.Active = static_cast<int64_t>(i);
      actions_.RevealActiveFile();
      return true;
    }
  }
  filesync::Snapshot snap = filesync::ReadDiskSnapshot(path, fs_, "");
  if (snap.err) {
    s.Message = snap.err->message();
    return false;
  }
  std::optional<editor::SharedText> text = takeText(snap);
  // A snapshot without text still opens a tab, with no lines from disk and a baseline that holds
  // no text.
  BufferRef b = editor::NewBuffer(path, text.value_or(editor::SharedText()));
  setBaseline(*b, snap.signature, text);
  autoHexBinary(*b, text ? text->view() : std::string_view());
  s.Tabs.push_back(b);
  s.Active = static_cast<int64_t>(s.Tabs.size()) - 1;
  tabListChanged();
  actions_.RevealActiveFile();
  return true;
}

// A pending confirmation was asked about the tabs as they stood; a tab that
// comes or goes makes it a question nobody was asked.
void fileTabs::tabListChanged() { state_.Confirm.clear(); }

// The checks that need only settings and the name come before the scan of the text. HexView counts
// as decided once it has a value, even false, so a choice already made is not overridden here.
void fileTabs::autoHexBinary(editor::Buffer& buffer, std::string_view text) {
  if (!config_.OpenBinaryHex) return;
  if (actions_.DocumentViewOn(buffer)) return;
  if (config_.ExperimentalImagePreview && render::isImagePreviewName(buffer.Name())) return;
  if (buffer.HexView.has_value()) return;
  if (!editor::IsBinaryText(text)) return;
  buffer.HexView = true;
  state_.Message = "Binary file — hex view (Ctrl+H forces text)";
}

void fileTabs::newBuffer() {
  app::State& s = state_;
  s.Tabs.push_back(editor::NewBuffer("", editor::SharedText("")));
  s.Active = static_cast<int64_t>(s.Tabs.size()) - 1;
  tabListChanged();
}

// True only when the file was written. No tab, no filename, a question still to be confirmed and a
// failed write all give false.
bool fileTabs::saveBuffer() {
  app::State& s = state_;
  BufferRef b = activeBuffer();
  if (!b) {
    s.Message = "No file open";
    return false;
  }
  if (b->Filename.empty()) {
    actions_.ShowSaveAs();
    return false;
  }
  // The disk is checked right before writing, so a change made by another program since the last
  // check shows in the two flags below. Reporting is off because this method sets its own message.
  syncBufferFromDisk(*b, false);
  if (b->ExternalChange || b->ExternalMissing) {
    // The token is built from the disk signature as well as the name. If the file changes again
    // between the two presses, the tokens differ and the question is asked anew.
    std::string token = app::confirm::Overwrite(b->Filename, b->DiskSignature);
    if (s.Confirm != token) {
      s.Confirm = token;
      s.Message = b->ExternalMissing
                      ? "File was deleted on disk — press Ctrl+S again to recreate it"
                      : "File changed on disk — press Ctrl+S again to overwrite it";
      return false;
    }
  }
  if (base::Status st = writeBufferFile(*b); !st.ok()) {
    s.Message = "Save failed: " + st.error().message();
    return false;
  }
  s.Confirm.clear();
  s.Message = "Saved " + actions_.DisplayPath(b->Filename);
  actions_.DropFileIndex();
  return true;
}

// Fails only when the directories or the file cannot be written. Once the bytes are on disk the
// result is Ok, even if the file cannot be read back for the baseline.
base::Status fileTabs::writeBufferFile(editor::Buffer& b) {
  if (base::Status st = platform::MakeDirectories(parentDir(b.Filename), 0755); !st.ok()) return st;
  std::string text = b.Text();
  if (base::Status st = platform::WriteFileInPlace(b.Filename, text, 0644); !st.ok()) return st;
  // Cleared only after the write succeeded; the early returns above leave the buffer dirty, so its
  // edits still count as unsaved.
  b.Dirty = false;
  // The text just written is the baseline. A plain file of its size holds
  // it, so only the signature is read: reading a large file back doubled
  // the time and the memory of a save. Anything else is read as it is.
  base::Result<filesync::StatResult> written = fs_.Stat(b.Filename);
  if (written.ok() && written->IsRegular && written->Size == static_cast<int64_t>(text.size())) {
    // The text is moved away here, so the size comparison has to come before and the branch has to
    // return: the code below still reads the text.
    setBaseline(b, filesync::Signature(*written), editor::SharedText(std::move(text)));
    return base::Ok();
  }
  filesync::Snapshot snap = filesync::ReadDiskSnapshot(b.Filename, fs_, "");
  if (!snap.err) {
    // The text just written is the baseline; share it rather than keep a second copy.
    if (snap.text && *snap.text == text) snap.text = std::move(text);
    setBaseline(b, snap.signature, takeText(snap));
  }
  return base::Ok();
}

// For an untitled tab only the file index is dropped. For a file, the disk is checked first, and
// what still differs after that is discarded only on a second press.
void fileTabs::reloadActiveBuffer() {
  app::State& s = state_;
  BufferRef b = activeBuffer();
  if (!b) return;
  actions_.DropFileIndex();
  std::string message = "Workspace refreshed";
  if (!b->Filename.empty()) {
    syncBufferFromDisk(*b, false);
    // The check above passes DiskSignature and keeps its snapshot to itself; a reload needs the
    // whole text in hand, so the file is read here without that shortcut.
    filesync::Snapshot snap = filesync::ReadDiskSnapshot(b->Filename, fs_, "");
    if (snap.err) {
      message = "Reload failed: " + snap.err->message();
    } else if (!snap.exists) {
      message = "File no longer exists on disk — buffer kept";
    } else {
      // The token carries the signature just read, so a confirmation holds only for that state of
      // the file; if it changes before the second press, the question is asked again.
      std::string token = app::confirm::Reload(b->Filename, snap.signature);
      bool local = b->Dirty || b->ExternalChange;
      if (local && s.Confirm != token) {
        s.Confirm = token;
        message = "Discard local edits? Press Ctrl+U again to reload from disk";
      } else if (local) {
        // The buffer and its baseline are both filled from the snapshot the token was checked
        // against, so what was confirmed is what gets loaded.
        std::optional<editor::SharedText> text = takeText(snap);
        b->ReplaceFromDisk(text.value_or(editor::SharedText()), config_.TabSize);
        setBaseline(*b, snap.signature, text);
        s.Confirm.clear();
        message = "Reloaded " + b->Name() + " from disk";
      } else {
        message = "File is up to date";
      }
    }
  }
  s.Message = message;
}

// Returns whether reconciling changed something, whatever `report` says. A buffer without a
// filename has nothing on disk to compare with.
bool fileTabs::syncBufferFromDisk(editor::Buffer& buffer, bool report) {
  if (buffer.Filename.empty()) return false;
  // While a conflict or a deletion is pending, DiskSignature is the one that
  // caused it: the file is read again only when it moves on from there (to
  // the base text, to the buffer's text, or to yet another text), never
  // whole on every check.
  filesync::Snapshot snap = filesync::ReadDiskSnapshot(buffer.Filename, fs_, buffer.DiskSignature);
  filesync::Reconciled r = filesync::ReconcileDiskSnapshot(buffer, snap, config_.TabSize);
  BufferRef active = activeBuffer();
  // Messages are only for the active tab. A conflict in a background tab shows in its flags alone,
  // and callers that pass false write their own message.
  if (report && active.get() == &buffer) {
    using filesync::Outcome;
    const Outcome o = r.outcome;
    if (o == Outcome::kError) {
      state_.Message = "File check failed: " + (r.err ? r.err->message() : std::string());
    } else if (o == Outcome::kMatched) {
      state_.Message = "File is up to date";
    } else if (o == Outcome::kDeleted) {
      state_.Message = "File deleted on disk — buffer kept; Ctrl+S twice to recreate";
    } else if (o == Outcome::kConflict) {
      state_.Message = "Changed on disk — local edits kept; Ctrl+U reloads or Ctrl+S overwrites";
    } else if (o == Outcome::kReloaded) {
      state_.Message = "Reloaded " + buffer.Name() + " from disk";
    } else if (o == Outcome::kReverted) {
      state_.Message = "Disk change reverted — local edits kept";
    }
  }
  return r.changed;
}

bool fileTabs::checkOpenFiles() {
  bool changed = false;
  BufferRef active = activeBuffer();
  // A copy: a reload never adds or removes tabs, but keep the loop independent of that.
  std::vector<BufferRef> tabs = state_.Tabs;
  for (const BufferRef& b : tabs) {
    // The call stands in the condition by itself: joined to `changed` with a short-circuiting or,
    // it would leave the tabs after the first changed one unchecked.
    if (syncBufferFromDisk(*b, b == active)) changed = true;
  }
  return changed;
}

// True when at least one tab was written. Untitled buffers are passed over, since there is no path
// to write them to.
bool fileTabs::autoSaveNow() {
  if (!config_.AutoSave) return false;
  bool saved = false;
  BufferRef active = activeBuffer();
  std::vector<BufferRef> tabs = state_.Tabs;
  for (const BufferRef& b : tabs) {
    if (b->Filename.empty()) continue;
    // The flag is worked out afresh before it is trusted, so a tab whose text needs no saving is
    // not written.
    b->RecomputeDirty();
    if (!b->Dirty) continue;
    syncBufferFromDisk(*b, b == active);
    // A conflict or a deleted file is never overwritten behind the user's back.
    if (b->ExternalChange || b->ExternalMissing) continue;
    if (base::Status st = writeBufferFile(*b); !st.ok()) {
      state_.Message = "Auto-save failed: " + st.error().message();
      // One failing tab does not keep the others from being saved. It stays dirty, so a later call
      // tries it again.
      continue;
    }
    saved = true;
  }
  return saved;
}

void fileTabs::closeTab(int64_t index) {
  app::State& s = state_;
  if (index < 0 || index >= static_cast<int64_t>(s.Tabs.size())) return;
  // The tab becomes active before the question is asked, so the user sees the text that is about
  // to be discarded.
  s.Active = index;
  BufferRef b = s.Tabs[static_cast<size_t>(index)];
  // The token is made from this buffer; the second call gets past the check only while that same
  // question is still pending.
  if (b->Dirty && s.Confirm != app::confirm::Close(*b)) {
    s.Confirm = app::confirm::Close(*b);
    s.Message = "Unsaved changes — close again to discard";
    return;
  }
  rememberClosedTab(*b);
  s.Tabs.erase(s.Tabs.begin() + index);
  // The right neighbour takes over the index, or the new last tab if there is none. Closing index
  // 2 of 3 gives min(2, 1) = 1; closing the only tab gives min(0, -1) = -1, raised to 0.
  s.Active = std::max<int64_t>(0, std::min<int64_t>(index, static_cast<int64_t>(s.Tabs.size()) - 1));
  tabListChanged();
  actions_.ForgetTabPreview(b);
}

// Closes without asking, so tabs with unsaved edits are left open. The closed ones are not put on
// the reopen list.
void fileTabs::closeCleanTabsOf(const std::string& path) {
  app::State& s = state_;
  bool removed = false;
  // Running from the end keeps the indexes still to visit valid after an erase, and an empty list
  // ends the loop at once.
  for (size_t i = s.Tabs.size(); i-- > 0;) {
    BufferRef b = s.Tabs[i];
    if (b->Filename != path) continue;
    b->RecomputeDirty();
    if (b->Dirty) continue;
    s.Tabs.erase(s.Tabs.begin() + static_cast<std::ptrdiff_t>(i));
    // A tab left of the active one moves it one place to the left.
    if (static_cast<int64_t>(i) < s.Active) --s.Active;
    actions_.ForgetTabPreview(b);
    removed = true;
  }
  if (!removed) return;
  // When the active tab itself was closed, Active may now lie past the end: with 3 tabs and Active
  // 2, erasing index 2 leaves 2 tabs, and the clamp gives 1.
  s.Active = std::clamp<int64_t>(s.Active, 0, std::max<int64_t>(0, static_cast<int64_t>(s.Tabs.size()) - 1));
  tabListChanged();
}

void fileTabs::rememberClosedTab(const editor::Buffer& buffer) {
  // The text is kept only where the disk cannot give it back: for unsaved edits and untitled
  // buffers. A clean file is read again on reopening.
  std::string text = buffer.Dirty || buffer.Filename.empty() ? buffer.Text() : std::string();
  if (buffer.Filename.empty() && text.empty()) return;
  closedTabs.push_back({buffer.Filename, std::move(text), buffer.Ending(), buffer.Dirty, buffer.Row, buffer.Col,
                        buffer.ScrollRow});
  // New entries go to the back, so the oldest are dropped from the front. The size test also keeps
  // the subtraction from reaching before the start of the list.
  if (closedTabs.size() > kClosedTabsKept) {
    closedTabs.erase(closedTabs.begin(), closedTabs.end() - kClosedTabsKept);
  }
}

void fileTabs::reopenClosedTab() {
  if (closedTabs.empty()) {
    state_.Message = "No recently closed tab";
    return;
  }
  closedTab t = std::move(closedTabs.back());
  closedTabs.pop_back();
  BufferRef b = restoreClosedTab(t.filename, t.text, t.ending, t.dirty);
  if (!b) return;
  // The file may have become shorter since it was closed. A remembered row 40 in a text of 10
  // lines becomes 9; the row is set before the column because the column is limited by that row's
  // length.
  int64_t last = std::max<int64_t>(0, b->LineCount() - 1);
  b->Row = std::clamp<int64_t>(t.row, 0, last);
  b->Col = b->PreferredCol = std::clamp<int64_t>(t.col, 0, b->LineLength(b->Row));
  b->ScrollRow = std::clamp<int64_t>(t.scroll, 0, last);
  actions_.RevealActiveFile();
}

BufferRef fileTabs::restoreClosedTab(const std::string& filename, const std::string& text,
                                     editor::LineEnding ending, bool dirty) {
  app::State& s = state_;
  // A clean file goes through openFile and shows what the disk holds now; the `text` argument is
  // not used. Null means it could not be opened.
  if (!filename.empty() && !dirty) {
    if (!openFile(filename)) return nullptr;
    return activeBuffer();
  }
  if (!filename.empty()) {
    for (size_t i = 0; i < s.Tabs.size(); ++i) {
      if (s.Tabs[i]->Filename == filename) {
        s.Active = static_cast<int64_t>(i);
        s.Message = "That file is already open";
        return s.Tabs[i];
      }
    }
  }
  BufferRef b = editor::RestoreBuffer(filename, editor::SharedText(text), ending);
  // The baseline is the disk as it is now, while the buffer keeps the text from when it was
  // closed. If the read fails, the tab still opens with that text.
  if (!filename.empty()) {
    filesync::Snapshot snap = filesync::ReadDiskSnapshot(filename, fs_, "");
    if (!snap.err) {
      setBaseline(*b, snap.signature, takeText(snap));
      b->ReplaceText(editor::SharedText(text));
    }
  }
  b->Dirty = true;
  b->RecomputeDirty();
  s.Tabs.push_back(b);
  s.Active = static_cast<int64_t>(s.Tabs.size()) - 1;
  tabListChanged();
  return b;
}

// Each valid press also begins a possible drag, with nothing moved yet; dragTabTo and endTabDrag
// carry it on. A pending question is dropped even when the tab was already active.
void fileTabs::pressTab(int64_t index) {
  app::State& s = state_;
  if (index < 0 || index >= static_cast<int64_t>(s.Tabs.size())) return;
  s.Active = index;
  s.Confirm.clear();
  drag = tabDrag{true, index, false};
  actions_.RevealActiveFile();
}

void fileTabs::dragTabTo(int64_t index) {
  if (index == drag.index) return;
  // A refused target, such as one past the last tab, leaves drag.index alone, so the drag goes on
  // from the last place reached.
  if (!moveTab(drag.index, index)) return;
  drag.index = index;
  drag.moved = true;
  state_.Active = index;
}

bool fileTabs::endTabDrag() {
  // Read before the reset wipes it. It stays true even if the tab was dragged back to where it
  // began.
  const bool moved = drag.moved;
  drag = tabDrag{};
  return moved;
}

// `to` is the place the tab has afterwards. With A B C D, moving 0 to 2 erases A, leaving B C D,
// and inserting at 2 gives B C A D. Active is not adjusted here; dragTabTo does that itself.
bool fileTabs::moveTab(int64_t from, int64_t to) {
  auto& tabs = state_.Tabs;
  const auto n = static_cast<int64_t>(tabs.size());
  if (from == to || from < 0 || from >= n || to < 0 || to >= n) return false;
  BufferRef moving = tabs[static_cast<size_t>(from)];
  tabs.erase(tabs.begin() + from);
  tabs.insert(tabs.begin() + to, std::move(moving));
  tabListChanged();
  return true;
}

}  // namespace vok
