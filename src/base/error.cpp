/*
 * Builds error values and formats their messages. An Error points to a shared, constant node, so
 * copies keep the identity that Is() compares, and wrapping adds a new node that holds the old
 * error as its cause. The formatting functions all go through VFormat.
 */
#include "base/error.h"

#include <cstdio>
#include <vector>

namespace base {

Error Error::New(std::string message) {
  return Error(std::make_shared<const Node>(Node{std::move(message), nullptr}));
}

Error Error::Wrap(std::string message, const Error& cause) {
  return Error(std::make_shared<const Node>(Node{std::move(message), std::make_shared<const Error>(cause)}));
}

const std::string& Error::message() const { return node_->message; }

const Error* Error::cause() const { return node_->cause.get(); }

bool Error::Is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->node_ == target.node_) return true;
  }
  return false;
}

std::string VFormat(const char* fmt, va_list args) {
  va_list copy;
  // Measuring uses up an argument list, so it runs on a copy and leaves args for the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  // The extra byte is for the terminating null that vsnprintf writes; the resize below drops it.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = VFormat(fmt, args);
  va_end(args);
  return out;
}

Error Errorf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = VFormat(fmt, args);
  va_end(args);
  return Error::New(std::move(out));
}

Error Wrapf(const Error& cause, const char* fmt, ...) {
  // Replace %w by %s and feed the cause text as a trailing argument is not
  // possible with va_list, so substitute the cause text after formatting.
  std::string pattern;
  // "%%" is copied as a pair so that "%%w" stays a percent sign and a "w" and is not taken for the
  // cause. The cause's text stays out of the pattern, since a percent sign in it would be read as
  // a directive.
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'w') {
      pattern += '\x01';  // placeholder that printf leaves alone
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      pattern += "%%";
      ++p;
    } else {
      pattern += *p;
    }
  }
  va_list args;
  va_start(args, fmt);
  std::string formatted = VFormat(pattern.c_str(), args);
  va_end(args);
  std::string out;
  for (char c : formatted) {
    if (c == '\x01') {
      out += cause.message();
    } else {
      out += c;
    }
  }
  return Error::Wrap(std::move(out), cause);
}

}  // namespace base
