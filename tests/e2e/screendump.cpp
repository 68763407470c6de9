// Prints the screen of the real program as JSON, for the README's picture:
//
//   vok_screendump COLUMNSxROWS DIR [--env NAME=VALUE]... [--send BYTES | --wait TEXT]... -- [ARG]...
//
// Runs vok with ARGs in DIR inside a pseudo-terminal of the given size, waits
// until it has drawn, then takes the steps in order: --send types BYTES and
// waits for the output to settle, --wait waits until TEXT is on the screen.
// The screen is then read cell by cell through libvterm, colours resolved to
// RGB, and written to standard output as
//   {"columns":C,"rows":R,"cursor":[row,col],"cells":[[[text,"rrggbb","rrggbb","buir"],...],...]}
// where the last field lists the attributes set (bold, underline, italic,
// reverse) and the right half of a wide character has the text "".
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

int usage() {
  std::cerr << "usage: vok_screendump COLUMNSxROWS DIR [--env NAME=VALUE]... "
               "[--send BYTES | --wait TEXT]... -- [ARG]...\n";
  return 2;
}

std::string hex(const e2e::Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

struct Step {
  bool send;
  std::string text;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return usage();
  e2e::Options options;
  if (std::sscanf(args[0].c_str(), "%dx%d", &options.columns, &options.rows) != 2 ||
      options.columns < 20 || options.rows < 5) {
    return usage();
  }
  options.cwd = args[1];
  std::vector<Step> steps;
  size_t i = 2;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (i + 1 >= args.size()) return usage();
    const std::string& flag = args[i];
    const std::string& value = args[++i];
    if (flag == "--env") {
      size_t eq = value.find('=');
      if (eq == std::string::npos) return usage();
      options.env[value.substr(0, eq)] = value.substr(eq + 1);
    } else if (flag == "--send" || flag == "--wait") {
      steps.push_back({flag == "--send", value});
    } else {
      return usage();
    }
  }
  if (i < args.size()) options.args.assign(args.begin() + static_cast<long>(i) + 1, args.end());

  e2e::Session session(options);
  if (!session.WaitReady()) {
    std::cerr << "vok did not draw its screen:\n" << session.Dump() << "\n";
    return 1;
  }
  for (const Step& step : steps) {
    if (step.send) {
      session.Send(step.text);
      session.Settle();
    } else if (!session.WaitForText(step.text)) {
      std::cerr << "never saw \"" << step.text << "\":\n" << session.Dump() << "\n";
      return 1;
    }
  }
  session.Settle();

  const auto [cursorRow, cursorCol] = session.Cursor();
  std::string out = "{\"columns\":" + std::to_string(options.columns) +
                    ",\"rows\":" + std::to_string(options.rows) + ",\"cursor\":[" +
                    std::to_string(cursorRow) + "," + std::to_string(cursorCol) + "],\"cells\":[";
  for (int r = 0; r < options.rows; ++r) {
    out += r == 0 ? "[" : ",\n[";
    for (int c = 0; c < options.columns; ++c) {
      const e2e::Cell cell = session.CellAt(r, c);
      std::string flags;
      if (cell.bold) flags += 'b';
      if (cell.underline) flags += 'u';
      if (cell.italic) flags += 'i';
      if (cell.reverse) flags += 'r';
      out += (c == 0 ? "[" : ",[") + quoted(cell.text) + ",\"" + hex(cell.fg) + "\",\"" +
             hex(cell.bg) + "\",\"" + flags + "\"]";
    }
    out += "]";
  }
  out += "]}\n";
  std::cout << out;
  session.Send("\x11");  // Ctrl+Q; the session's end kills whatever is left
  return 0;
}
