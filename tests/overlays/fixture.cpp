/*
 * Builds the controller with callbacks that record each request in the harness instead of carrying
 * it out, and feeds it keys as the terminal would. Tests set fields such as saveError to choose
 * what a callback answers, then read the recorded lists and the shared state.
 */
#include "overlays/fixture.h"

#include <chrono>

#include "base/utf8.h"

namespace overlays_test {

// The callbacks keep a pointer to this harness, so it must stay at its address while the
// controller lives.
Harness::Harness(const std::string& text, std::string workspace, bool searchThread)
    : buffer(editor::NewBuffer("", text)) {
  overlays::Actions actions;
  actions.ActiveBuffer = [this] { return buffer.get(); };
  actions.OpenFile = [this](const std::string& path) {
    opened.push_back(path);
    return openSucceeds;
  };
  actions.SaveBuffer = [this] {
    ++saves;
    return true;
  };
  actions.ApplyTheme = [this](const std::string& name) {
    applied.push_back(name);
    return name;
  };
  actions.SaveConfig = [this](config::Config& cfg) -> base::Status {
    // Recorded before the error is returned, so failed writes are listed too.
    configSaves.push_back(cfg.Theme);
    if (saveError) return *saveError;
    return base::Ok();
  };
  actions.VisibleRowsFor = [this](editor::Buffer& b) { return b.Visible(config.TabSize); };
  actions.VisualRowsFor = [this](editor::Buffer& b, int64_t width) -> const editor::WrapLayout& {
    return b.Layout(width, config.TabSize);
  };
  if (searchThread) {
    // The callback shares ownership of the counter and its mutex, so they stay valid for as long
    // as any copy of it exists.
    actions.Wake = [w = wakes] {
      std::lock_guard<std::mutex> lock(w->mu);
      ++w->count;
      w->cv.notify_all();
    };
  }
  ovl = std::make_unique<overlays::Overlays>(
      state, config, std::move(workspace), fs, [this] { return screen; }, std::move(actions));
}

// The deadline covers the whole loop, not each wait. Comparing the counter with seen keeps early
// wake-ups from being lost: if two came before the call, 2 > 0 ends the first wait at once. The
// lock is released before the results are taken, so the search thread can signal meanwhile.
bool Harness::AwaitCount() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int seen = 0;
  while (state.FindTotal < 0) {
    std::unique_lock<std::mutex> lock(wakes->mu);
    if (!wakes->cv.wait_until(lock, deadline, [&] { return wakes->count > seen; })) return false;
    seen = wakes->count;
    lock.unlock();
    ovl->TakeFindResults();
  }
  return true;
}

void Harness::Press(const std::string& name, const std::string& value) {
  terminal::Key k = terminal::NamedKey(name);
  k.Value = value;
  ovl->HandlePrompt(k);
}

void Harness::Type(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    // Steps by whole code points: "é" is one key with a value of two bytes.
    const auto n = static_cast<size_t>(base::Decode(std::string_view(text).substr(i)).size);
    Press("text", text.substr(i, n));
    i += n;
  }
}

std::vector<std::string> LinesOf(const editor::Buffer& b) {
  return b.Lines.ToVector();
}

}  // namespace overlays_test
