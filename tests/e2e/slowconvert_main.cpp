// The editor whose conversion child waits at a gate, for the tests of a
// conversion still running: as "--convert" it first writes its process id to
// "convert.pid" in its working folder and, when a FIFO named "convert-gate"
// is there, waits until the test opens and closes it. Then it converts as
// the real program does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vok/app.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--convert") == 0) {
    // Written whole before it is seen: the test reads it as soon as it exists.
    const std::string pid = std::to_string(::getpid());
    if (std::FILE* f = std::fopen("convert.pid.part", "w")) {
      std::fputs(pid.c_str(), f);
      std::fclose(f);
      std::rename("convert.pid.part", "convert.pid");
    }
    const int gate = ::open("convert-gate", O_RDONLY);  // blocks until the test opens it
    if (gate >= 0) {
      char c;
      while (::read(gate, &c, 1) > 0) {
      }
      ::close(gate);
    }
  }
  return vok::Main(argc, argv);
}
