// Runs a command in which some system calls fail, in that command and in
// every process it starts: a seccomp filter, which needs no privilege.
//
//   failing_calls reads COMMAND [ARGS...]      every read of standard input
//                                              fails with EINTR, as a file of
//                                              a user-space file system can
//   failing_calls processes COMMAND [ARGS...]  no process can be made (EAGAIN),
//                                              as under ulimit -u
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this processor"
#endif

namespace {

using Program = std::vector<sock_filter>;

// Other architectures' calls go on; the call's number is loaded.
Program start() {
  return {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
}

// read(0, ...) fails with EINTR. The low half of the descriptor argument is
// read, which is all of it for descriptor 0 on these little-endian
// processors.
Program failing_reads() {
  Program program = start();
  program.insert(program.end(),
                 {
                     BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 0, 3),
                     BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
                     BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
                     BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINTR),
                     BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                 });
  return program;
}

// Every call that makes a process fails with EAGAIN.
Program failing_processes() {
  std::vector<unsigned> calls = {__NR_clone, __NR_clone3};
#ifdef __NR_fork
  calls.push_back(__NR_fork);
#endif
#ifdef __NR_vfork
  calls.push_back(__NR_vfork);
#endif
  Program program = start();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // To the refusal after the other comparisons, or on to the next.
    const auto to_refusal = static_cast<unsigned char>(calls.size() - i);
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], to_refusal, 0));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN));
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  const bool reads = argc >= 3 && std::strcmp(argv[1], "reads") == 0;
  if (argc < 3 || (!reads && std::strcmp(argv[1], "processes") != 0)) {
    std::fprintf(stderr, "usage: failing_calls reads|processes COMMAND [ARGS...]\n");
    return 2;
  }
  Program program = reads ? failing_reads() : failing_processes();
  const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::perror("failing_calls: seccomp");
    return 125;
  }
  execvp(argv[2], argv + 2);
  std::perror("failing_calls: exec");
  return 127;
}
