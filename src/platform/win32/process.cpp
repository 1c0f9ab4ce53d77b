#include "platform/process.h"

#include <windows.h>

#include <cstddef>

#include "platform/win32/utf16_path.h"

namespace quillmoor {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  HANDLE* out() {
    reset();
    return &handle_;
  }
  void reset() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// argv[0] is split off by CommandLineToArgvW without backslash rules: it runs to the next quote.
// A program path cannot hold a quote, so plain quoting is exact.
void append_program(std::wstring& line, const std::wstring& program) {
  line += L'"';
  line += program;
  line += L'"';
}

// The inverse of CommandLineToArgvW for every later argument: backslashes are literal unless a
// quote follows them, so a run of them before a quote (or before the closing quote) is doubled.
void append_argument(std::wstring& line, const std::wstring& argument) {
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The program for lpApplicationName, which never searches anywhere. CreateProcessW cannot start
// every long path: the 8.3 form (where the volume keeps such names) is the most widely accepted,
// the extended-length form serves where there is none.
std::optional<std::wstring> application_name(const std::string& program) {
  std::optional<std::wstring> path = win32_path(program);
  if (!path || !path->starts_with(L"\\\\?\\")) return path;
  std::wstring short_form(path->size() + 1, L'\0');
  const DWORD n =
      GetShortPathNameW(path->c_str(), short_form.data(), static_cast<DWORD>(short_form.size()));
  if (n == 0 || n >= short_form.size()) return path;
  short_form.resize(n);
  if (short_form.starts_with(L"\\\\?\\UNC\\")) {
    short_form.replace(0, 8, L"\\\\");
  } else if (short_form.starts_with(L"\\\\?\\")) {
    short_form.erase(0, 4);
  }
  return short_form.size() < MAX_PATH ? short_form : *path;
}

std::optional<std::wstring> command_line(const std::vector<std::string>& command) {
  std::wstring line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const std::optional<std::wstring> argument = utf16_from_utf8(command[i]);
    if (!argument) return std::nullopt;
    if (i == 0) {
      append_program(line, *argument);
    } else {
      append_argument(line, *argument);
    }
  }
  return line;
}

// The null device, opened inheritable: it only ever goes into a child's explicit handle list.
Handle open_null_device() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                            nullptr));
}

struct ChildStreams {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

// Starts the command with the given standard streams, which must be inheritable. The explicit
// handle list keeps every other inheritable handle of the process (another thread's pipe above
// all) out of this child. Returns the process handle, or none.
std::optional<HANDLE> start(const std::vector<std::string>& command, const ChildStreams& streams) {
  if (command.empty()) return std::nullopt;
  const std::optional<std::wstring> program = application_name(command[0]);
  std::optional<std::wstring> line = command_line(command);
  if (!program || !line) return std::nullopt;

  HANDLE inherited[3];
  std::size_t count = 0;
  for (const HANDLE handle : {streams.input, streams.output, streams.error}) {
    bool seen = false;
    for (std::size_t i = 0; i < count; ++i) seen = seen || inherited[i] == handle;
    if (!seen) inherited[count++] = handle;
  }

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::byte> storage(size);
  const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return std::nullopt;
  const bool listed =
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                count * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.error;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  // EXTENDED_STARTUPINFO_PRESENT only says that the structure carries the handle list.
  const bool started = listed && CreateProcessW(program->c_str(), line->data(), nullptr, nullptr,
                                                TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                                nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  if (!started) return std::nullopt;
  CloseHandle(process.hThread);
  return process.hProcess;
}

std::optional<int> wait_for_exit(HANDLE process) {
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &code)) {
    return std::nullopt;
  }
  return static_cast<int>(code);
}

bool read_to_end(HANDLE pipe, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr))
      return GetLastError() == ERROR_BROKEN_PIPE;
    if (n == 0) return true;
    out.append(buffer, n);
  }
}

// An inheritable duplicate of one of the host's standard streams, or the null device.
Handle shared_stream(DWORD which, HANDLE null_device) {
  const HANDLE own = GetStdHandle(which);
  HANDLE duplicate = nullptr;
  if (own && own != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &duplicate, 0, TRUE,
                      DUPLICATE_SAME_ACCESS)) {
    return Handle(duplicate);
  }
  DuplicateHandle(GetCurrentProcess(), null_device, GetCurrentProcess(), &duplicate, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return Handle(duplicate);
}

}  // namespace

std::optional<CapturedRun> run_capturing_output(const std::vector<std::string>& command) {
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), nullptr, 0)) return std::nullopt;
  // Only the child's end becomes inheritable, and it only ever goes into that child's list.
  if (!SetHandleInformation(write_end.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return std::nullopt;
  const Handle null_device = open_null_device();
  if (!null_device.get()) return std::nullopt;

  const std::optional<HANDLE> started =
      start(command, {null_device.get(), write_end.get(), null_device.get()});
  write_end.reset();
  if (!started) return std::nullopt;
  const Handle process(*started);

  CapturedRun run;
  const bool complete = read_to_end(read_end.get(), run.standard_output);
  // Closing first lets a child still writing end on a broken pipe instead of blocking forever.
  read_end.reset();
  const std::optional<int> exit_code = wait_for_exit(process.get());
  if (!complete || !exit_code) return std::nullopt;
  run.exit_code = *exit_code;
  return run;
}

std::optional<int> run_sharing_streams(const std::vector<std::string>& command) {
  const Handle null_device = open_null_device();
  if (!null_device.get()) return std::nullopt;
  const Handle input = shared_stream(STD_INPUT_HANDLE, null_device.get());
  const Handle output = shared_stream(STD_OUTPUT_HANDLE, null_device.get());
  const Handle error = shared_stream(STD_ERROR_HANDLE, null_device.get());
  if (!input.get() || !output.get() || !error.get()) return std::nullopt;

  const std::optional<HANDLE> started = start(command, {input.get(), output.get(), error.get()});
  if (!started) return std::nullopt;
  const Handle process(*started);
  return wait_for_exit(process.get());
}

}  // namespace quillmoor
