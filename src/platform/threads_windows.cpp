/*
 * Sets the calling thread below normal priority and ignores any failure.
 */
#include "platform/threads.h"
#include "platform/winapi.h"

namespace platform {

void LowerCurrentThreadPriority() { (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace platform
