/*
 * Patches eight file functions in the running program's import table so that calls touching one
 * folder can be counted, logged and made to fail, tear or end the process. install_fault_hooks
 * reads the settings from environment variables into the one Faults object, then swaps the table
 * entries. From there a call reaches its wrapper, which passes it straight on unless the path lies
 * in the folder or the handle was opened there; otherwise step() logs it and decides its Action.
 * The handle wrappers depend on hooked_CreateFileW, which fills the set of watched handles.
 */
#include "fault_hooks.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <set>
#include <string>

namespace quillmoor::testing {
namespace {

// The settings tests/write/posix/fault_shim.cpp takes, but for "dying" and "short", which the
// Windows run does not ask for; for the calls of this program (the library is linked into it, so
// its calls go through this program's import table).
struct Faults {
  std::wstring dir;  // lower case, without a closing separator
  // One-based number of the call to disturb; count is raised before the comparison, so 0 matches
  // no call and the run just logs.
  long at = 0;
  std::string how;
  std::string log_path;
  std::string log;
  long count = 0;
  std::set<HANDLE> watched;
};

Faults& faults() {
  static Faults instance;
  return instance;
}

constexpr UINT kKilledExitCode = 137;

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Matches the folder itself and what lies under it, ending the prefix at a separator: with dir
// c:\tmp\a, C:\Tmp\A\book.mp3 matches and c:\tmp\ab does not.
bool in_dir(const wchar_t* path) {
  if (!path || faults().dir.empty()) return false;
  std::wstring text = lower(path);
  if (text.rfind(L"\\\\?\\", 0) == 0) text.erase(0, 4);
  const std::wstring& dir = faults().dir;
  return text.rfind(dir, 0) == 0 &&
         (text.size() == dir.size() || text[dir.size()] == L'\\' || text[dir.size()] == L'/');
}

// Clearing the text makes a second call, such as the one at exit, return early instead of
// truncating the file.
void write_log() {
  Faults& f = faults();
  if (f.log_path.empty() || f.log.empty()) return;
  std::ofstream(f.log_path, std::ios::binary) << f.log;
  f.log.clear();
}

// TerminateProcess runs no atexit handlers, so the log has to be written first.
[[noreturn]] void die() {
  write_log();
  TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  for (;;) Sleep(INFINITE);
}

enum class Action { pass, fail, torn };

Action step(const char* name) {
  Faults& f = faults();
  f.log.append(name).push_back('\n');
  // Equality picks one call: with at = 3 the third is disturbed, and the first, second and fourth
  // pass. The name is logged before this, so the log includes the disturbed call.
  if (++f.count != f.at) return Action::pass;
  if (f.how == "kill") die();
  if (f.how == "torn") return Action::torn;
  if (f.how.rfind("errno:", 0) == 0) {
    // The number is a Win32 error code despite the prefix: "errno:32" sets last error 32, which
    // the caller of a failing hooked_WriteFile then gets from GetLastError.
    SetLastError(static_cast<DWORD>(std::strtol(f.how.c_str() + 6, nullptr, 10)));
    return Action::fail;
  }
  return Action::pass;
}

bool watched(HANDLE handle) { return faults().watched.count(handle) != 0; }

decltype(&CreateFileW) real_CreateFileW;
decltype(&WriteFile) real_WriteFile;
decltype(&ReadFile) real_ReadFile;
decltype(&FlushFileBuffers) real_FlushFileBuffers;
decltype(&SetFileInformationByHandle) real_SetFileInformationByHandle;
decltype(&MoveFileExW) real_MoveFileExW;
decltype(&DeleteFileW) real_DeleteFileW;
decltype(&CloseHandle) real_CloseHandle;

HANDLE WINAPI hooked_CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE model) {
  if (!in_dir(name))
    return real_CreateFileW(name, access, share, security, disposition, flags, model);
  const Action action = step("CreateFileW");
  if (action == Action::fail) return INVALID_HANDLE_VALUE;
  if (action == Action::torn) die();
  const HANDLE handle = real_CreateFileW(name, access, share, security, disposition, flags, model);
  if (handle != INVALID_HANDLE_VALUE) faults().watched.insert(handle);
  return handle;
}

BOOL WINAPI hooked_WriteFile(HANDLE file, LPCVOID data, DWORD length, LPDWORD written,
                             LPOVERLAPPED at) {
  if (!watched(file)) return real_WriteFile(file, data, length, written, at);
  const Action action = step("WriteFile");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) {
    // Half the data, rounded down, is written before the process ends: of 5 bytes 2 are passed on,
    // and of a single byte nothing.
    if (length > 1) real_WriteFile(file, data, length / 2, written, at);
    die();
  }
  return real_WriteFile(file, data, length, written, at);
}

BOOL WINAPI hooked_ReadFile(HANDLE file, LPVOID out, DWORD length, LPDWORD got, LPOVERLAPPED at) {
  if (!watched(file)) return real_ReadFile(file, out, length, got, at);
  const Action action = step("ReadFile");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) die();
  return real_ReadFile(file, out, length, got, at);
}

// As on Linux, flushes are not passed on: they add the disk's time and nothing the test sees.
BOOL WINAPI hooked_FlushFileBuffers(HANDLE file) {
  if (!watched(file)) return real_FlushFileBuffers(file);
  const Action action = step("FlushFileBuffers");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) die();
  return TRUE;
}

BOOL WINAPI hooked_SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind,
                                              LPVOID info, DWORD size) {
  if (!watched(file)) return real_SetFileInformationByHandle(file, kind, info, size);
  const Action action = step("SetFileInformationByHandle");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) die();
  return real_SetFileInformationByHandle(file, kind, info, size);
}

BOOL WINAPI hooked_MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!in_dir(from)) return real_MoveFileExW(from, to, flags);
  const Action action = step("MoveFileExW");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) die();
  return real_MoveFileExW(from, to, flags);
}

BOOL WINAPI hooked_DeleteFileW(LPCWSTR name) {
  if (!in_dir(name)) return real_DeleteFileW(name);
  const Action action = step("DeleteFileW");
  if (action == Action::fail) return FALSE;
  if (action == Action::torn) die();
  return real_DeleteFileW(name);
}

BOOL WINAPI hooked_CloseHandle(HANDLE handle) {
  if (!watched(handle)) return real_CloseHandle(handle);
  // Windows may give the same handle value to a later file, which would be counted by mistake if
  // the old entry stayed.
  faults().watched.erase(handle);
  const Action action = step("CloseHandle");
  if (action == Action::torn) die();
  const BOOL closed = real_CloseHandle(handle);  // a failing close still closes the handle
  return action == Action::fail ? FALSE : closed;
}

// Points this program's import of `function` at `hook`; the real function lands in `real`.
template <typename Function>
void hook(const char* function, Function hook_function, Function& real) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name; ++module) {
    if (!module->OriginalFirstThunk) continue;  // no names to find the function by
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    // The two arrays run in parallel: names still holds the import names after the loader has
    // written the functions' addresses into slots.
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An ordinal import holds a number where the others hold an offset, so it must not be
      // followed to a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), function) != 0) continue;
      DWORD protection = 0;
      // The loader may leave this page read-only, so writing the slot needs the protection lifted
      // and then put back.
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
      real = reinterpret_cast<Function>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook_function);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
    }
  }
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Call it once: a second pass would take the wrappers for the real functions, and they would call
// themselves. Without a folder setting nothing is patched.
void install_fault_hooks() {
  const std::string dir = variable("QUILLMOOR_FAULT_DIR");
  if (dir.empty()) return;
  Faults& f = faults();
  f.dir = lower(std::wstring(dir.begin(), dir.end()));  // ASCII: the test's temporary folder
  while (!f.dir.empty() && (f.dir.back() == L'\\' || f.dir.back() == L'/')) f.dir.pop_back();
  f.at = std::strtol(variable("QUILLMOOR_FAULT_AT").c_str(), nullptr, 10);
  f.how = variable("QUILLMOOR_FAULT");
  f.log_path = variable("QUILLMOOR_FAULT_LOG");
  // faults() has been constructed by now, and exit undoes things in reverse order, so the log
  // still exists when this handler runs.
  std::atexit(write_log);
  SetStdHandle(STD_ERROR_HANDLE, CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  hook("CreateFileW", &hooked_CreateFileW, real_CreateFileW);
  hook("WriteFile", &hooked_WriteFile, real_WriteFile);
  hook("ReadFile", &hooked_ReadFile, real_ReadFile);
  hook("FlushFileBuffers", &hooked_FlushFileBuffers, real_FlushFileBuffers);
  hook("SetFileInformationByHandle", &hooked_SetFileInformationByHandle,
       real_SetFileInformationByHandle);
  hook("MoveFileExW", &hooked_MoveFileExW, real_MoveFileExW);
  hook("DeleteFileW", &hooked_DeleteFileW, real_DeleteFileW);
  hook("CloseHandle", &hooked_CloseHandle, real_CloseHandle);
}

}  // namespace quillmoor::testing
