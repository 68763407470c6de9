// The Windows side of the platform layer, run under wine in the test command.
#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/console.h"
#include "platform/dirlist.h"
#include "platform/filelock.h"
#include "platform/fileinfo.h"
#include "platform/files.h"
#include "platform/privatewrite.h"
#include "platform/process.h"
#include "platform/wakepipe.h"
#include "tempdir.h"
#include "wine.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Takes the path as UTF-8 and reads in binary mode, so line ends and a 0x1A byte come back as they
// are on disk.
std::string readAll(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The security identifier the current process runs as.
std::vector<unsigned char> currentUserSid() {
  HANDLE token = nullptr;
  // Any failure gives an empty vector, which the caller has to check before using it as an
  // identifier.
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD need = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &need);
  // The call above passes no buffer and serves only to learn the size needed.
  std::vector<unsigned char> user(need);
  const BOOL got = need > 0 && ::GetTokenInformation(token, TokenUser, user.data(), need, &need);
  ::CloseHandle(token);
  if (!got) return {};
  // Sid points into the user buffer, so the bytes are copied out before that buffer goes away.
  PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return {bytes, bytes + ::GetLengthSid(sid)};
}

// Starts the helper program built for these tests. The first argument picks its mode, such as
// "echo" or "sleep".
ProcessSpec child(std::vector<std::string> args) {
  ProcessSpec request;
  request.path = VOK_PLATFORM_CHILD;
  request.args = std::move(args);
  return request;
}

// Gives each test its own temporary folder, so fixed file names cannot collide between tests.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("vok-platform");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // The error_code form keeps a file that cannot be deleted from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

// Follows the full sequence of a private write: create beside the target, write, sync, close, then
// move over the target. Afterwards both the content and the access list of the target are
// examined.
TEST_F(WindowsFiles, PrivateWriteReplacesTheTargetAndLetsOnlyItsOwnerIn) {
  const std::string target = dir_ + "\\settings.json";
  // The stream closes at the end of this statement, so no handle to the target is left open when
  // it is replaced.
  std::ofstream(target) << "old";
  {
    base::Result<PrivateTempFile> tmp = PrivateTempFile::Create(dir_ + "\\.settings.json.1.tmp");
    ASSERT_TRUE(tmp.ok()) << tmp.error().message();
    // The literal is split because "\x1a" followed directly by "af" would be read as one longer
    // hex escape. 0x1A marks the end of a file in Windows text mode, so it would expose a write or
    // read done that way.
    ASSERT_TRUE(tmp->Write("new\r\n\x1a" "after").ok());
    ASSERT_TRUE(tmp->Sync().ok());
    // Closed before the move, since Windows does not rename a file while a handle without delete
    // sharing is open.
    ASSERT_TRUE(tmp->Close().ok());
    base::Status moved = tmp->ReplaceInto(target);
    ASSERT_TRUE(moved.ok()) << moved.error().message();
  }
  EXPECT_EQ(readAll(target), "new\r\n\x1a" "after");  // bytes, never text mode
  // The move takes the temporary name away, and the object going out of scope must not delete the
  // target in its place.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "\\.settings.json.1.tmp"));

  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::wstring wide = std::filesystem::path(target).wstring();
  // acl points into the block returned in sd. It must not be freed by itself, and sd has to live
  // until the loop below is done.
  ASSERT_EQ(::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &acl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  ACL_SIZE_INFORMATION info{};
  // A null access list grants everyone full access, so it has to fail here and not pass as a list
  // without entries.
  ASSERT_NE(acl, nullptr);
  ASSERT_TRUE(::GetAclInformation(acl, &info, sizeof info, AclSizeInformation));
  // Only the owner is let in, and nothing comes from the folder. The system
  // account may appear beside the owner (wine reports the file's mode bits
  // as an owner entry and a system one); it can read every file anyway. Any
  // other group (Everyone, Users, Authenticated Users) would be a leak.
  std::vector<unsigned char> owner = currentUserSid();
  ASSERT_FALSE(owner.empty());
  BYTE systemSid[SECURITY_MAX_SID_SIZE];
  // Goes in as the size of the buffer and comes back as the size of the identifier.
  DWORD systemSize = sizeof systemSid;
  ASSERT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize));
  bool ownerIn = false;
  for (DWORD i = 0; i < info.AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(acl, i, &ace));
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    EXPECT_EQ(header->AceFlags & INHERITED_ACE, 0) << "entry " << i << " is inherited";
    // Only allowing entries let someone in, and only they may be read through ACCESS_ALLOWED_ACE
    // below.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    // The identifier is stored inside the entry itself, beginning at SidStart, so the address of
    // that field is the identifier.
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (::EqualSid(sid, owner.data())) {
      ownerIn = true;
    } else {
      EXPECT_TRUE(::EqualSid(sid, systemSid)) << "entry " << i << " lets someone else in";
    }
  }
  // A list without any allowing entry would pass the loop but lock the owner out as well.
  EXPECT_TRUE(ownerIn);
  ::LocalFree(sd);
}

TEST_F(WindowsFiles, TemporaryFileIsNeverAnExistingOneAndRemovesItselfOnFailure) {
  const std::string name = dir_ + "\\.x.tmp";
  std::ofstream(name) << "someone else's";
  // The name is taken, so Create must fail with ErrExists and leave the other file's content
  // alone.
  base::Result<PrivateTempFile> clash = PrivateTempFile::Create(name);
  ASSERT_FALSE(clash.ok());
  EXPECT_TRUE(clash.error().Is(PrivateTempFile::ErrExists()));
  EXPECT_EQ(readAll(name), "someone else's");
  {
    base::Result<PrivateTempFile> tmp = PrivateTempFile::Create(dir_ + "\\.y.tmp");
    ASSERT_TRUE(tmp.ok());
    // The object is destroyed without ReplaceInto, and its destructor is what removes the
    // half-written file.
    ASSERT_TRUE(tmp->Write("half").ok());
  }  // dropped before the move: nothing stays behind
  EXPECT_FALSE(std::filesystem::exists(dir_ + "\\.y.tmp"));
}

TEST_F(WindowsFiles, TheLockExcludesASecondHolderUntilReleased) {
  const std::string path = dir_ + "\\session.json.lock";
  base::Result<FileLock> first = FileLock::Acquire(path);
  ASSERT_TRUE(first.ok()) << first.error().message();
  // The second attempt comes from the same process and must be refused all the same. It waits up
  // to 50 ms before it reports the lock as still held.
  base::Result<FileLock> second = FileLock::Acquire(path, 50ms);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().message().find("still held"), std::string::npos) << second.error().message();
  { FileLock released = std::move(first).value(); }
  // Moving the lock into a local object and ending its scope releases it, so the same path can be
  // acquired again.
  EXPECT_TRUE(FileLock::Acquire(path, 1000ms).ok());
}

TEST_F(WindowsFiles, StatReportsWindowsFieldsAsZeroAndMissingFilesByIdentity) {
  const std::string file = dir_ + "\\f.txt";
  std::ofstream(file) << "12345";
  base::Result<FileInfo> st = Stat(file);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->Size, 5);
  EXPECT_TRUE(st->IsRegular);
  // Device, inode and change time stay zero on Windows, so code that compares files cannot rely on
  // them there.
  EXPECT_EQ(st->Dev, 0u);
  EXPECT_EQ(st->Ino, 0u);
  EXPECT_EQ(st->CtimeNs, 0);
  EXPECT_GT(st->MtimeNs, 0);
  base::Result<FileInfo> missing = Stat(dir_ + "\\none");
  ASSERT_FALSE(missing.ok());
  // A missing file has its own error identity, so callers need not search the message text.
  EXPECT_TRUE(missing.error().Is(ErrNotExist));
  EXPECT_TRUE(Stat(dir_)->IsDir);
}

TEST_F(WindowsFiles, PathsLongerThanTheClassicLimitWork) {
  std::string deep = dir_;
  while (deep.size() < 300) deep += "\\" + std::string(40, 'd');
  // The path is built from 40-character names until it reaches 300 characters, past the classic
  // limit of 260. Several levels are missing at once, and one call has to create them all.
  ASSERT_TRUE(MakeDirectories(deep, 0700).ok());
  const std::string file = deep + "\\f.txt";
  ASSERT_TRUE(WriteFileExclusive(file, "deep", 0600).ok());
  base::Result<std::string> text = ReadRegularFile(file);
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(*text, "deep");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(deep, entries));
  // Exactly one entry also shows that "." and ".." are not listed.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "f.txt");
}

TEST(WindowsProcess, FeedsAndCollectsBytesUnchanged) {
  ProcessSpec request = child({"echo"});
  // The length is given because a string built from the bare literal would end at the embedded
  // NUL.
  request.stdin_data = std::string("line\r\nbare\n\x1a\0end", 15);
  // 7 is odd, so the low byte of i * 7 runs through all 256 values before repeating. 200000 bytes
  // also exceed the child's 64 KiB buffer, so the copy takes several rounds.
  for (int i = 0; i < 200000; ++i) request.stdin_data += static_cast<char>(i * 7);
  base::Result<ProcessResult> r = RunProcess(request);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_TRUE(r->exited);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, request.stdin_data);
}

TEST(WindowsProcess, ExitCodesArriveAsGiven) {
  base::Result<ProcessResult> r = RunProcess(child({"exit", "12"}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->exit_code, 12);
}

TEST(WindowsProcess, TheDeadlineEndsTheChild) {
  ProcessSpec request = child({"sleep"});
  // The child would sleep for a minute, so ending within the 20 seconds checked below proves that
  // the deadline stopped it.
  request.timeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  base::Result<ProcessResult> r = RunProcess(request);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(WindowsProcess, ACancelEndsTheChild) {
  base::Result<std::unique_ptr<WakePipe>> cancel = WakePipe::Create();
  ASSERT_TRUE(cancel.ok());
  ProcessSpec request = child({"sleep"});
  // The wake is given before the child is started. The pipe keeps it, so the run is cancelled
  // however early it came.
  request.cancel_fd = (*cancel)->Fd();
  request.timeout = 30s;
  (*cancel)->Wake();
  base::Result<ProcessResult> r = RunProcess(request);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->cancelled);
  EXPECT_FALSE(r->timed_out);
}

TEST(WindowsProcess, OutputPastAStopLimitEndsTheChild) {
  ProcessSpec request = child({"spam"});
  // The child writes 11-byte lines without end, so only the limit or the timeout can stop it. The
  // kept output is cut to exactly 129 bytes.
  request.stdout_limit = {129, OverflowPolicy::kStopAndKill};
  request.timeout = 30s;
  base::Result<ProcessResult> r = RunProcess(request);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->killed_for_output);
  EXPECT_EQ(r->out.size(), 129u);
}

TEST(WindowsProcess, TheMemoryLimitRefusesABiggerAllocation) {
  if (testing_support::UnderWine()) GTEST_SKIP() << "wine does not enforce a job's memory limit";
  ProcessSpec request = child({"alloc"});
  request.timeout = 60s;
  base::Result<ProcessResult> r = RunProcess(request);
  ASSERT_TRUE(r.ok());
  // The child limits itself to 256 MiB and exits with 3 when its 512 MiB allocation is refused. An
  // exit code of 0 would mean that the memory was granted.
  EXPECT_EQ(r->exit_code, 3) << "the 512 MiB allocation went through a 256 MiB limit";
}

// The console test needs a console: wine gives the test one of its own.
class WindowsConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before AllocConsole, which can replace the standard handles of the process.
    savedIn_ = ::GetStdHandle(STD_INPUT_HANDLE);
    savedOut_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::AllocConsole();
    // CONIN$ and CONOUT$ name the console itself, so they open it even when the standard handles
    // are redirected to files or pipes.
    in_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    out_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    // Skipping in SetUp keeps the test body from running, but TearDown still follows and may find
    // either handle invalid.
    if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to be had";
    ::SetStdHandle(STD_INPUT_HANDLE, in_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
  }
  void TearDown() override {
    ::SetStdHandle(STD_INPUT_HANDLE, savedIn_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOut_);
    // Closed only after the old standard handles are back, so these never refer to a closed
    // handle.
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
  }
  HANDLE savedIn_ = nullptr, savedOut_ = nullptr;
  HANDLE in_ = INVALID_HANDLE_VALUE, out_ = INVALID_HANDLE_VALUE;
};

TEST_F(WindowsConsole, RawModeIsSetAndTheModesComeBackExactly) {
  // The modes and the code page are read before raw mode is enabled, as the exact values that must
  // return at the end.
  DWORD inBefore = 0, outBefore = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inBefore));
  ASSERT_TRUE(::GetConsoleMode(out_, &outBefore));
  const UINT cpBefore = ::GetConsoleCP();
  ASSERT_TRUE(IsInteractiveConsole());

  base::Status raw = EnableRawMode();
  ASSERT_TRUE(raw.ok()) << raw.error().message();
  DWORD inRaw = 0, outRaw = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inRaw));
  ASSERT_TRUE(::GetConsoleMode(out_, &outRaw));
  // With these flags off, keys arrive one by one, are not echoed, and Ctrl+C comes in as input
  // instead of being handled by the system.
  EXPECT_EQ(inRaw & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT), 0u);
  // Makes special keys such as the arrows arrive as escape sequences.
  EXPECT_NE(inRaw & ENABLE_VIRTUAL_TERMINAL_INPUT, 0u);
  // Lets changes of the console size arrive as input events.
  EXPECT_NE(inRaw & ENABLE_WINDOW_INPUT, 0u);
  EXPECT_NE(outRaw & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  EXPECT_EQ(::GetConsoleCP(), static_cast<UINT>(CP_UTF8));

  RestoreConsole();
  DWORD inAfter = 0, outAfter = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inAfter));
  ASSERT_TRUE(::GetConsoleMode(out_, &outAfter));
  // The whole mode words are compared, so a flag changed by accident and not put back is caught
  // too.
  EXPECT_EQ(inAfter, inBefore);
  EXPECT_EQ(outAfter, outBefore);
  EXPECT_EQ(::GetConsoleCP(), cpBefore);
  WindowSize size = ConsoleSize();
  EXPECT_GT(size.columns, 0);
  EXPECT_GT(size.rows, 0);
}

}  // namespace
}  // namespace platform
