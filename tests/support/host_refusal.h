// A host that says no, for tests: a child process in which the host itself
// refuses what a test names, as a bookkeeper's machine would. Not the
// emulated drive's faults: the real calls fail with the real errno.
//
// - as_other_user(folders): the child cannot write `folders` (as root it
//   becomes the user nobody, to whom a folder the test made is read only;
//   as anybody else the folders are made read only for their owner);
// - mount_read_only(folder): the child sees `folder` through a read-only
//   bind mount in a mount namespace of its own (EROFS, also for root);
// - refuse(calls, errno): from then on the child's calls of those kinds
//   fail with `errno` (a seccomp filter), for what no permission can make
//   fail: a flush that answers EIO, a write that finds the disk or the
//   quota full.
//
// Each returns false when the host will not set it up; the tests then fail
// (never skip): every machine this project is built on can.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

// Runs `check` in a child process; its exit status, -1 when it did not exit.
inline int in_child(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(check());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user the child becomes when it runs as root.
inline constexpr uid_t nobody = 65534;

inline bool as_other_user(const std::vector<std::filesystem::path>& folders) {
  if (::geteuid() != 0) {
    for (const auto& folder : folders)
      if (::chmod(folder.c_str(), 0555) != 0) return false;
    return true;
  }
  // What the child is to read must be readable to the user it becomes.
  for (const auto& folder : folders) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
      ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
    ::chmod(folder.c_str(), 0755);
    for (std::filesystem::path p = folder.parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path()) {
      struct stat st {};
      if (::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
        ::chmod(p.c_str(), st.st_mode | S_IXOTH);
    }
  }
  return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
         ::setresuid(nobody, nobody, nobody) == 0;
}
inline bool as_other_user(const std::filesystem::path& folder) {
  return as_other_user(std::vector<std::filesystem::path>{folder});
}

inline bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out.flush());
}

inline bool mount_read_only(const std::filesystem::path& folder) {
  // Root may have a mount namespace of its own; anybody else one inside a
  // user namespace of their own, where they are root.
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The kinds of host call refuse() makes fail.
enum class HostCall {
  open_for_writing,  // an open or create that may write (the log, a file applied)
  write,             // a write to a file (not to the test's own output)
  positioned_write,  // a write at an offset (as the files and the log are written; not a stream's)
  flush,             // fsync, fdatasync, syncfs, sync, sync_file_range
  rename_remove,     // rename and unlink
};

inline bool refuse(std::initializer_list<HostCall> calls, int error) {
#if defined(__x86_64__)
  constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t arch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  constexpr uint32_t nr_at = offsetof(struct seccomp_data, nr);
  constexpr uint32_t arch_at = offsetof(struct seccomp_data, arch);
  const auto arg_at = [](uint32_t i) { return uint32_t(offsetof(struct seccomp_data, args) + 8 * i); };
  const uint32_t refused = SECCOMP_RET_ERRNO | (uint32_t(error) & SECCOMP_RET_DATA);
  const uint32_t write_flags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arch_at),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // One rule a call: the call's number, then what of its arguments makes
  // it refused. At most one rule matches a call, so each ends in a return.
  enum class When { always, fd_past_output, write_flags_at_1, write_flags_at_2 };
  const auto rule = [&](long call, When when) {
    std::vector<sock_filter> body;
    switch (when) {
      case When::always:
        body = {BPF_STMT(BPF_RET | BPF_K, refused)};
        break;
      case When::fd_past_output:
        body = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_at(0)), BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, refused), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
        break;
      case When::write_flags_at_1:
      case When::write_flags_at_2:
        body = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg_at(when == When::write_flags_at_1 ? 1 : 2)),
                BPF_STMT(BPF_ALU | BPF_AND | BPF_K, write_flags),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0), BPF_STMT(BPF_RET | BPF_K, refused),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
        break;
    }
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, nr_at));
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, uint8_t(body.size())));
    f.insert(f.end(), body.begin(), body.end());
  };
  for (const HostCall c : calls) switch (c) {
      case HostCall::open_for_writing:
#ifdef SYS_open
        rule(SYS_open, When::write_flags_at_1);
        rule(SYS_creat, When::always);
#endif
        rule(SYS_openat, When::write_flags_at_2);
        break;
      case HostCall::write:
        for (long call : {SYS_write, SYS_writev, SYS_pwrite64, SYS_pwritev, SYS_pwritev2})
          rule(call, When::fd_past_output);
        break;
      case HostCall::positioned_write:
        for (long call : {SYS_pwrite64, SYS_pwritev, SYS_pwritev2}) rule(call, When::always);
        break;
      case HostCall::flush:
        for (long call : {SYS_fsync, SYS_fdatasync, SYS_syncfs, SYS_sync, SYS_sync_file_range})
          rule(call, When::always);
        break;
      case HostCall::rename_remove:
#ifdef SYS_rename
        rule(SYS_rename, When::always);
        rule(SYS_unlink, When::always);
#endif
        for (long call : {SYS_renameat, SYS_renameat2, SYS_unlinkat}) rule(call, When::always);
        break;
    }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

#ifdef INVCTL_BINARY
// invctl headless on `machine` typing `keys`, in a child process that first
// takes the host's refusal `refuse` (none when null): its standard output,
// error and screens go to `out_prefix` + ".stdout", ".stderr" and
// ".screens", made before the refusal (which may keep the child out of the
// folder they lie in). Its exit status; 99 when the refusal could not be
// set up.
inline int refused_invctl(const std::filesystem::path& machine, const std::filesystem::path& keys,
                          const std::filesystem::path& out_prefix, const std::function<bool()>& refuse) {
  return in_child([&] {
    const std::string screens = out_prefix.string() + ".screens";
    const std::string out = out_prefix.string() + ".stdout";
    const std::string err = out_prefix.string() + ".stderr";
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) return 98;
    ::close(::open(screens.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    ::chmod(screens.c_str(), 0666);
    if (refuse && !refuse()) return 99;
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    const std::string machine_arg = machine.string(), keys_arg = keys.string();
    const char* argv[] = {INVCTL_BINARY,    "--machine", machine_arg.c_str(), "--keys",
                          keys_arg.c_str(), "--screens", screens.c_str(),     nullptr};
    ::execv(INVCTL_BINARY, const_cast<char* const*>(argv));
    return 97;
  });
}
#endif

}  // namespace test_support
