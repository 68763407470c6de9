#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "overlays/fixture.h"
#include "tempdir.h"

namespace overlays_test {
namespace {

namespace fs = std::filesystem;

class SaveAs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = testing_support::MakeTempDir("vok-saveas");
    ASSERT_FALSE(tmpl.empty());
    ws_ = tmpl;
    fs::create_directories(ws_ + "/docs/old");
    fs::create_directories(ws_ + "/src");
    write("docs/old/a.txt", "a");
    write("src/main.c", "int main;");
    write("taken.txt", "old text");
    h_ = std::make_unique<Harness>("new text", ws_);
    h_->state.Files = {{ws_ + "/docs/old/a.txt", "docs/old/a.txt"},
                       {ws_ + "/src/main.c", "src/main.c"}};
  }
  void TearDown() override { fs::remove_all(ws_); }

  void write(const std::string& rel, const std::string& text) {
    std::ofstream(ws_ + "/" + rel) << text;
  }
  void prompt(const std::string& text) {
    h_->state.Prompt = text;
    h_->ovl->UpdateResults();
  }
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (const auto& r : h_->state.Results) out.push_back(r.Rel);
    return out;
  }

  std::string ws_;
  std::unique_ptr<Harness> h_;
};

TEST_F(SaveAs, OpensOnTheWorkspaceOrTheFileName) {
  h_->ovl->ShowSaveAs();
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
  EXPECT_EQ(h_->state.PromptTitle, "Save as · click a folder or Tab to complete");
  EXPECT_EQ(h_->state.Prompt, ws_ + "/");
  EXPECT_EQ(folders(), (std::vector<std::string>{"docs", "docs/old", "src"}));

  h_->buffer->Filename = ws_ + "/src/main.c";
  h_->ovl->ShowSaveAs();
  EXPECT_EQ(h_->state.Prompt, ws_ + "/src/main.c");
}

TEST_F(SaveAs, FoldersAreFilteredByWhatIsTypedAndTabCompletes) {
  h_->ovl->ShowSaveAs();
  prompt(ws_ + "/old");
  ASSERT_EQ(folders(), (std::vector<std::string>{"docs/old"}));
  h_->Press("tab");
  EXPECT_EQ(h_->state.Prompt, ws_ + "/docs/old/");
  h_->state.Prompt = ws_ + "/src/ma";
  h_->state.Results = {{"", "docs", 0}};
  h_->state.ResultIndex = 0;
  h_->Press("tab");  // the typed file name moves along to the chosen folder
  EXPECT_EQ(h_->state.Prompt, ws_ + "/docs/ma");
  prompt(ws_ + "/docs/old/");
  h_->Type("notes.md");
  h_->Press("enter");
  EXPECT_EQ(h_->buffer->Filename, ws_ + "/docs/old/notes.md");
  EXPECT_EQ(h_->state.Mode, app::mode::kNormal);
  EXPECT_EQ(h_->saves, 1);
  EXPECT_FALSE(h_->buffer->DiskText.has_value()) << "a new file has no disk text yet";
  EXPECT_EQ(h_->buffer->DiskSignature, "missing");
}

TEST_F(SaveAs, ExistingFileAsksOnceThenSaves) {
  h_->ovl->ShowSaveAs();
  prompt(ws_ + "/taken.txt");
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "taken.txt exists — press Enter again to replace it");
  EXPECT_EQ(h_->state.Confirm, "save-as:" + ws_ + "/taken.txt");
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
  EXPECT_EQ(h_->saves, 0);
  EXPECT_EQ(h_->buffer->Filename, "");

  h_->Press("enter");
  EXPECT_EQ(h_->saves, 1);
  EXPECT_EQ(h_->state.Mode, app::mode::kNormal);
  EXPECT_EQ(h_->state.Confirm, "");
  EXPECT_EQ(h_->buffer->Filename, ws_ + "/taken.txt");
  ASSERT_TRUE(h_->buffer->DiskText.has_value());
  EXPECT_EQ(std::string(h_->buffer->DiskText->view()), "old text");
}

TEST_F(SaveAs, AnotherTargetAsksAgain) {
  write("other.txt", "");
  h_->ovl->ShowSaveAs();
  prompt(ws_ + "/taken.txt");
  h_->Press("enter");
  prompt(ws_ + "/other.txt");
  h_->Press("enter");
  EXPECT_EQ(h_->saves, 0);
  EXPECT_EQ(h_->state.Confirm, "save-as:" + ws_ + "/other.txt");
}

TEST_F(SaveAs, OwnFileNeverAsks) {
  h_->buffer->Filename = ws_ + "/taken.txt";
  h_->buffer->DiskSignature = "kept";
  h_->ovl->ShowSaveAs();
  h_->Press("enter");
  EXPECT_EQ(h_->saves, 1);
  EXPECT_EQ(h_->buffer->DiskSignature, "kept") << "the own file's baseline is left to the save";
}

TEST_F(SaveAs, FolderTargetsAreRefused) {
  h_->ovl->ShowSaveAs();
  prompt(ws_ + "/docs/");
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "Add a file name after the folder");
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);

  prompt("  " + ws_ + "/docs  ");
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "That is a folder — add a file name");
  EXPECT_EQ(h_->state.Prompt, ws_ + "/docs/");
  EXPECT_EQ(h_->saves, 0);

  prompt("   ");
  h_->state.Message.clear();
  h_->Press("enter");
  EXPECT_EQ(h_->state.Message, "");
  EXPECT_EQ(h_->state.Mode, app::mode::kSaveAs);
}

TEST_F(SaveAs, RelativeEntriesResolveAgainstTheWorkspace) {
  h_->ovl->ShowSaveAs();
  prompt("src/new.c");
  h_->Press("enter");
  EXPECT_EQ(h_->buffer->Filename, ws_ + "/src/new.c");
  EXPECT_EQ(h_->saves, 1);
}

TEST_F(SaveAs, UpDownStayInTheList) {
  h_->ovl->ShowSaveAs();
  h_->Press("down");
  h_->Press("down");
  h_->Press("down");
  EXPECT_EQ(h_->state.ResultIndex, 2);
  h_->Press("tab");
  EXPECT_EQ(h_->state.Prompt, ws_ + "/src/");
}

}  // namespace
}  // namespace overlays_test
