// The Windows side of RunProcess: the child runs in a job object, so a
// deadline, a cancel or an output overflow ends it together with anything it
// started; three threads feed its input and drain its outputs while this one
// waits on the child, the cancel event and the deadline.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/winapi.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kChunk = 64 * 1024;

struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

base::Error lastError(const std::string& what) {
  return base::Errorf("%s: %s", what.c_str(), win::ErrorText(::GetLastError()).c_str());
}

// One argument quoted the way the C runtime of the child splits them again.
void appendQuoted(std::wstring& cmd, const std::wstring& arg) {
  if (!cmd.empty()) cmd += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    cmd += arg;
    return;
  }
  cmd += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') cmd.append(backslashes * 2 + 1, L'\\');
    else cmd.append(backslashes, L'\\');
    backslashes = 0;
    cmd += c;
  }
  cmd.append(backslashes * 2, L'\\');
  cmd += L'"';
}

// The environment block: "NAME=value" entries, each ended by a NUL, and one
// more NUL; an empty environment is two NULs.
std::wstring environmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (const std::string& e : env) {
    block += win::Wide(e);
    block += L'\0';
  }
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

struct Collector {
  HANDLE pipe = nullptr;
  StreamLimit limit;
  std::string* buf = nullptr;
  bool* truncated = nullptr;
  std::atomic<bool>* overflowed = nullptr;
  HANDLE overflowEvent = nullptr;

  void run() {
    std::vector<char> chunk(kChunk);
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) || got == 0) return;
      size_t room = limit.max_bytes - std::min(limit.max_bytes, buf->size());
      size_t take = std::min<size_t>(room, got);
      buf->append(chunk.data(), take);
      if (take < got) {
        *truncated = true;
        if (limit.policy == OverflowPolicy::kStopAndKill) {
          overflowed->store(true);
          ::SetEvent(overflowEvent);
          return;
        }
      }
    }
  }
};

}  // namespace

std::string SignalName(int sig) { return "signal " + std::to_string(sig); }

std::string ProcessResult::Describe() const {
  if (exited) return "exit status " + std::to_string(exit_code);
  return "signal " + SignalName(signal);
}

base::Result<ProcessResult> RunProcess(const ProcessSpec& request) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!::CreatePipe(&inRead.h, &inWrite.h, &inherit, 0)) return lastError("stdin pipe");
  if (!::CreatePipe(&outRead.h, &outWrite.h, &inherit, 0)) return lastError("stdout pipe");
  if (!::CreatePipe(&errRead.h, &errWrite.h, &inherit, 0)) return lastError("stderr pipe");
  // The parent's ends stay here.
  for (HANDLE h : {inWrite.h, outRead.h, errRead.h}) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);

  // Only the three pipe ends are inherited, never another handle of the editor.
  HANDLE inherited[3] = {inRead.h, outWrite.h, errWrite.h};
  SIZE_T attrSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::vector<char> attrStore(attrSize);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrStore.data());
  if (!::InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize)) return lastError("start " + request.path);
  struct AttrGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST a;
    ~AttrGuard() { ::DeleteProcThreadAttributeList(a); }
  } attrGuard{attrs};
  if (!::UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
    return lastError("start " + request.path);
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = inRead.h;
  si.StartupInfo.hStdOutput = outWrite.h;
  si.StartupInfo.hStdError = errWrite.h;
  si.lpAttributeList = attrs;

  std::wstring cmd;
  appendQuoted(cmd, win::Wide(request.path));
  for (const std::string& a : request.args) appendQuoted(cmd, win::Wide(a));
  std::wstring env = environmentBlock(request.env);

  OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.h == nullptr) return lastError("job object");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the job (and so any return from here) ends whatever is left in it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return lastError("job object");
  }

  PROCESS_INFORMATION pi{};
  // Suspended until it is in the job, so nothing it starts can slip out.
  // No console: the child never draws on the editor's screen.
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW;
  if (!::CreateProcessW(win::FilePath(request.path).c_str(), cmd.data(), nullptr, nullptr, TRUE, flags,
                        env.data(), nullptr, &si.StartupInfo, &pi)) {
    return lastError("start " + request.path);
  }
  OwnedHandle process(pi.hProcess);
  OwnedHandle thread(pi.hThread);
  if (!::AssignProcessToJobObject(job.h, process.h)) {
    base::Error e = lastError("job object");
    ::TerminateProcess(process.h, 1);
    return e;
  }
  ::ResumeThread(thread.h);
  inRead.reset();
  outWrite.reset();
  errWrite.reset();

  ProcessResult result;
  std::atomic<bool> overflowed{false};
  OwnedHandle overflowEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Collector collectors[2] = {
      {outRead.h, request.stdout_limit, &result.out, &result.stdout_truncated, &overflowed, overflowEvent.h},
      {errRead.h, request.stderr_limit, &result.err, &result.stderr_truncated, &overflowed, overflowEvent.h},
  };
  std::thread readers[2] = {std::thread([&] { collectors[0].run(); }), std::thread([&] { collectors[1].run(); })};
  std::thread feeder([&] {
    size_t fed = 0;
    while (fed < request.stdin_data.size()) {
      DWORD len = static_cast<DWORD>(std::min(kChunk, request.stdin_data.size() - fed));
      DWORD wrote = 0;
      // A child that stopped reading breaks the pipe; the rest is not wanted.
      if (!::WriteFile(inWrite.h, request.stdin_data.data() + fed, len, &wrote, nullptr) || wrote == 0) break;
      fed += wrote;
    }
    inWrite.reset();
  });

  std::vector<HANDLE> waits = {process.h, overflowEvent.h};
  if (request.cancel_fd != -1) waits.push_back(win::IntToHandle(request.cancel_fd));
  const bool hasDeadline = request.timeout.count() > 0;
  const Clock::time_point deadline = Clock::now() + request.timeout;
  for (;;) {
    DWORD waitMs = INFINITE;
    if (hasDeadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
    }
    DWORD r = ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, waitMs);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 1) {
      result.killed_for_output = true;
    } else if (r == WAIT_OBJECT_0 + 2) {
      result.cancelled = true;
    } else if (r == WAIT_TIMEOUT) {
      result.timed_out = true;
    } else {
      base::Error e = lastError("wait");
      ::TerminateJobObject(job.h, 1);
      ::WaitForSingleObject(process.h, INFINITE);
      feeder.join();
      for (std::thread& t : readers) t.join();
      return e;
    }
    ::TerminateJobObject(job.h, 1);
    ::WaitForSingleObject(process.h, INFINITE);
    break;
  }
  // Anything the child started ends with the job, which closes the last
  // write ends of the output pipes, so the readers see their end.
  ::TerminateJobObject(job.h, 1);
  // The feeder may be blocked on a full pipe of a child that is gone: its
  // write fails once the read end has no owner left.
  feeder.join();
  for (std::thread& t : readers) t.join();

  DWORD code = 0;
  if (!::GetExitCodeProcess(process.h, &code)) return lastError("wait");
  result.exited = true;
  result.exit_code = static_cast<int>(code);
  return result;
}

base::Result<std::string> ExecutablePath() {
  std::wstring buf(260, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return lastError("executable path");
    if (n < buf.size()) {
      buf.resize(n);
      std::string path = win::Narrow(buf);
      if (path.rfind("\\\\?\\", 0) == 0 && path.rfind("\\\\?\\UNC\\", 0) != 0) path = path.substr(4);
      return path;
    }
    if (buf.size() > (1u << 16)) return base::Errorf("executable path: too long");
    buf.resize(buf.size() * 2);
  }
}

// Windows has no exec: the program runs as a child on the same standard
// handles, and its exit status becomes this process's.
base::Status Exec(const std::string& path, const std::vector<std::string>& args) {
  std::wstring cmd;
  appendQuoted(cmd, win::Wide(path));
  for (const std::string& a : args) appendQuoted(cmd, win::Wide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(win::FilePath(path).c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &si, &pi)) {
    return base::Errorf("%s: %s", path.c_str(), win::ErrorText(::GetLastError()).c_str());
  }
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::ExitProcess(code);
}

}  // namespace platform
