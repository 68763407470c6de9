/*
 * Holds a new temporary file as a Windows handle and a name, with access limited to the current
 * user from the moment it exists. Create passes the OwnerOnly descriptor to CreateFileW, so there
 * is no later step that narrows the permissions. The handle shares nothing, so Close has to come
 * before ReplaceInto, and the destructor likewise closes before it deletes.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/privatewrite.h"
#include "platform/winapi.h"

namespace platform {

namespace {

base::Error osError(const char* op, const std::string& path, DWORD code) {
  return base::Errorf("%s %s: %s", op, path.c_str(), win::ErrorText(code).c_str());
}

HANDLE asHandle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }

// A security descriptor whose access list grants the current user alone
// full control and inherits nothing from the folder.
class OwnerOnly {
 public:
  // Returns ERROR_SUCCESS or the failing step's code. The structures are chained by pointer,
  // attrs_ to sd_ and sd_ to the list in acl_, so this object must stay in place and alive until
  // CreateFileW has returned.
  DWORD build() {
    if (DWORD rc = acl_.Build(false); rc != ERROR_SUCCESS) return rc;
    if (!::InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&sd_, TRUE, acl_.acl(), FALSE) ||
        !::SetSecurityDescriptorControl(&sd_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return ::GetLastError();
    }
    attrs_.nLength = sizeof attrs_;
    attrs_.lpSecurityDescriptor = &sd_;
    attrs_.bInheritHandle = FALSE;
    return ERROR_SUCCESS;
  }
  SECURITY_ATTRIBUTES* attributes() { return &attrs_; }

 private:
  win::OwnerOnlyAcl acl_;
  SECURITY_DESCRIPTOR sd_{};
  SECURITY_ATTRIBUTES attrs_{};
};

}  // namespace

const base::Error& PrivateTempFile::ErrExists() {
  static const base::Error exists = base::Error::New("file exists");
  return exists;
}

base::Result<PrivateTempFile> PrivateTempFile::Create(const std::string& path) {
  OwnerOnly security;
  // Fails before any file is made, so there is nothing to remove.
  if (DWORD rc = security.build(); rc != ERROR_SUCCESS) return osError("chmod", path, rc);
  HANDLE h = ::CreateFileW(win::FilePath(path).c_str(), GENERIC_WRITE | DELETE, 0, security.attributes(),
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    // Both codes mean the name is taken, and wrapping ErrExists lets a caller tell that from other
    // failures.
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) {
      return base::Error::Wrap(osError("open", path, err).message(), ErrExists());
    }
    return osError("open", path, err);
  }
  return PrivateTempFile(static_cast<long long>(reinterpret_cast<intptr_t>(h)), path);
}

PrivateTempFile::PrivateTempFile(PrivateTempFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  // -1 and an empty path make the source's destructor do nothing.
  other.handle_ = -1;
  other.path_.clear();
}

PrivateTempFile::~PrivateTempFile() {
  if (handle_ != -1) ::CloseHandle(asHandle(handle_));
  if (!path_.empty()) ::DeleteFileW(win::FilePath(path_).c_str());
}

base::Status PrivateTempFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so a large buffer goes out in pieces of at most 1 GiB: 2.5
    // GiB takes at least three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(asHandle(handle_), bytes.data(), chunk, &wrote, nullptr)) {
      return osError("write", path_, ::GetLastError());
    }
    // A successful call that wrote nothing would repeat forever, so it is turned into an error.
    if (wrote == 0) return osError("write", path_, ERROR_WRITE_FAULT);
    bytes.remove_prefix(wrote);
  }
  return base::Ok();
}

base::Status PrivateTempFile::Sync() {
  if (!::FlushFileBuffers(asHandle(handle_))) return osError("sync", path_, ::GetLastError());
  return base::Ok();
}

base::Status PrivateTempFile::Close() {
  BOOL ok = ::CloseHandle(asHandle(handle_));
  handle_ = -1;
  if (!ok) return osError("close", path_, ::GetLastError());
  return base::Ok();
}

base::Status PrivateTempFile::ReplaceInto(const std::string& target) {
  if (!::MoveFileExW(win::FilePath(path_).c_str(), win::FilePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD err = ::GetLastError();
    return base::Errorf("rename %s %s: %s", path_.c_str(), target.c_str(), win::ErrorText(err).c_str());
  }
  // The old name is gone after the move; clearing it leaves the destructor nothing to delete.
  path_.clear();
  return base::Ok();
}

}  // namespace platform
