// Generated C of the usual mix (a block comment, a function with a loop, a
// string, a character, numbers and a line comment per ten lines), about 30
// bytes a line: the same shape bench/syntax/run.py writes, so the benchmarks
// of the program and of its parts measure the same kind of text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

inline std::string CText(int64_t bytes) {
  static const char* const kSides[] = {"left", "right", "top"};
  std::string out = "/* generated */\n#include <stdio.h>\n";
  out.reserve(static_cast<size_t>(bytes) + 512);
  char buf[512];
  for (long long i = 0; static_cast<int64_t>(out.size()) < bytes; ++i) {
    const int n = std::snprintf(buf, sizeof buf,
                                "/* step %lld: adds the weights of the %s side */\n"
                                "static int weigh_%lld(const char *name, int count) {\n"
                                "  int total = %lld;\n"
                                "  for (int k = 0; k < count; ++k) {\n"
                                "    if (name[k] == 'x') total += k * %lld; // skip\n"
                                "    else printf(\"%%s: %%d\\n\", name, total);\n"
                                "  }\n"
                                "  return total;\n"
                                "}\n\n",
                                i, kSides[i % 3], i, (i * 7919) % 10000, 2 + i % 97);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace bench
