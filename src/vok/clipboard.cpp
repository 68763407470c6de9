// Copy, cut and paste through the terminal, and dropped files.

#include "base/base64.h"
#include "base/utf8.h"
#include "filedrop/filedrop.h"
#include "platform/console.h"
#include "vok/app.h"

namespace vok {

namespace {

std::string characters(size_t n) {
  return std::to_string(n) + " character" + (n == 1 ? "" : "s");
}

// Line breaks in text pasted into a one-line prompt become single spaces.
std::string oneLine(const std::string& text) {
  std::string out;
  bool inBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!inBreak) out += ' ';
      inBreak = true;
    } else {
      out += c;
      inBreak = false;
    }
  }
  return out;
}

}  // namespace

base::Status cliApp::writeClipboard(const std::string& text) {
  if (clipboard) return clipboard(text);
  // The system clipboard tools exist only on macOS; here the terminal carries it.
  std::string seq = "\033]52;c;" + base::Base64(text) + "\007";
  if (writeOut) {
    writeOut(seq);
  } else {
    platform::WriteAll(platform::kStdout, seq);
  }
  return base::Ok();
}

void cliApp::copySelection() {
  BufferRef b = activeBuffer();
  if (!b) {
    state->Message = "No file open";
    return;
  }
  // A rendered preview copies what it shows: the preview selection, or a
  // whole document's text; without either, the source's own selection.
  const viewKind kind = previews.previewKind(*b);
  std::optional<std::string> text;
  if (isRenderedKind(kind)) text = previews.previewSelection();
  if (!text && kind == viewKind::kDocument) {
    if (previews.documents.markdown.empty() || previews.previewBuffer != b) {
      state->Message = "No text to copy";
      return;
    }
    base::Status st = writeClipboard(previews.documents.markdown);
    state->Message = st.ok() ? "Document text copied (Shift+arrows or drag to select)"
                             : "Copy failed: " + st.error().message();
    return;
  }
  if (!text) {
    text = b->SelectedText();
    if (text->empty()) {
      state->Message = "No selection";
      return;
    }
  }
  base::Status st = writeClipboard(*text);
  state->Message = st.ok() ? "Copied " + characters(base::CountRunes(*text))
                           : "Copy failed: " + st.error().message();
}

void cliApp::cutSelection() {
  BufferRef b = activeBuffer();
  if (!b) {
    state->Message = "No file open";
    return;
  }
  if (previews.previewGuard()) return;
  std::string text = b->SelectedText();
  if (text.empty()) {
    state->Message = "No selection";
    return;
  }
  if (base::Status st = writeClipboard(text); !st.ok()) {
    state->Message = "Cut failed: " + st.error().message();
    return;
  }
  b->ScrollDetached = false;
  b->DeleteSelection();
  state->Message = "Cut " + characters(base::CountRunes(text));
}

void cliApp::pasteClipboard() {
  if (previews.previewGuard()) return;
  // The terminal does the pasting; a program cannot read its clipboard.
  state->Message = "Use your terminal paste shortcut";
}

void cliApp::handlePaste(const std::string& text) {
  app::State& s = *state;
  if (s.Mode == app::mode::kNormal) {
    BufferRef b = activeBuffer();
    if (!b) {
      s.Message = "No file open — Ctrl+N for a new tab";
      return;
    }
    // Hex digits pasted into the hex view set bytes as typed ones do.
    if (previews.previewKind(*b) == viewKind::kHex) {
      hex.hexTypeDigit(text);
      return;
    }
    if (previews.previewGuard()) return;
    b->RevealRow(b->Row, config->TabSize);
    b->ScrollDetached = false;
    b->InsertText(text);
    return;
  }
  if (s.Mode == app::mode::kFind && s.FindField == app::FindFocus::kReplace) {
    s.FindReplace += oneLine(text);
    return;
  }
  s.Prompt += oneLine(text);
  updatePromptResults();
}

void cliApp::handleDroppedInput(const std::string& text) {
  // In a prompt a paste is always text: a name typed there (a file to
  // find, a path to save to) may well be the name of a file in the
  // workspace, and opening it would drop the prompt and what was typed.
  if (state->Mode != app::mode::kNormal) {
    handlePaste(text);
    return;
  }
  std::string path = filedrop::ResolveDroppedFile(text, workspace);
  if (path.empty()) {
    handlePaste(text);
    return;
  }
  state->Mode = app::mode::kNormal;
  if (tabs.openFile(path)) {
    BufferRef b = activeBuffer();
    state->Message = "Opened " + (b ? b->Name() : path);
  }
}

}  // namespace vok
