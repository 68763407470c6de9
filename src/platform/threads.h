// Scheduling of the program's helper threads.
#pragma once

namespace platform {

// Gives the calling thread a lower scheduling priority than the main thread,
// so background work (the session writer) takes spare processor time and a
// key press is never left waiting behind it. Best effort: nothing happens
// where the system refuses.
void LowerCurrentThreadPriority();

}  // namespace platform
