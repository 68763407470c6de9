// The editor with a fault injected on a chosen input, for the crash-handler tests.
#include <signal.h>

#include <stdexcept>

#include "vok/app.h"

int main(int argc, char** argv) {
  vok::RunHooks hooks;
  hooks.beforeInput = [](const std::string& chunk) {
    if (chunk.find("THROW") != std::string::npos) throw std::runtime_error("induced fault");
    if (chunk.find("SEGV") != std::string::npos) ::raise(SIGSEGV);
  };
  return vok::RunEditor(argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt, hooks);
}
