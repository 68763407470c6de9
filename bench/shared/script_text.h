// Generated JavaScript of the usual mix (keywords, strings, comments,
// indentation, a tab-indented line), about 75 bytes a line, shared by the
// frame benchmarks so they measure the same text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

inline std::string ScriptText(int64_t lines) {
  static const char* const kLines[] = {
      "export async function handleRequest%lld(request, response, options = {}) {",
      "  const value = request.query['key'] || \"default value for the request\";",
      "  if (value === null) return response.status(404).send('missing'); // not found",
      "  for (let i = 0; i < items.length; i++) { total += items[i].price * 2; }",
      "  await fetch(`https://example.com/api/${id}`).then((r) => r.json()).catch(log);",
      "\tlet message = \"tab-indented line with a 'quoted' word and more text\";",
      "  return { status: 'ok', total, message, value, request: request.id }; // done",
      "} // end of handler, followed by the next one in this generated module file",
  };
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 80);
  char buf[160];
  for (int64_t i = 0; i < lines; ++i) {
    const int n = std::snprintf(buf, sizeof buf, kLines[i % 8], static_cast<long long>(i));
    out.append(buf, static_cast<size_t>(n));
    out += '\n';
  }
  return out;
}

}  // namespace bench
