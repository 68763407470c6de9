// One session save, as the background writer does it: the snapshot of one
// dirty file tab (its line list streamed into the file, and the disk text
// its edits are based on), the read of nothing (the file is still the one
// this process wrote last), the lock, the write, the sync and the rename.
// For a small tab and for a dirty buffer of about 100 MB (the text of
// bench/shared/script_text.h): that save writes about 200 MB.
//
// Wall-clock time, since the sync to disk is most of the cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "session/session.h"
#include "shared/script_text.h"

namespace {

class Workspace {
 public:
  Workspace() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vok-session-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_ = tmpl;
    env_ = {{"HOME", root_}, {"XDG_CONFIG_HOME", root_}};
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const config::Env& env() const { return env_; }

 private:
  std::string root_;
  config::Env env_;
};

void saveTab(benchmark::State& state, const std::string& text) {
  Workspace ws;
  const editor::SharedText disk(text);
  auto buffer = editor::NewBuffer("/bench/work/file.js", disk);
  buffer->InsertText("x");
  const editor::LineList lines = buffer->Lines;
  std::vector<session::TextPieces> texts = {
      [lines](const std::function<void(std::string_view)>& sink) {
        bool first = true;
        for (std::string_view line : lines) {
          if (!first) sink("\n");
          first = false;
          sink(line);
        }
      },
      [disk](const std::function<void(std::string_view)>& sink) { sink(disk.view()); }};
  session::Json tab = {{"filename", "/bench/work/file.js"}, {"dirty", true}, {"row", 0},
                       {"col", 1}, {"content", session::TextRef(0)}, {"diskText", session::TextRef(1)}};
  session::Json snapshot = {{"active", 0}, {"tabs", session::Json::array({tab})}};
  session::SaveCache cache;
  session::SaveOptions options;
  options.cache = &cache;
  for (auto _ : state) {
    base::Status st = session::SaveWorkspaceSession("/bench/work", snapshot, texts, ws.env(), options);
    if (!st.ok()) state.SkipWithError(st.error().message().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(text.size()));
}

void BM_SessionSaveSmallTab(benchmark::State& state) { saveTab(state, bench::ScriptText(20)); }
BENCHMARK(BM_SessionSaveSmallTab)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionSave100MBTab(benchmark::State& state) {
  saveTab(state, bench::ScriptText(1'300'000));
}
BENCHMARK(BM_SessionSave100MBTab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
