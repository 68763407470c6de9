// The about screen and the update check as the settings menu starts them:
// the loop's ticker animates the screen and stops with it, and the outcome of
// a check running in the background wakes the loop while keys keep working.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "e2e/harness.h"
#include "keys.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;
using namespace std::chrono_literals;
using namespace testkeys;

// Twice up the focus ladder opens the settings menu.
const std::string kSettings = std::string(kCtrlAltUp) + kCtrlAltUp;

TEST(About, AnimatesFollowsAResizeAndStopsWhenClosed) {
  Session s;
  ASSERT_TRUE(s.WaitReady()) << s.Dump();
  s.Send(kSettings + kEnter);
  // The card comes after a second, centred on the 24-row screen.
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(11).find("Version 0.1.1") != std::string::npos; })) << s.Dump();
  const std::string before = s.ScreenText();
  EXPECT_TRUE(s.WaitFor([&] { return s.ScreenText() != before; }, 2s)) << "the rain falls";

  s.Resize(60, 15);
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(7).find("Version 0.1.1") != std::string::npos; })) << s.Dump();

  s.Send("x");
  ASSERT_TRUE(s.WaitFor([&] { return s.ScreenText().find("Version 0.1.1") == std::string::npos; })) << s.Dump();
  s.MarkRaw();
  EXPECT_TRUE(s.Settle(500ms, 3s));
  EXPECT_EQ(s.RawSinceMark(), "") << "no frame is drawn once the screen is closed";
}

TEST(UpdateCheck, TheOutcomeArrivesWhileKeysKeepWorking) {
  TempDir bin;
  const std::string curl = bin.Write("curl", "#!/bin/sh\nsleep 1\nprintf 'vok v0.2.0+20261001A\\n'\n");
  ASSERT_EQ(::chmod(curl.c_str(), 0755), 0);
  Options o;
  o.env["PATH"] = bin.path() + ":/usr/bin:/bin";
  Session s(o);
  ASSERT_TRUE(s.WaitReady()) << s.Dump();

  const std::string check = kSettings + kDown + kEnter;
  s.Send(check);
  ASSERT_TRUE(s.WaitForText("Checking for updates…")) << s.Dump();
  s.Send(check);
  ASSERT_TRUE(s.WaitForText("Already checking for updates…")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Update available: VOK v0.2.0 (build 20261001A) — run the installer again"))
      << s.Dump();
}

}  // namespace
