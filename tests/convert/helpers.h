// Running the real program as a conversion child, and in-process serving.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/builders.h"
#include "convert/convert.h"
#include "platform/process.h"
#include "tempdir.h"

namespace convert::testing {

struct ChildRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// `vok --convert FORMAT` with `input` as its whole standard input.
inline ChildRun runChild(const std::string& format, const std::string& input) {
  platform::ProcessSpec request;
  request.path = VOK_BINARY;
  request.args = {"--convert", format};
  request.stdin_data = input;
  request.timeout = std::chrono::seconds(60);
  base::Result<platform::ProcessResult> r = platform::RunProcess(request);
  if (!r.ok()) {
    ADD_FAILURE() << r.error().message();
    return {};
  }
  EXPECT_TRUE(r->exited) << r->Describe() << "\n" << r->err;
  return {r->exit_code, r->out, r->err};
}

// A descriptor holding `data`, positioned at its start.
inline int memoryFile(const std::string& data) {
#ifndef _WIN32
  int fd = memfd_create("convert-test", 0);
#else  // a temporary file, deleted when its last descriptor closes
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return -1;
  int fd = ::_dup(::_fileno(f));
  std::fclose(f);
  ::_setmode(fd, _O_BINARY);
#endif
  if (fd < 0) return -1;
  if (!data.empty() && ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) return -1;
  lseek(fd, 0, SEEK_SET);
  return fd;
}

inline std::string readBack(int fd) {
  lseek(fd, 0, SEEK_SET);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// serve() in this process, against `registry`.
inline ChildRun serveInProcess(const Registry& registry, const std::string& format, const std::string& input) {
  int in = memoryFile(input);
  int out = memoryFile("");
  int err = memoryFile("");
  ChildRun r;
  r.exit_code = serve(registry, format, in, out, err);
  r.out = readBack(out);
  r.err = readBack(err);
  close(in);
  close(out);
  close(err);
  return r;
}

// A temporary folder removed with its files when the test ends.
class TempDir {
 public:
  TempDir() {
    path_ = testing_support::MakeTempDir("vok-convert");
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

  std::string write(const std::string& name, const std::string& content, bool executable = false) const {
    std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary) << content;
    if (executable) chmod(p.c_str(), 0755);
    return p;
  }

 private:
  std::string path_;
};

}  // namespace convert::testing
