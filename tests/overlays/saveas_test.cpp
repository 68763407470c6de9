/*
 * Exercises the Save as prompt against a real temporary folder. ShowSaveAs fills the prompt, the
 * typed path filters a folder list, Tab puts the selected folder into the path, and Enter either
 * saves or explains in Message why it did not. An existing target needs a second Enter, which is
 * remembered in state.Confirm. Results reach the tests through the harness state, the buffer's
 * Filename and disk baseline, and the count of saves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "overlays/fixture.h"
#include "tempdir.h"

namespace overlays_test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own workspace and a harness whose buffer holds "new text" and has no file
// name yet.
class SaveAs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-saveas");
    // Stops here because an empty ws_ would turn at("src") into a path at the root of the file
    // system.
    ASSERT_FALSE(tmpl.empty());
    ws_ = tmpl;
    fs::create_directories(at("docs/old"));
    fs::create_directories(at("src"));
    write("docs/old/a.txt", "a");
    write("src/main.c", "int main;");
    write("taken.txt", "old text");
    h_ = std::make_unique<Harness>("new text", ws_);
    // taken.txt is on disk but missing from this index, so the question before replacing it has to
    // come from a look at the disk.
    h_->state.Files = {{at("docs/old/a.txt"), testing_support::Native("docs/old/a.txt")},
                       {at("src/main.c"), testing_support::Native("src/main.c")}};
  }
  void TearDown() override { fs::remove_all(ws_); }

  // The stream is a temporary that closes at the end of the statement, so the text is on disk on
  // return. The parent folder must exist.
  void write(const std::string& rel, const std::string& text) {
    std::ofstream(at(rel)) << text;
  }
  // A path in the workspace as the program writes it (its own separator).
  std::string at(const std::string& rel) const { return ws_ + testing_support::Native("/" + rel); }
  // Replaces the whole text, where Type would append. No key is handled this way, so the result
  // list has to be refreshed by hand.
  void prompt(const std::string& text) {
    h_->state.Prompt = text;
    h_->ovl->UpdateResults();
  }
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (const auto& r : h_->state.Results) out.push_back(testing_support::Slashes(r.Rel));
    return out;
  }

  std::string ws_;
  std::unique_ptr<Harness> h_;
};

TEST_F(SaveAs, OpensOnTheWorkspaceOrTheFileName) {
  h_->ovl->ShowSaveAs();
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
  EXPECT_EQ(h_->state.PromptTitle, "Save as · click a folder or Tab to complete");
  // at("") is the workspace plus a separator, so a file name can be typed straight on.
  EXPECT_EQ(h_->state.Prompt, at(""));
  EXPECT_EQ(folders(), (std::vector<std::string>{"docs", "docs/old", "src"}));

  h_->buffer->Filename = at("src/main.c");
  h_->ovl->ShowSaveAs();
  EXPECT_EQ(h_->state.Prompt, at("src/main.c"));
}

TEST_F(SaveAs, FoldersAreFilteredByWhatIsTypedAndTabCompletes) {
  h_->ovl->ShowSaveAs();
  prompt(at("old"));
  ASSERT_EQ(folders(), (std::vector<std::string>{"docs/old"}));
  // "old" stands directly under the workspace with no separator before it, so it counts as a
  // folder filter and is dropped, giving docs/old/ rather than docs/old/old.
  h_->Press("tab");
  EXPECT_EQ(h_->state.Prompt, at("docs/old/"));
  h_->state.Prompt = at("src/ma");
  // Set by hand without UpdateResults, so the chosen folder does not depend on what "src/ma" would
  // match.
  h_->state.Results = {{"", "docs", 0}};
  h_->state.ResultIndex = 0;
  h_->Press("tab");  // the typed file name moves along to the chosen folder
  EXPECT_EQ(h_->state.Prompt, at("docs/ma"));
  prompt(at("docs/old/"));
  h_->Type("notes.md");
  h_->Press("enter");
  EXPECT_EQ(h_->buffer->Filename, at("docs/old/notes.md"));
  EXPECT_EQ(h_->state.Mode, app::mode::kNormal);
  EXPECT_EQ(h_->saves, 1);
  EXPECT_FALSE(h_->buffer->DiskText.has_value()) << "a new file has no disk text yet";
  EXPECT_EQ(h_->buffer->DiskSignature, "missing");
}

TEST_F(SaveAs, ExistingFileAsksOnceThenSaves) {
  h_->ovl->ShowSaveAs();
  prompt(at("taken.txt"));
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "taken.txt exists — press Enter again to replace it");
  // The key holds the full path, which ties the pending confirmation to this one target.
  EXPECT_EQ(h_->state.Confirm, "save-as:" + at("taken.txt"));
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
  EXPECT_EQ(h_->saves, 0);
  EXPECT_EQ(h_->buffer->Filename, "");

  h_->Press("enter");
  EXPECT_EQ(h_->saves, 1);
  EXPECT_EQ(h_->state.Mode, app::mode::kNormal);
  EXPECT_EQ(h_->state.Confirm, "");
  EXPECT_EQ(h_->buffer->Filename, at("taken.txt"));
  ASSERT_TRUE(h_->buffer->DiskText.has_value());
  // The baseline is what the replaced file held, not the buffer's "new text".
  EXPECT_EQ(std::string(h_->buffer->DiskText->view()), "old text");
}

TEST_F(SaveAs, AnotherTargetAsksAgain) {
  write("other.txt", "");
  h_->ovl->ShowSaveAs();
  prompt(at("taken.txt"));
  h_->Press("enter");
  // The pending confirmation names taken.txt, so Enter on other.txt asks afresh instead of
  // counting as the second press.
  prompt(at("other.txt"));
  h_->Press("enter");
  EXPECT_EQ(h_->saves, 0);
  EXPECT_EQ(h_->state.Confirm, "save-as:" + at("other.txt"));
}

TEST_F(SaveAs, OwnFileNeverAsks) {
  h_->buffer->Filename = at("taken.txt");
  // "kept" is a marker: it would be overwritten if the prompt recorded a new baseline for the
  // buffer's own file.
  h_->buffer->DiskSignature = "kept";
  h_->ovl->ShowSaveAs();
  h_->Press("enter");
  EXPECT_EQ(h_->saves, 1);
  EXPECT_EQ(h_->buffer->DiskSignature, "kept") << "the own file's baseline is left to the save";
}

TEST_F(SaveAs, FolderTargetsAreRefused) {
  h_->ovl->ShowSaveAs();
  prompt(at("docs/"));
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "Add a file name after the folder");
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);

  // The outer spaces are trimmed and the folder is recognised without a trailing separator. The
  // prompt then gains that separator, ready for a name.
  prompt("  " + at("docs") + "  ");
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "That is a folder — add a file name");
  EXPECT_EQ(h_->state.Prompt, at("docs/"));
  EXPECT_EQ(h_->saves, 0);

  prompt("   ");
  // Cleared so that the check below cannot pass or fail on the message of the previous step.
  h_->state.Message.clear();
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "");
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
}

TEST_F(SaveAs, RelativeEntriesResolveAgainstTheWorkspace) {
  h_->ovl->ShowSaveAs();
  prompt("src/new.c");
  h_->Press("enter");
  EXPECT_EQ(h_->buffer->Filename, at("src/new.c"));
  EXPECT_EQ(h_->saves, 1);
}

TEST_F(SaveAs, UpDownStayInTheList) {
  h_->ovl->ShowSaveAs();
  h_->Press("down");
  h_->Press("down");
  h_->Press("down");
  // Three folders give indices 0 to 2, so the third down has nowhere to go. Index 2 is src, which
  // Tab then completes.
  EXPECT_EQ(h_->state.ResultIndex, 2);
  h_->Press("tab");
  EXPECT_EQ(h_->state.Prompt, at("src/"));
}

}  // namespace
}  // namespace overlays_test
