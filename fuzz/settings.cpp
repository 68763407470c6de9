// The settings file, read at start from the configuration folder.
//
// Properties: a file that cannot be read as settings is left exactly as it
// was (the user's hand edit is never overwritten); settings that load save
// and load back to the same record.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/check.h"
#include "common/tempdir.h"
#include "config/config.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const config::Env env = {{"XDG_CONFIG_HOME", fuzz::TempDir()}};
  const std::string path = config::ConfigPath(env);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

  const config::Loaded loaded = config::LoadConfig(env);
  if (!loaded.status.ok()) {
    FUZZ_CHECK(!loaded.status.error().message().empty(), "an error without a message");
    FUZZ_CHECK(readAll(path) == text, "unreadable settings were overwritten: %s",
               loaded.status.error().message().c_str());
    FUZZ_CHECK(loaded.config == config::Config{}, "a failed load gives other than the defaults");
    return 0;
  }
  FUZZ_CHECK(config::SaveConfig(env, loaded.config).ok(), "saving loaded settings failed");
  const config::Loaded again = config::LoadConfig(env);
  FUZZ_CHECK(again.status.ok() && again.config == loaded.config,
             "settings changed on a save and load:\n%s", config::Encode(loaded.config).c_str());
  return 0;
}
