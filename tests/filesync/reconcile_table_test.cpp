// Every row of the reconciliation, each from a buffer state built directly,
// so a row is reached without going through the rows before it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "filesync/filesync.h"

namespace filesync {
namespace {

// The buffer fields a row sets and compares, as plain values. Rows fill them by position, so a
// change in the field order breaks the tables below. Trailing fields left out keep their defaults,
// as in clean, where both external flags are false.
struct BufferState {
  std::string text;
  bool dirty = false;
  std::optional<std::string> diskText;
  std::string diskSignature;
  bool externalChange = false;
  bool externalMissing = false;
};

// One case: the buffer before, the snapshot fed in, the two expected return values and the buffer
// after. name is added to each failure message, which is how a failing row is found.
struct Row {
  const char* name;
  BufferState before;
  Snapshot snap;
  bool changed;
  Outcome outcome;
  BufferState after;
};

Snapshot onDisk(const std::string& sig, const std::string& text) {
  return Snapshot{true, text, sig, false, std::nullopt};
}
// An absent file is not an error: err stays empty and the signature is the fixed word missing.
Snapshot gone() { return Snapshot{false, std::nullopt, "missing", false, std::nullopt}; }

std::shared_ptr<editor::Buffer> build(const BufferState& s) {
  auto b = editor::NewBuffer("f", editor::SharedText(s.text));
  b->Dirty = s.dirty;
  // Cleared first, so that a row without diskText starts with no disk text whatever NewBuffer put
  // there.
  b->DiskText.reset();
  if (s.diskText) b->DiskText = editor::SharedText(*s.diskText);
  b->DiskSignature = s.diskSignature;
  b->ExternalChange = s.externalChange;
  b->ExternalMissing = s.externalMissing;
  return b;
}

BufferState stateOf(const editor::Buffer& b) {
  BufferState s;
  s.text = b.Text();
  s.dirty = b.Dirty;
  // Copies the bytes out of the view, so the state does not depend on the buffer's lifetime.
  if (b.DiskText) s.diskText = std::string(b.DiskText->view());
  s.diskSignature = b.DiskSignature;
  s.externalChange = b.ExternalChange;
  s.externalMissing = b.ExternalMissing;
  return s;
}

// The checks are non-fatal, so a failing row reports each field that differs and the later rows
// still run.
void expectState(const BufferState& got, const BufferState& want, const char* row) {
  EXPECT_EQ(got.text, want.text) << row;
  EXPECT_EQ(got.dirty, want.dirty) << row;
  EXPECT_EQ(got.diskText, want.diskText) << row;
  EXPECT_EQ(got.diskSignature, want.diskSignature) << row;
  EXPECT_EQ(got.externalChange, want.externalChange) << row;
  EXPECT_EQ(got.externalMissing, want.externalMissing) << row;
}

TEST(ReconcileTableTest, EveryRowInOrder) {
  const base::Error denied = base::Error::New("stat f: Permission denied");
  const BufferState clean{"mine", false, "mine", "s1"};
  const BufferState edited{"mine+", true, "mine", "s1"};
  // An edit already in conflict: the signature has moved on to s2 while diskText is still mine,
  // the text the edit started from. Keeping that base is what lets a later return to mine count as
  // reverted.
  const BufferState conflicted{"mine+", true, "mine", "s2", true, false};
  // The text equals diskText, yet the buffer is dirty, because the file that held it is gone.
  const BufferState deleted{"mine", true, "mine", "missing", false, true};

  // The error row keeps every field, signature included. In the other rows the buffer ends with
  // the snapshot's signature, even when nothing is reported: an edited buffer whose file was
  // merely touched goes from s1 to s2 and keeps its text and flags. The buffer text is replaced
  // just in the reloaded row, where it had no edits.
  const Row rows[] = {
      {"1 error", edited, Snapshot{false, std::nullopt, "error:x", false, denied}, false, Outcome::kError, edited},
      {"2 unchanged", edited, Snapshot{true, std::nullopt, "s1", true, std::nullopt}, false, Outcome::kNone, edited},
      {"3 baseline", {"mine", false, std::nullopt, "", true, true}, onDisk("s1", "disk"), false,
       Outcome::kBaseline, {"mine", false, "disk", "s1", false, false}},
      {"3 baseline of an absent file", {"", false, "stale", ""}, gone(), false, Outcome::kBaseline,
       {"", false, std::nullopt, "missing"}},
      // The same signature without a pending change: the text is not even compared.
      {"4 same signature", clean, onDisk("s1", "other"), false, Outcome::kNone, clean},
      {"5 deleted", clean, gone(), true, Outcome::kDeleted, {"mine", true, "mine", "missing", false, true}},
      {"5 deleted again", deleted, gone(), false, Outcome::kNone, deleted},
      {"5 never existed", {"new", true, std::nullopt, "missing2"}, gone(), false, Outcome::kNone,
       {"new", true, std::nullopt, "missing", false, false}},
      {"6 matched while edited", edited, onDisk("s2", "mine+"), true, Outcome::kMatched,
       {"mine+", false, "mine+", "s2", false, false}},
      {"6 matched after a deletion", deleted, onDisk("s3", "mine"), true, Outcome::kMatched,
       {"mine", false, "mine", "s3", false, false}},
      {"6 touched clean file", clean, onDisk("s2", "mine"), false, Outcome::kNone, {"mine", false, "mine", "s2"}},
      {"7 reverted", conflicted, onDisk("s3", "mine"), true, Outcome::kReverted,
       {"mine+", true, "mine", "s3", false, false}},
      {"7 touched while edited", edited, onDisk("s2", "mine"), false, Outcome::kNone, {"mine+", true, "mine", "s2"}},
      {"8 reloaded", clean, onDisk("s2", "theirs"), true, Outcome::kReloaded,
       {"theirs", false, "theirs", "s2", false, false}},
      {"9 conflict", edited, onDisk("s2", "theirs"), true, Outcome::kConflict,
       {"mine+", true, "mine", "s2", true, false}},
      {"9 conflict again", conflicted, onDisk("s3", "theirs 2"), false, Outcome::kNone,
       {"mine+", true, "mine", "s3", true, false}},
      {"9 back with other text after a deletion", deleted, onDisk("s3", "theirs"), true, Outcome::kConflict,
       {"mine", true, "mine", "s3", true, false}},
  };
  for (const Row& row : rows) {
    // Each row gets a new buffer, because ReconcileDiskSnapshot changes the one it is given.
    auto b = build(row.before);
    Reconciled r = ReconcileDiskSnapshot(*b, row.snap, 2);
    EXPECT_EQ(r.changed, row.changed) << row.name;
    EXPECT_EQ(r.outcome, row.outcome) << row.name;
    // Just the presence of an error is compared, not its message.
    EXPECT_EQ(r.err.has_value(), row.snap.err.has_value()) << row.name;
    expectState(stateOf(*b), row.after, row.name);
  }
}

}  // namespace
}  // namespace filesync
