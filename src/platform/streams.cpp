#include "platform/streams.h"

#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

base::Result<size_t> ReadSome(int fd, char* buf, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Errorf("read: %s", ::strerror(errno));
    return static_cast<size_t>(n);
  }
}

bool WriteFully(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void LimitProcessMemory(size_t bytes) {
  // RLIMIT_DATA bounds what malloc can map (heap and anonymous mappings)
  // without counting the address space that libraries reserve but never
  // touch, which RLIMIT_AS would.
  rlimit lim{};
  if (::getrlimit(RLIMIT_DATA, &lim) != 0) return;
  rlim_t budget = static_cast<rlim_t>(bytes);
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < budget) budget = lim.rlim_max;
  lim.rlim_cur = budget;
  lim.rlim_max = budget;  // the process cannot raise it again
  (void)::setrlimit(RLIMIT_DATA, &lim);
}

}  // namespace platform
