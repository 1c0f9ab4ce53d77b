// A library that a save's process loads first (LD_PRELOAD) to see the system calls the save makes
// on the files of one folder, and to make one of them fail or end the process. Environment:
//   QUILLMOOR_FAULT_DIR  the folder (an absolute path): calls on paths in it and on descriptors
//                        opened there are counted, 1, 2, ...; others pass untouched
//   QUILLMOOR_FAULT_AT   the count of the call to fault (0 or unset: none)
//   QUILLMOOR_FAULT      what that call does instead of its work: "errno:N" fails with errno N,
//                        "dying:N" fails it and every counted call after it so (a disk gone
//                        bad), "kill" ends the process (SIGKILL) before it, "torn" writes half of
//                        what a write asks and then ends the process, "short" reads nothing (a
//                        file that ends early)
//   QUILLMOOR_FAULT_LOG  a file that gets the name of every counted call, one a line, when the
//                        process exits (or, for the call that ends it, before that)
// Flushes are never passed on: the kernel keeps what a killed process wrote, so a flush adds
// nothing to what the tests see, only the disk's time.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <string>

namespace {

struct Shim {
  std::string dir;
  long fault_at = 0;
  std::string fault;
  std::string log_path;
  std::string log;
  long count = 0;
  std::bitset<4096> watched;

  Shim() {
    const char* d = getenv("QUILLMOOR_FAULT_DIR");
    const char* at = getenv("QUILLMOOR_FAULT_AT");
    const char* f = getenv("QUILLMOOR_FAULT");
    const char* l = getenv("QUILLMOOR_FAULT_LOG");
    if (d) dir = d;
    if (at) fault_at = strtol(at, nullptr, 10);
    if (f) fault = f;
    if (l) log_path = l;
  }
  ~Shim() { write_log(); }

  void write_log() {
    if (log_path.empty() || log.empty()) return;
    using Open = int (*)(const char*, int, ...);
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    static const auto real_write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    const int fd = real_open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    real_write(fd, log.data(), log.size());
    ::close(fd);
    log.clear();
  }

  bool in_dir(const char* path) const {
    if (dir.empty() || !path) return false;
    const std::size_t n = dir.size();
    return strncmp(path, dir.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/');
  }
  bool is_watched(int fd) const { return fd >= 0 && fd < 4096 && watched[fd]; }
  void watch(int fd, bool on) {
    if (fd >= 0 && fd < 4096) watched[fd] = on;
  }
};

Shim& shim() {
  static Shim instance;
  return instance;
}

enum class Action { pass, fail, kill, torn, short_read };

// Counts a call that touches the folder and says what it does.
Action step(const char* name) {
  Shim& s = shim();
  s.log.append(name).push_back('\n');
  const bool dying = s.fault.rfind("dying:", 0) == 0;
  if (++s.count != s.fault_at && !(dying && s.fault_at > 0 && s.count > s.fault_at)) {
    return Action::pass;
  }
  if (s.fault == "kill" || s.fault == "torn") {
    s.write_log();
    if (s.fault == "kill") kill(getpid(), SIGKILL);
    return Action::torn;
  }
  if (s.fault == "short") return Action::short_read;
  if (s.fault.rfind("errno:", 0) == 0 || dying) {
    errno = static_cast<int>(strtol(s.fault.c_str() + 6, nullptr, 10));
    return Action::fail;
  }
  return Action::pass;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A call on a path: counted when the path lies in the folder.
template <typename Result, typename Call>
Result on_path(const char* name, const char* path, Result failed, Call call) {
  if (!shim().in_dir(path)) return call();
  const Action action = step(name);
  if (action == Action::fail) return failed;
  if (action == Action::torn) kill(getpid(), SIGKILL);
  return call();
}

// A call on a descriptor: counted when the descriptor was opened in the folder.
template <typename Result, typename Call>
Result on_fd(const char* name, int fd, Result failed, Call call) {
  if (!shim().is_watched(fd)) return call();
  const Action action = step(name);
  if (action == Action::fail) return failed;
  if (action == Action::torn) kill(getpid(), SIGKILL);
  return call();
}

int opened(const char* path, int fd) {
  if (fd >= 0 && shim().in_dir(path)) shim().watch(fd, true);
  return fd;
}

int open_with(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  return on_path<int>(name, path, -1, [&] {
    using Openat = int (*)(int, const char*, int, ...);
    static const auto real_openat = real<Openat>("openat");
    return opened(path, real_openat(dirfd, path, flags, mode));
  });
}

// The writes: a torn one writes the first half and ends the process.
template <typename Call>
ssize_t on_write(const char* name, int fd, size_t length, Call call) {
  if (!shim().is_watched(fd)) return call(length);
  const Action action = step(name);
  if (action == Action::fail) return -1;
  if (action == Action::torn) {
    if (length > 1) call(length / 2);
    kill(getpid(), SIGKILL);
  }
  return call(length);
}

mode_t mode_of(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_with("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_with("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_with("open", dirfd, path, flags, mode);
}

int mkostemp(char* path, int flags) {
  return on_path<int>("mkostemp", path, -1, [&] {
    static const auto real_mkostemp = real<int (*)(char*, int)>("mkostemp");
    return opened(path, real_mkostemp(path, flags));
  });
}

DIR* opendir(const char* path) {
  return on_path<DIR*>("opendir", path, nullptr,
                       [&] { return real<DIR* (*)(const char*)>("opendir")(path); });
}

int close(int fd) {
  static const auto real_close = real<int (*)(int)>("close");
  if (!shim().is_watched(fd)) return real_close(fd);
  shim().watch(fd, false);
  const Action action = step("close");
  if (action == Action::torn) kill(getpid(), SIGKILL);
  const int closed = real_close(fd);  // a failing close still closes the descriptor
  return action == Action::fail ? -1 : closed;
}

ssize_t pread(int fd, void* buffer, size_t length, off_t offset) {
  static const auto real_pread = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (!shim().is_watched(fd)) return real_pread(fd, buffer, length, offset);
  const Action action = step("pread");
  if (action == Action::fail) return -1;
  if (action == Action::short_read) return 0;
  if (action == Action::torn) kill(getpid(), SIGKILL);
  return real_pread(fd, buffer, length, offset);
}

ssize_t pread64(int fd, void* buffer, size_t length, off_t offset) {
  return pread(fd, buffer, length, offset);
}

ssize_t pwrite(int fd, const void* data, size_t length, off_t offset) {
  static const auto real_pwrite = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return on_write("pwrite", fd, length, [&](size_t n) { return real_pwrite(fd, data, n, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t length, off_t offset) {
  return pwrite(fd, data, length, offset);
}

ssize_t write(int fd, const void* data, size_t length) {
  static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
  return on_write("write", fd, length, [&](size_t n) { return real_write(fd, data, n); });
}

int fsync(int fd) {
  return on_fd<int>("fsync", fd, -1, [] { return 0; });
}
int fdatasync(int fd) {
  return on_fd<int>("fdatasync", fd, -1, [] { return 0; });
}

int fstat(int fd, struct stat* info) {
  return on_fd<int>("fstat", fd, -1,
                    [&] { return real<int (*)(int, struct stat*)>("fstat")(fd, info); });
}

int stat(const char* path, struct stat* info) {
  return on_path<int>("stat", path, -1,
                      [&] { return real<int (*)(const char*, struct stat*)>("stat")(path, info); });
}

int lstat(const char* path, struct stat* info) {
  return on_path<int>("lstat", path, -1, [&] {
    return real<int (*)(const char*, struct stat*)>("lstat")(path, info);
  });
}

int access(const char* path, int mode) {
  return on_path<int>("access", path, -1,
                      [&] { return real<int (*)(const char*, int)>("access")(path, mode); });
}

int flock(int fd, int operation) {
  return on_fd<int>("flock", fd, -1,
                    [&] { return real<int (*)(int, int)>("flock")(fd, operation); });
}

int fchmod(int fd, mode_t mode) {
  return on_fd<int>("fchmod", fd, -1,
                    [&] { return real<int (*)(int, mode_t)>("fchmod")(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
  return on_fd<int>("fchown", fd, -1,
                    [&] { return real<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group); });
}

int posix_fadvise(int fd, off_t offset, off_t length, int advice) {
  // Returns its error rather than setting errno.
  if (!shim().is_watched(fd)) {
    return real<int (*)(int, off_t, off_t, int)>("posix_fadvise")(fd, offset, length, advice);
  }
  const Action action = step("posix_fadvise");
  if (action == Action::fail) return errno;
  if (action == Action::torn) kill(getpid(), SIGKILL);
  return real<int (*)(int, off_t, off_t, int)>("posix_fadvise")(fd, offset, length, advice);
}

int rename(const char* from, const char* to) {
  return on_path<int>("rename", from, -1,
                      [&] { return real<int (*)(const char*, const char*)>("rename")(from, to); });
}

int unlink(const char* path) {
  return on_path<int>("unlink", path, -1,
                      [&] { return real<int (*)(const char*)>("unlink")(path); });
}

char* realpath(const char* path, char* resolved) {
  return on_path<char*>("realpath", path, nullptr, [&] {
    return real<char* (*)(const char*, char*)>("realpath")(path, resolved);
  });
}

}  // extern "C"
