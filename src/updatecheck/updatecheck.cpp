/*
 * Parses version texts into comparable records and tells whether a published version is newer than
 * the running one. Check drives the path: it parses the running version, calls the fetch function
 * it was given, bounds the answer, parses that the same way and turns the sign of compare into a
 * relation. parseVersion strips the prefixes, then parseRelease and parseBuild fill one record
 * between them. Nothing is kept between calls, and rejected text goes through Quote before it
 * enters a message.
 */
#include "updatecheck/updatecheck.h"

#include <cerrno>
#include <cstdlib>

#include "base/utf8.h"

namespace updatecheck {

namespace {

// Fixed ASCII comparisons, so the result does not depend on the locale and a negative char simply
// matches nothing.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// One number of the release part: digits without a leading zero.
bool isReleaseNumber(std::string_view s) {
  // The empty test catches "1..2"; a lone "0" passes while "01" does not.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// The caller must have checked that s holds digits only, since c - '0' is taken unchecked.
base::Result<uint64_t> parseNumber(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. With v at
    // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes; a 6 lowers the
    // bound to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) {
      return base::Errorf("strconv.ParseUint: parsing %s: value out of range", Quote(s).c_str());
    }
    v = v * 10 + d;
  }
  return v;
}

base::Status parseRelease(std::string_view text, parsedVersion& out) {
  auto bad = [&] { return base::Errorf("%s (want MAJOR.MINOR.PATCH+YYYYMMDD revision)", Quote(text).c_str()); };
  size_t a = text.find('.');
  if (a == std::string_view::npos) return bad();
  size_t b = text.find('.', a + 1);
  if (b == std::string_view::npos) return bad();
  std::string_view parts[3] = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
  for (std::string_view p : parts) {
    if (!isReleaseNumber(p)) return bad();
  }
  uint64_t* fields[3] = {&out.major, &out.minor, &out.patch};
  for (int i = 0; i < 3; ++i) {
    base::Result<uint64_t> n = parseNumber(parts[i]);
    if (!n.ok()) return n.error();
    *fields[i] = n.value();
  }
  out.hasRelease = true;
  return base::Ok();
}

base::Status parseBuild(std::string_view text, parsedVersion& out) {
  // More than 8 bytes means that at least one revision letter must follow the date.
  bool ok = text.size() > 8;
  for (size_t i = 0; ok && i < text.size(); ++i) {
    ok = i < 8 ? isDigit(text[i]) : (text[i] >= 'A' && text[i] <= 'Z');
  }
  if (!ok) return base::Errorf("%s (want YYYYMMDD plus revision letters)", Quote(text).c_str());
  // The copy gives strtoll its terminating NUL; eight digits always fit.
  out.date = std::strtoll(std::string(text.substr(0, 8)).c_str(), nullptr, 10);
  out.revision = std::string(text.substr(8));
  return base::Ok();
}

template <class T>
int order(const T& a, const T& b) {
  // Needs only operator<, and returns 0 when neither side is less.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::string Quote(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  while (!text.empty()) {
    base::Decoded d = base::Decode(text);
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (!d.valid) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (d.rune == '"' || d.rune == '\\') {
      out += '\\';
      out += static_cast<char>(d.rune);
    } else if (d.rune < 0x20 || d.rune == 0x7f) {
      switch (d.rune) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
      }
    } else if ((d.rune >= 0x80 && d.rune < 0xa0) || d.rune == 0x2028 || d.rune == 0x2029 || d.rune == 0xfeff) {
      // C1 controls, the line and paragraph separators and the byte order mark are valid UTF-8 but
      // invisible or disruptive in a message, so they are written as code points.
      out += base::Format("\\u%04x", static_cast<unsigned>(d.rune));
    } else {
      out.append(text.substr(0, static_cast<size_t>(d.size)));
    }
    text.remove_prefix(static_cast<size_t>(d.size));
  }
  out += '"';
  return out;
}

base::Result<parsedVersion> parseVersion(std::string_view text) {
  text = trim(text);
  // "vok " has to go before "v": the other way round, "vok 20250102A" would lose its first letter
  // and keep "ok ".
  if (text.substr(0, 4) == "vok ") text.remove_prefix(4);
  if (text.substr(0, 1) == "v") text.remove_prefix(1);
  parsedVersion v;
  v.raw = std::string(text);
  // Without a '+' the whole text is the build, and hasRelease stays false.
  std::string_view build = text;
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (base::Status st = parseRelease(text.substr(0, plus), v); !st.ok()) return st.error();
    build = text.substr(plus + 1);
  }
  if (base::Status st = parseBuild(build, v); !st.ok()) return st.error();
  return v;
}

int parsedVersion::compare(const parsedVersion& b) const {
  // Anything with a release part is newer than a build alone.
  if (hasRelease != b.hasRelease) return hasRelease ? 1 : -1;
  // Two builds without a release part tie at zero here, so their dates decide.
  if (int c = order(major, b.major)) return c;
  if (int c = order(minor, b.minor)) return c;
  if (int c = order(patch, b.patch)) return c;
  if (int c = order(date, b.date)) return c;
  // Length goes before letters: "Z" against "AA" compares 1 with 2 and gives -1, where text order
  // alone would give 1.
  if (int c = order(revision.size(), b.revision.size())) return c;
  return order(revision, b.revision);
}

base::Result<Result> Check(const FetchFunc& fetch, const std::string& url, const std::string& current) {
  if (!fetch) return base::Error::New("update check has no way to fetch");
  // Parsed before the fetch, so an unreadable installed version fails without a request.
  base::Result<parsedVersion> running = parseVersion(current);
  if (!running.ok()) return base::Wrapf(running.error(), "invalid installed version: %w");
  base::Result<std::string> body = fetch(url);
  if (!body.ok()) return base::Wrapf(body.error(), "contact update server: %w");
  // Counts the raw answer, white space included; exactly kMaxResponse bytes still pass.
  if (body->size() > kMaxResponse) return base::Error::New("update response is too large");
  base::Result<parsedVersion> published = parseVersion(body.value());
  if (!published.ok()) return base::Wrapf(published.error(), "invalid published version: %w");

  Result result;
  result.Current = running->raw;
  result.Latest = published->raw;
  int c = published->compare(running.value());
  result.Relation = c > 0 ? Relation::UpdateAvailable : c < 0 ? Relation::Ahead : Relation::UpToDate;
  return result;
}

}  // namespace updatecheck
