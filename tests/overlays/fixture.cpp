#include "overlays/fixture.h"

#include "base/utf8.h"

namespace overlays_test {

Harness::Harness(const std::string& text, std::string workspace)
    : buffer(editor::NewBuffer("", text)) {
  overlays::Actions actions;
  actions.ActiveBuffer = [this] { return buffer.get(); };
  actions.OpenFile = [this](const std::string& path) {
    opened.push_back(path);
    return openSucceeds;
  };
  actions.SaveBuffer = [this] { ++saves; };
  actions.ApplyTheme = [this](const std::string& name) {
    applied.push_back(name);
    return name;
  };
  actions.SaveConfig = [this](config::Config& cfg) -> base::Status {
    configSaves.push_back(cfg.Theme);
    if (saveError) return *saveError;
    return base::Ok();
  };
  actions.VisibleRowsFor = [this](editor::Buffer& b) { return b.Visible(config.TabSize); };
  actions.VisualRowsFor = [this](editor::Buffer& b, int64_t width) -> const editor::WrapLayout& {
    return b.Layout(width, config.TabSize);
  };
  ovl = std::make_unique<overlays::Overlays>(
      state, config, std::move(workspace), fs, [this] { return screen; }, std::move(actions));
}

void Harness::Press(const std::string& name, const std::string& value) {
  terminal::Key k;
  k.Name = name;
  k.Value = value;
  ovl->HandlePrompt(k);
}

void Harness::Type(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto n = static_cast<size_t>(base::Decode(std::string_view(text).substr(i)).size);
    Press("text", text.substr(i, n));
    i += n;
  }
}

std::vector<std::string> LinesOf(const editor::Buffer& b) {
  return b.Lines.ToVector();
}

}  // namespace overlays_test
