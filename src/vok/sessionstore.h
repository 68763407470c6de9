// The session of this workspace: taken after input, written in the
// background, restored at start.
//
// Taking a snapshot only copies line-list references (the lines are immutable
// and shared), so it is cheap on the main thread even for a 100 MB unsaved
// buffer; turning it into JSON and writing the file happens on a writer
// thread, so typing never waits for the disk. Only the newest pending
// snapshot is written. At exit the write is done synchronously; a crash on
// the main thread takes a last snapshot, a crash on any other thread writes
// the newest one taken (the main thread may have stopped half way through a
// change).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/state.h"
#include "config/config.h"
#include "editor/buffer.h"
#include "filesync/filesync.h"
#include "vok/timer.h"

#include <nlohmann/json_fwd.hpp>

namespace vok {

struct sessionJob;
class sessionWriter;

// What the session needs of the shell.
struct sessionActions {
  // Binary files open in the hex view when the setting asks for it.
  std::function<void(editor::Buffer&, std::string_view)> AutoHexBinary;
};

class sessionKeeper {
 public:
  // `fs` reads the files of restored tabs.
  sessionKeeper(app::State& state, const config::Config& config, const std::string& workspace,
                const config::Env& env, const filesync::FileSystem& fs, sessionActions actions)
      : state_(state),
        config_(config),
        workspace_(workspace),
        env_(env),
        fs_(fs),
        actions_(std::move(actions)) {}

  // Opens the tabs of the workspace's last session; false when it had none.
  bool restoreSession();
  sessionJob sessionSnapshot() const;
  // Hands the snapshot to the background writer, or (wait) writes it now.
  void saveSession(bool wait);
  // Arms the save timer unless it is armed already.
  void scheduleSave();
  // Shows the error of a background session write, if one failed, or that
  // an unusable session file was set aside.
  void collectSessionError();
  // The crash path's save on the main thread: skipped while a write is
  // under way or when called on the writer's thread. True when the session
  // was written.
  bool crashSaveSession();
  // The crash path's save on any other thread, once the main thread is
  // stopped: the tabs may be half changed then, so the last complete
  // snapshot handed to the writer is written, not a new one. True when the
  // file holds it.
  bool crashSaveLatest();

  // When the next background save is due.
  Timer timer;
  std::shared_ptr<sessionWriter> writer;
  // Test seam: runs on the writer's thread before each background write.
  std::function<void()> sessionWriteHook;

 private:
  void reportSetAside(const std::string& path);
  void restoreDiskState(editor::Buffer& buffer, const nlohmann::json& tab);

  app::State& state_;
  const config::Config& config_;
  const std::string& workspace_;
  const config::Env& env_;
  const filesync::FileSystem& fs_;
  sessionActions actions_;
};

}  // namespace vok
