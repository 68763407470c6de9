// Documents in the preview: the conversion child run beside the loop, the
// password flow, and the export of a document as an editable markdown copy.
//
// Documents are read-only: their text becomes editable only as a markdown
// copy, which never overwrites an existing file (an existing target is opened
// instead). A password stays with its tab in memory and is never written.
#include "base/utf8.h"
#include "convert/convert.h"
#include "convert/converter.h"
#include "paths/filepath.h"
#include "paths/paths.h"
#include "platform/files.h"
#include "render/frame.h"
#include "terminal/text.h"
#include "vok/previews.h"

namespace vok {

// Runs on a worker thread. The runner is local, so conversions running at the same time share no
// runner state.
base::Result<std::string> runConverter(const std::string& ext, const std::string& password,
                                       std::string_view document, int cancelFd) {
  convert::Runner runner;
  runner.CancelFd = cancelFd;
  return runner.Convert(ext, password, document);
}

// The conversions object is created on first use and binds the converter at that moment, so
// convertDocument has to be set before the first document preview; a later change has no effect.
documentConversions& previewPane::conversionsNow() {
  if (!conversions) {
    conversions = std::make_unique<documentConversions>(convertDocument ? convertDocument
                                                                        : convertFunc(runConverter));
  }
  return *conversions;
}

// Can be called repeatedly for the same key: the first call starts the job, and later ones show
// the stored outcome at the width given. The result is either the rendered markdown or a single
// notice line.
void previewPane::documentPreview(const BufferRef& buffer, const conversionKey& key,
                                  int64_t width) {
  documentConversions& jobs = conversionsNow();
  const conversionState* known = jobs.find(buffer.get(), key);
  if (!known) {
    jobs.start(buffer.get(), key, std::string(render::ExtensionAsWritten(buffer->Filename)),
               previewBytes(*buffer));
    // Looked up again because start may already have stored a failure, which is then shown in this
    // pass instead of the converting notice.
    known = jobs.find(buffer.get(), key);
  }
  if (!known || !known->outcome) {
    documents.converting = true;
    previewLines = std::make_shared<const std::vector<std::string>>(
        1, " Converting " + terminal::SanitizeControls(buffer->Name()) + "…");
    return;
  }
  // Refers into the state kept by the conversions object, so nothing below may start or forget a
  // conversion for this tab.
  const base::Result<std::string>& outcome = *known->outcome;
  if (outcome.ok()) {
    documents.markdown = outcome.value();
    setPreviewMarkdown(renderMarkdownLines(documents.markdown, width));
    return;
  }
  std::string line;
  if (outcome.error().Is(convert::ErrPasswordProtected)) {
    documents.locked = true;
    // An empty password means none has been tried, so the text asks for one instead of calling it
    // wrong.
    line = key.password.empty()
               ? " Password-protected document — press Enter to unlock · Ctrl+H for bytes"
               : " Wrong password — press Enter to try again · Ctrl+H for bytes";
  } else {
    line = " Document preview failed: " + terminal::SanitizeControls(outcome.error().message()) +
           " — Ctrl+H for bytes";
  }
  previewLines = std::make_shared<const std::vector<std::string>>(1, std::move(line));
}

bool previewPane::takeConversionResults() {
  if (!conversions) return false;
  bool shown = false;
  for (const void* tab : conversions->takeFinished()) {
    // Outcomes for other tabs need no redraw; they stay stored, and documentPreview finds them
    // when such a tab is shown.
    if (previewBuffer.get() == tab) {
      // The preview of that tab is rebuilt from the outcome by the next frame.
      previewLines.reset();
      shown = true;
    }
  }
  return shown;
}

void previewPane::commitDocumentPassword() {
  app::State& s = state_;
  if (BufferRef b = actions_.ActiveBuffer()) {
    // The password is part of the conversion key, so a new one makes the stored failure no longer
    // match and leads to another attempt. The prompt is cleared so that the password does not stay
    // in it.
    documents.passwords[b.get()] = s.Prompt;
    s.Prompt.clear();
  }
  s.Mode = app::mode::kNormal;
}

void previewPane::exportDocumentMarkdown() {
  BufferRef b = actions_.ActiveBuffer();
  if (!b || b->Filename.empty()) return;
  // The markdown belongs to the buffer previewed last, so it must not be exported under the name
  // of a different active tab.
  if (documents.markdown.empty() || previewBuffer != b) {
    state_.Message = "No text to export from this document";
    return;
  }
  actions_.ShowPrompt(app::mode::kDocumentExport,
                      "Export document as markdown — Enter creates, Esc cancels");
  state_.Prompt = documentExportTarget();
  state_.Message = "Documents are read-only — edit a markdown copy instead";
}

std::string previewPane::documentExportTarget() const {
  BufferRef b = actions_.ActiveBuffer();
  if (!b) return std::string();
  const std::string& name = b->Filename;
  // Cuts the extension by its length and appends the new one: "report.docx" has 11 characters, and
  // without the 5 of ".docx" it becomes "report.md". A name without an extension just gains ".md".
  return name.substr(0, name.size() - render::ExtensionAsWritten(name).size()) + ".md";
}

void previewPane::commitDocumentExport() {
  app::State& s = state_;
  BufferRef b = actions_.ActiveBuffer();
  if (!b) {
    s.Mode = app::mode::kNormal;
    return;
  }
  const std::string typed(base::TrimSpace(s.Prompt));
  if (typed.empty()) {
    s.Message = "Type a path for the markdown copy";
    // Mode is left as it is here and for a missing name below, so the prompt stays open and the
    // typed text can be corrected.
    return;
  }
  // The document's own folder is passed as the base for what was typed, not the workspace.
  const auto [folder, name] = paths::SaveTargetFor(paths::Dir(b->Filename), typed, actions_.Home());
  if (name.empty()) {
    s.Message = "Add a file name after the folder";
    return;
  }
  s.Mode = app::mode::kNormal;
  const std::string path = paths::Join({folder, name});
  if (fs_.Stat(path).ok()) {
    openDocumentExportForEditing(path, paths::Base(path) + " already exists — editing it");
    return;
  }
  performDocumentExport(path);
}

void previewPane::performDocumentExport(const std::string& path) {
  if (documents.markdown.empty()) {
    state_.Message = "No text to export from this document";
    return;
  }
  // Missing parent folders are created first, so the typed path may name folders that do not exist
  // yet.
  base::Status st = platform::MakeDirectories(paths::Dir(path), 0755);
  // Created only where nothing exists, so a file that appeared since the
  // check is not overwritten either.
  if (st.ok()) st = platform::WriteFileExclusive(path, documents.markdown, 0644);
  if (!st.ok()) {
    state_.Message = "Export failed: " + st.error().message();
    return;
  }
  // The file index predates the new file, so it is dropped before the copy is opened.
  actions_.DropFileIndex();
  openDocumentExportForEditing(path, "Created " + paths::Base(path) + " — edit away");
}

void previewPane::openDocumentExportForEditing(const std::string& path,
                                               const std::string& message) {
  // When opening fails, the message is left untouched, so success is not reported for a copy that
  // did not open.
  if (!actions_.OpenFile(path)) return;
  // The copy is meant for editing, so it is shown as source and not as rendered markdown.
  if (BufferRef b = actions_.ActiveBuffer()) b->MarkdownView = false;
  state_.Message = message;
}

}  // namespace vok
