#include "vok/version.h"

namespace vok {

// Kept as one-line texts with a trailing newline, as release tooling writes them.
static const char kVersionText[] = "0.1.1\n";
static const char kBuildText[] = "20260915A\n";

static std::string trimmed(std::string s) {
  const char* ws = " \t\r\n";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

const std::string& Version() {
  static const std::string v = trimmed(kVersionText);
  return v;
}

const std::string& Build() {
  static const std::string b = trimmed(kBuildText);
  return b;
}

const std::string& FullVersion() {
  static const std::string f = Version() + "+" + Build();
  return f;
}

const std::string& DisplayVersion() {
  static const std::string d = Version() + " (build " + Build() + ")";
  return d;
}

}  // namespace vok
