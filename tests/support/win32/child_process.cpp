/*
 * Starts a child with CreateProcessW and tracks it through its process handle and the read end of
 * a pipe on its standard output. Handles meant for the child are made inheritable, and the parent
 * closes its copies after the start. kill() ends in wait(), which stores the exit code and sets
 * `ended`, so later calls answer from the stored state. Both handles stay open until the
 * destructor, after its last kill().
 */
#include "child_process.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/utf16_path.h"

namespace quillmoor::testing {

struct ChildProcess::Handle {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  bool ended = false;
  int exit_code = -1;
};

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

namespace {

// This process's environment block with `extra` entries added after its own.
std::wstring environment_block(const std::vector<std::string>& extra) {
  // Entries lie end to end, each closed by a null, with one more null closing the block: A=1 and
  // B=2 give "A=1\0B=2\0\0".
  std::wstring block;
  if (wchar_t* own = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
      block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(own);
  }
  for (const std::string& entry : extra) {
    block.append(utf16_from_utf8(entry).value_or(L"")).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& command,
                                                  const std::vector<std::string>& environment) {
  std::wstring line;
  for (const std::string& argument : command) {
    const auto wide = utf16_from_utf8(argument);
    if (!wide || argument.find('"') != std::string::npos) return nullptr;
    // Each argument is quoted so that spaces do not split it: the arguments C:\my dir\a.exe and 7
    // become "C:\my dir\a.exe" "7".
    line += (line.empty() ? L"\"" : L" \"") + *wide + L"\"";
  }
  if (line.empty()) return nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return nullptr;
  // CreatePipe made both ends inheritable; the child should get only the write end.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  // Opened for writing as well as reading, since it also stands in for standard error when that
  // cannot be duplicated.
  const HANDLE null_device =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE error = nullptr;
  // The duplicate is inheritable whether or not the original is, and can be closed without
  // touching this process's own standard error.
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                       &error, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    DuplicateHandle(GetCurrentProcess(), null_device, GetCurrentProcess(), &error, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device;
  startup.hStdOutput = write_end;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  std::wstring block = environment_block(environment);
  // CreateProcessW may modify the command line, hence the writable buffer. The flag tells it that
  // the environment block holds wide characters.
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                     block.data(), nullptr, &startup, &process);
  // Read at once, because the CloseHandle calls below could replace the error.
  const DWORD start_error = GetLastError();
  // With this copy left open, wait_for_byte() would block forever on a child that ended without
  // writing.
  CloseHandle(write_end);
  CloseHandle(null_device);
  CloseHandle(error);
  if (!started) {
    CloseHandle(read_end);
    std::fprintf(stderr, "cannot start %s: Windows error %lu\n", command[0].c_str(), start_error);
    return nullptr;
  }
  CloseHandle(process.hThread);
  auto handle = std::make_unique<Handle>();
  handle->process = process.hProcess;
  handle->output = read_end;
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(handle)));
}

ChildProcess::~ChildProcess() {
  kill();
  CloseHandle(handle_->output);
  CloseHandle(handle_->process);
}

bool ChildProcess::wait_for_byte() {
  char byte;
  DWORD n = 0;
  // Once the last writer is gone ReadFile fails with a broken pipe, which gives false.
  return ReadFile(handle_->output, &byte, 1, &n, nullptr) && n == 1;
}

bool ChildProcess::kill() {
  if (handle_->ended) return false;
  // A zero timeout only polls. A child that has already ended keeps its own exit code, while one
  // terminated here gets 1.
  const bool running = WaitForSingleObject(handle_->process, 0) == WAIT_TIMEOUT;
  if (running) TerminateProcess(handle_->process, 1);
  // TerminateProcess returns before the process is fully gone, so this waits for its end.
  wait();
  return running;
}

int ChildProcess::wait() {
  if (handle_->ended) return handle_->exit_code;
  DWORD code = 0;
  WaitForSingleObject(handle_->process, INFINITE);
  GetExitCodeProcess(handle_->process, &code);
  handle_->ended = true;
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  handle_->exit_code = static_cast<int>(code);
  return handle_->exit_code;
}

}  // namespace quillmoor::testing
