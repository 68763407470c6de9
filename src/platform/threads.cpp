#include "platform/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/signals.h"

namespace platform {

namespace {

std::function<void(std::string_view)>& startHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

std::thread StartThread(std::string_view name, std::function<void()> body) {
  return std::thread([name = std::string(name), body = std::move(body)] {
    ThreadSignalStack stack;
    if (const auto& hook = startHook()) hook(name);
    body();
  });
}

void SetThreadStartHook(std::function<void(std::string_view name)> hook) {
  startHook() = std::move(hook);
}

void LowerCurrentThreadPriority() {
  // On Linux a nice value belongs to the thread named by its id; elsewhere
  // this would lower the whole process, so it is left alone there.
#ifdef __linux__
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, tid, 10);
#endif
}

}  // namespace platform
