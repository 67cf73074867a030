// Built into the test programs of the thread-sanitizer build only.
//
// The toolkit starts a process with a clone that shares the parent's memory
// (vfork semantics). The child then runs the sanitizer's hooks on the
// parent's bookkeeping, and every report after the first process start is
// noise. Here such a clone becomes a plain fork, which the sanitizer knows.

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK)) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(fn(arg));
        // The kernel would have put the child's pidfd where the parent's thread id goes.
        if (child > 0 && (flags & CLONE_PIDFD) && parentTid)
            *parentTid = static_cast<pid_t>(::syscall(SYS_pidfd_open, child, 0));
        return child;
    }
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
