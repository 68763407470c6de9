// The program's helper threads: how they start and how they are scheduled.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

namespace platform {

// Starts `body` on a thread of its own. Every helper thread of the program
// starts here, so that each first gets its own guarded alternate signal
// stack (signals.h): a fault on it, a stack overflow included, still
// reaches the crash handler. `name` says what the thread is for. Throws
// std::system_error, as std::thread does, when no thread can be had.
std::thread StartThread(std::string_view name, std::function<void()> body);

// Test seam: runs first on every thread StartThread starts, with its name.
// Set it before the first thread starts.
void SetThreadStartHook(std::function<void(std::string_view name)> hook);

// Gives the calling thread a lower scheduling priority than the main thread,
// so background work (the session writer) takes spare processor time and a
// key press is never left waiting behind it. Best effort: nothing happens
// where the system refuses.
void LowerCurrentThreadPriority();

}  // namespace platform
