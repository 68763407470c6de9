/*
 * Sends a list of file names to the recycle bin through one shell call. The first use looks the
 * function up in shell32.dll and keeps the pointer in a static, so later uses go straight to it.
 * Each call fills a zeroed request struct of its own; the shell writes its abort flag back into
 * that struct, and the result is read from there afterwards.
 */
#include <cstddef>
#include <cstdint>

#include "platform/recyclebin.h"
#include "platform/winapi.h"

namespace platform {

namespace {

// SHFILEOPSTRUCTW as the 64-bit shell reads it; declared here with its
// documented layout, so the call does not depend on the shell's headers.
struct shFileOpStructW {
  void* hwnd;
  uint32_t wFunc;
  const char16_t* pFrom;
  const char16_t* pTo;
  uint16_t fFlags;
  int32_t fAnyOperationsAborted;
  void* hNameMappings;
  const char16_t* lpszProgressTitle;
};
// Four bytes after wFunc and two after fFlags are padding: fFlags ends at 34, but the next 32-bit
// field must start at 36.
static_assert(sizeof(shFileOpStructW) == 56, "SHFILEOPSTRUCTW is 56 bytes on 64-bit Windows");
static_assert(offsetof(shFileOpStructW, hwnd) == 0);
static_assert(offsetof(shFileOpStructW, wFunc) == 8);
static_assert(offsetof(shFileOpStructW, pFrom) == 16);
static_assert(offsetof(shFileOpStructW, pTo) == 24);
static_assert(offsetof(shFileOpStructW, fFlags) == 32);
static_assert(offsetof(shFileOpStructW, fAnyOperationsAborted) == 36);
static_assert(offsetof(shFileOpStructW, hNameMappings) == 40);
static_assert(offsetof(shFileOpStructW, lpszProgressTitle) == 48);

constexpr uint32_t kFoDelete = 3;
constexpr uint16_t kFofSilent = 0x4;
constexpr uint16_t kFofNoConfirmation = 0x10;
constexpr uint16_t kFofAllowUndo = 0x40;
constexpr uint16_t kFofNoErrorUi = 0x400;
static_assert((kFofAllowUndo | kFofNoConfirmation | kFofSilent | kFofNoErrorUi) == 0x0454);

using ShFileOperationW = int(WINAPI*)(shFileOpStructW*);

}  // namespace

base::Result<ShellDeleteResult> ShellDeleteToRecycleBin(const std::u16string& names) {
  // Runs once, even when threads race here; a failed lookup is kept too, so later calls return the
  // same error.
  static ShFileOperationW call = [] {
    HMODULE shell = ::LoadLibraryW(L"shell32.dll");
    return shell == nullptr
               ? nullptr
               : reinterpret_cast<ShFileOperationW>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHFileOperationW")));
  }();
  if (call == nullptr) return base::Error::New("recycle bin unavailable: shell32.dll has no SHFileOperationW");
  shFileOpStructW op{};
  op.hwnd = nullptr;
  op.wFunc = kFoDelete;
  op.pFrom = names.c_str();
  op.pTo = nullptr;
  op.fFlags = kFofAllowUndo | kFofNoConfirmation | kFofSilent | kFofNoErrorUi;
  ShellDeleteResult r;
  r.code = call(&op);
  r.aborted = op.fAnyOperationsAborted != 0;
  return r;
}

}  // namespace platform
