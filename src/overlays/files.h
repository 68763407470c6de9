// The quick-open file index: every folder and regular file under the
// workspace, in the order quick open lists ties.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "config/config.h"

namespace overlays {

// Orders names by their lower-cased forms, then by the names themselves.
// Returns <0, 0 or >0.
int CompareNames(std::string_view a, std::string_view b);

// The files under `dir`, depth first: the contents of each sub-folder (in
// CompareNames order) before the files of the folder itself (same order).
// Names in cfg.Ignored are skipped at every depth, and names starting with
// "." unless cfg.ShowDotfiles; links, devices and other special files are
// skipped; a folder that cannot be read contributes nothing. `rel` is the
// relative path of `dir` ("" for the root of the index).
std::vector<app::FileEntry> ScanFiles(const std::string& dir, const std::string& rel,
                                      const config::Config& cfg);

}  // namespace overlays
