#include "platform/win32/access_rules.h"

#include <aclapi.h>

#include <memory>
#include <string>

#include "platform/win32/os_error.h"

namespace quillmoor {
namespace {

struct SecurityApi {
  decltype(&GetSecurityInfo) get_security_info = nullptr;
  decltype(&SetSecurityInfo) set_security_info = nullptr;
  decltype(&GetSecurityDescriptorControl) get_descriptor_control = nullptr;

  bool complete() const { return get_security_info && set_security_info && get_descriptor_control; }
};

template <typename Function>
void resolve(HMODULE module, const char* name, Function& function) {
  // GetProcAddress hands back a generic pointer; the declaration above gives its real type.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once and kept for the life of the process, by its full System32 path, so a DLL of the
// same name beside the host or in the current folder is never picked up (the search flag for
// that needs an update on Vista and 7).
const SecurityApi& security_api() {
  static const SecurityApi api = [] {
    SecurityApi loaded;
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return loaded;
    const HMODULE module = LoadLibraryW((std::wstring(system, length) + L"\\advapi32.dll").c_str());
    if (!module) return loaded;
    resolve(module, "GetSecurityInfo", loaded.get_security_info);
    resolve(module, "SetSecurityInfo", loaded.set_security_info);
    resolve(module, "GetSecurityDescriptorControl", loaded.get_descriptor_control);
    return loaded;
  }();
  return api;
}

}  // namespace

Status copy_access_rules(HANDLE from, HANDLE to) {
  const SecurityApi& api = security_api();
  if (!api.complete()) return Status::failure("the system's access-rule functions are missing");

  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = api.get_security_info(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return Status::failure(os_error_text(got));
  const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, &LocalFree);

  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!dacl || !api.get_descriptor_control(descriptor, &control, &revision)) {
    return Status::success();
  }
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD set =
      api.set_security_info(to, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
  if (set != ERROR_SUCCESS) return Status::failure(os_error_text(set));
  return Status::success();
}

}  // namespace quillmoor
