// How every helper thread starts, the same on every platform: the thread's
// own crash stack (signals.h) first, then the test seam, then the work.
#include <string>
#include <utility>

#include "platform/signals.h"
#include "platform/threads.h"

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

}  // namespace platform
