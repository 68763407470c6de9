/*
 * Hands a worker's name and body to the platform's thread starter.
 */
#include "overlays/worker.h"

#include "platform/threads.h"

namespace overlays {

std::thread startWorkerThread(std::string_view name, std::function<void()> body) {
  return platform::StartThread(name, std::move(body));
}

}  // namespace overlays
