// The quick-open file index: every folder and regular file under the
// workspace, in the order quick open lists ties.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

// True when the walk lists the relative path `a` before `b`: within a
// folder the contents of its sub-folders come first, then its files, each
// in CompareNames order. Two walks of a changing tree list the paths they
// share in the same order, so a new walk can be merged into an old list.
bool WalkOrderLess(std::string_view a, std::string_view b);

// How often the walk below hands over what it found.
inline constexpr std::chrono::milliseconds kFileBatchEvery{50};

// The same walk, handing the entries over in order, in batches, as it goes
// (the rest when it is done). Stops when `cancelled` turns true, and returns
// false then.
bool ScanFilesInBatches(const std::string& dir, const config::Config& cfg, const std::atomic<bool>& cancelled,
                        const std::function<void(std::vector<app::FileEntry>)>& batch);

}  // namespace overlays
