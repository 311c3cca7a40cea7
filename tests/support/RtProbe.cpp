// The real-time probe's interposer (see RtProbe.h). Every interposed function forwards to the C
// library: the allocation functions to glibc's exported __libc_* entry points (so that nothing
// here needs dlsym before the first allocation), everything else to the next definition found
// with dlsym(RTLD_NEXT), resolved at load and again lazily for calls that come before that.
//
// The per-thread state is initial-exec TLS, which a preloaded library may use and which never
// allocates on first touch. A thread's first counted calls keep their stack, taken with
// backtrace() (loaded at start-up so that taking one later allocates nothing); the thread's busy
// flag keeps the probe from counting the calls it makes itself.
#undef _FORTIFY_SOURCE
#include "tests/support/RtProbe.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

extern "C" {
// These glibc entry points are declared by hand because the public headers leave them out. Calling
// them directly skips the wrappers below, so an `operator new` is not counted a second time as a
// malloc.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace
{
// Calls beyond the eighth are still counted; they just leave no stack for the report.
constexpr int keptCalls = 8;
// The depth includes the probe's own frames, which the report drops, so a caller sees slightly
// fewer than 14.
constexpr int stackDepth = 14;

// One recorded call. It holds plain data and fixed arrays, so recording needs no allocation.
struct KeptCall
{
    // A HaldenRtCountKind value, used by the report as an index into kindNames.
    int kind;
    // Stored as a bare pointer, so note() must be given text that outlives the thread's records;
    // the wrappers pass string literals.
    const char* function;
    // How many entries of `stack` backtrace() filled; those past it hold nothing usable.
    int depth;
    void* stack[stackDepth];
};

// Everything the probe knows about one thread. No other thread touches it, so no field is atomic
// or locked. On a 64-bit target a KeptCall takes 136 bytes and the whole state 1192 (104 + 8 *
// 136), which each thread pays for in static TLS; raising either constant above raises that cost.
struct ThreadState
{
    int marked;
    // Non-zero while the probe itself is calling out; note() then returns without counting.
    int busy;
    uint64_t counts[haldenRtKindCount];
    // The number of valid entries in `calls`, from 0 to keptCalls.
    int kept;
    KeptCall calls[keptCalls];
};

// Zero-initialised, so a new thread starts unmarked with no counts and no constructor has to run.
__thread ThreadState state __attribute__((tls_model("initial-exec")));

// The order must follow HaldenRtCountKind, since a kind is the index: haldenRtNew is 2 and finds
// "operator new". A new kind needs its name at the same position.
const char* const kindNames[haldenRtKindCount] = {"malloc",     "free",           "operator new",    "operator delete",
                                                  "mutex lock", "mutex try-lock", "condition wait",  "semaphore wait",
                                                  "futex wait", "blocking call",  "static first use"};

// The single place where calls are counted. The wrappers run it before they forward, so a call
// that then fails or blocks for long is already on record.
void note(int kind, const char* function)
{
    // Takes the thread's state once; the reference then serves the test, the count and the record.
    ThreadState& s = state;
    if (!s.marked || s.busy)
        return;
    // Counted before the record is tried, so the totals stay exact after the kept list is full.
    ++s.counts[kind];
    if (s.kept < keptCalls)
    {
        // Must be set before backtrace(): if that allocated or locked, the wrappers would enter
        // note() again, and without the flag the inner call would take another slot and unwind
        // once more.
        s.busy = 1;
        KeptCall& call = s.calls[s.kept++];
        call.kind = kind;
        call.function = function;
        // Called directly from note(), so the innermost frames belong to the probe;
        // halden_rt_probe_report() skips them when printing.
        call.depth = backtrace(call.stack, stackDepth);
        s.busy = 0;
    }
}

/// The next definition of `name`, resolved once.
template <typename F>
F next(std::atomic<F>& slot, const char* name)
{
    // Relaxed order is enough: two threads that both see null look up the same name and store the
    // same address, and the pointer publishes no other data.
    F f = slot.load(std::memory_order_relaxed);
    if (f == nullptr)
    {
        // RTLD_NEXT searches the objects after this one in load order, so the lookup passes over
        // the probe's own wrapper. RTLD_DEFAULT could return that wrapper, and forwarding would
        // recurse.
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

// Builds both the slot and the symbol name from one word: HALDEN_NEXT(read) becomes
// next(real_read, "read"), so the two cannot drift apart.
#define HALDEN_NEXT(name) next(real_##name, #name)
// The slot is constant-initialised to null, so a wrapper called before this library's constructors
// have run still finds a valid empty slot.
#define HALDEN_REAL(name, type) std::atomic<type> real_##name{nullptr};

using MutexFn = int (*)(pthread_mutex_t*);
using MutexTimedFn = int (*)(pthread_mutex_t*, const timespec*);
using MutexClockFn = int (*)(pthread_mutex_t*, clockid_t, const timespec*);
using RwFn = int (*)(pthread_rwlock_t*);
using RwTimedFn = int (*)(pthread_rwlock_t*, const timespec*);
using SpinFn = int (*)(pthread_spinlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using SemFn = int (*)(sem_t*);
using SemTimedFn = int (*)(sem_t*, const timespec*);
using SemClockFn = int (*)(sem_t*, clockid_t, const timespec*);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PReadFn = ssize_t (*)(int, void*, size_t, off_t);
using PWriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using VecFn = ssize_t (*)(int, const iovec*, int);
using PVecFn = ssize_t (*)(int, const iovec*, int, off_t);
using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using PollFn = int (*)(pollfd*, nfds_t, int);
using PPollFn = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
using SelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);
using PSelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);
using EpollFn = int (*)(int, epoll_event*, int, int);
using EpollPFn = int (*)(int, epoll_event*, int, int, const sigset_t*);
using NanoFn = int (*)(const timespec*, timespec*);
using ClockNanoFn = int (*)(clockid_t, int, const timespec*, timespec*);
using USleepFn = int (*)(useconds_t);
using SleepFn = unsigned (*)(unsigned);
using YieldFn = int (*)();
using JoinFn = int (*)(pthread_t, void**);
using RecvFn = ssize_t (*)(int, void*, size_t, int);
using RecvFromFn = ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*);
using RecvMsgFn = ssize_t (*)(int, msghdr*, int);
using SendFn = ssize_t (*)(int, const void*, size_t, int);
using SendToFn = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);
using SendMsgFn = ssize_t (*)(int, const msghdr*, int);
using AcceptFn = int (*)(int, sockaddr*, socklen_t*);
using Accept4Fn = int (*)(int, sockaddr*, socklen_t*, int);
using ConnectFn = int (*)(int, const sockaddr*, socklen_t);
using SyncFn = int (*)(int);
using SyscallFn = long (*)(long, ...);
using GuardFn = int (*)(int64_t*);

// One slot for each function forwarded through HALDEN_NEXT. The type must match the C library's
// signature exactly, because the cast in next() hides a mismatch from the compiler. The allocation
// functions have no slot, as they forward to the __libc_* names.
HALDEN_REAL(pthread_mutex_lock, MutexFn)
HALDEN_REAL(pthread_mutex_trylock, MutexFn)
HALDEN_REAL(pthread_mutex_timedlock, MutexTimedFn)
HALDEN_REAL(pthread_mutex_clocklock, MutexClockFn)
HALDEN_REAL(pthread_rwlock_rdlock, RwFn)
HALDEN_REAL(pthread_rwlock_wrlock, RwFn)
HALDEN_REAL(pthread_rwlock_tryrdlock, RwFn)
HALDEN_REAL(pthread_rwlock_trywrlock, RwFn)
HALDEN_REAL(pthread_rwlock_timedrdlock, RwTimedFn)
HALDEN_REAL(pthread_rwlock_timedwrlock, RwTimedFn)
HALDEN_REAL(pthread_spin_lock, SpinFn)
HALDEN_REAL(pthread_spin_trylock, SpinFn)
HALDEN_REAL(pthread_cond_wait, CondWaitFn)
HALDEN_REAL(pthread_cond_timedwait, CondTimedFn)
HALDEN_REAL(pthread_cond_clockwait, CondClockFn)
HALDEN_REAL(sem_wait, SemFn)
HALDEN_REAL(sem_trywait, SemFn)
HALDEN_REAL(sem_timedwait, SemTimedFn)
HALDEN_REAL(sem_clockwait, SemClockFn)
HALDEN_REAL(read, ReadFn)
HALDEN_REAL(write, WriteFn)
HALDEN_REAL(pread, PReadFn)
HALDEN_REAL(pread64, PReadFn)
HALDEN_REAL(pwrite, PWriteFn)
HALDEN_REAL(pwrite64, PWriteFn)
HALDEN_REAL(readv, VecFn)
HALDEN_REAL(writev, VecFn)
HALDEN_REAL(preadv, PVecFn)
HALDEN_REAL(pwritev, PVecFn)
HALDEN_REAL(open, OpenFn)
HALDEN_REAL(open64, OpenFn)
HALDEN_REAL(openat, OpenAtFn)
HALDEN_REAL(openat64, OpenAtFn)
HALDEN_REAL(creat, CreatFn)
HALDEN_REAL(poll, PollFn)
HALDEN_REAL(ppoll, PPollFn)
HALDEN_REAL(select, SelectFn)
HALDEN_REAL(pselect, PSelectFn)
HALDEN_REAL(epoll_wait, EpollFn)
HALDEN_REAL(epoll_pwait, EpollPFn)
HALDEN_REAL(nanosleep, NanoFn)
HALDEN_REAL(clock_nanosleep, ClockNanoFn)
HALDEN_REAL(usleep, USleepFn)
HALDEN_REAL(sleep, SleepFn)
HALDEN_REAL(sched_yield, YieldFn)
HALDEN_REAL(pthread_join, JoinFn)
HALDEN_REAL(__cxa_guard_acquire, GuardFn)
HALDEN_REAL(recv, RecvFn)
HALDEN_REAL(recvfrom, RecvFromFn)
HALDEN_REAL(recvmsg, RecvMsgFn)
HALDEN_REAL(send, SendFn)
HALDEN_REAL(sendto, SendToFn)
HALDEN_REAL(sendmsg, SendMsgFn)
HALDEN_REAL(accept, AcceptFn)
HALDEN_REAL(accept4, Accept4Fn)
HALDEN_REAL(connect, ConnectFn)
HALDEN_REAL(fsync, SyncFn)
HALDEN_REAL(fdatasync, SyncFn)
HALDEN_REAL(syscall, SyscallFn)

void* allocate(size_t size)
{
    // A request for 0 bytes becomes 1, so that a null result means failure and a zero-sized `new`
    // still yields a pointer of its own.
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// The aligned counterpart of allocate(). Its blocks come from the same allocator, which is why
// release() can serve both.
void* allocateAligned(size_t size, std::align_val_t alignment)
{
    void* p = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Shared by the operator delete forms. Deleting null does nothing and is not counted, matching
// free() below.
void release(void* p)
{
    if (p != nullptr)
    {
        // Noted here as a delete; going on to __libc_free rather than free() keeps the same
        // release from also counting as haldenRtFree.
        note(haldenRtDelete, "operator delete");
        __libc_free(p);
    }
}

// Tells futex operations that take or wait for something from those that wake, which stay
// uncounted. The non-waiting FUTEX_TRYLOCK_PI is grouped with the waits.
bool isFutexWait(long op)
{
    // Strips the private and realtime-clock flags, so FUTEX_WAIT_PRIVATE (128 | 0) reduces to
    // FUTEX_WAIT (0) and is recognised.
    const long command = op & FUTEX_CMD_MASK;
    return command == FUTEX_WAIT || command == FUTEX_WAIT_BITSET || command == FUTEX_LOCK_PI
           || command == FUTEX_WAIT_REQUEUE_PI || command == FUTEX_TRYLOCK_PI
#ifdef FUTEX_LOCK_PI2
           || command == FUTEX_LOCK_PI2
#endif
        ;
}

// Used for calls made through syscall() by number, which bypass the named wrappers. A number
// missing here is forwarded without being counted; futex calls are judged separately, because
// their operation decides.
bool isBlockingSyscall(long number)
{
    switch (number)
    {
    case SYS_read:
    case SYS_write:
    case SYS_readv:
    case SYS_writev:
    case SYS_pread64:
    case SYS_pwrite64:
    case SYS_open:
    case SYS_openat:
    case SYS_poll:
    case SYS_ppoll:
    case SYS_select:
    case SYS_pselect6:
    case SYS_epoll_wait:
    case SYS_epoll_pwait:
    case SYS_nanosleep:
    case SYS_clock_nanosleep:
    case SYS_sched_yield:
    case SYS_recvfrom:
    case SYS_recvmsg:
    case SYS_sendto:
    case SYS_sendmsg:
    case SYS_accept:
    case SYS_accept4:
    case SYS_connect:
    case SYS_fsync:
    case SYS_fdatasync:
        return true;
    default:
        return false;
    }
}

/// The mode an open call carries when it creates a file (its third argument), else 0.
mode_t creationMode(int flags, va_list args)
{
    // The argument may be read only if the caller passed it, which the flags tell. O_TMPFILE is
    // made of several bits and shares one with O_DIRECTORY, so the whole pattern is compared:
    // O_DIRECTORY alone does not match. The mode is fetched as unsigned because variadic arguments
    // narrower than int are promoted.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

// Writes a whole string for the report through the C library's write, not the wrapper in this
// library.
void writeText(int fd, const char* text)
{
    WriteFn w = HALDEN_NEXT(write);
    size_t left = std::strlen(text);
    // A write may take part of the text. With 20 bytes to go and 12 accepted, the pointer moves on
    // 12 and 8 remain.
    while (left > 0)
    {
        const ssize_t n = w(fd, text, left);
        // An error or a write of nothing ends the attempt and drops the rest, so a closed
        // descriptor cannot make the report loop forever.
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Runs when the library is loaded, normally before main and so before a host has marked a thread.
__attribute__((constructor)) void resolveAtLoad()
{
    // backtrace() loads its unwinder on first use, which allocates: do that now, unmarked.
    void* frames[2];
    // The frames themselves are thrown away; the call is made for its side effect.
    backtrace(frames, 2);
    // Looks up these functions ahead of time, so their first call on a marked thread does not pay
    // for a dlsym. Those not listed are resolved by their own first call.
    HALDEN_NEXT(pthread_mutex_lock);
    HALDEN_NEXT(pthread_mutex_trylock);
    HALDEN_NEXT(pthread_cond_wait);
    HALDEN_NEXT(pthread_cond_timedwait);
    HALDEN_NEXT(sem_wait);
    HALDEN_NEXT(read);
    HALDEN_NEXT(write);
    HALDEN_NEXT(poll);
    HALDEN_NEXT(nanosleep);
    HALDEN_NEXT(syscall);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The probe's own interface

extern "C" {
// A plain switch, not a nesting count: one call with 0 unmarks the thread however many marks came
// before. Counts and kept calls survive it, so a host can unmark first and read afterwards.
void halden_rt_probe_mark(int marked) { state.marked = marked != 0; }

void halden_rt_probe_read(HaldenRtCounts* counts)
{
    // Copies the totals without resetting them; two reads with no clear between them overlap.
    for (int k = 0; k < haldenRtKindCount; ++k)
        counts->count[k] = state.counts[k];
}

void halden_rt_probe_clear(void)
{
    for (int k = 0; k < haldenRtKindCount; ++k)
        state.counts[k] = 0;
    // Setting the length to 0 is enough, as new records overwrite the old entries. The mark is
    // left as it was, so a marked thread goes on counting from 0.
    state.kept = 0;
}

const char* halden_rt_probe_kind_name(int kind)
{
    // Values outside the enum give "?" instead of reading past the table; 11, the value of
    // haldenRtKindCount, is the first one too high.
    return kind >= 0 && kind < haldenRtKindCount ? kindNames[kind] : "?";
}

// Prints the calling thread's records, oldest first, and leaves them in place, so a second report
// repeats them until halden_rt_probe_clear().
int halden_rt_probe_report(int fd)
{
    ThreadState& s = state;
    // Kept so that the flag returns to its earlier value at the end instead of being forced to 0.
    const int wasBusy = s.busy;
    // Lets a marked thread report: whatever snprintf and dladdr call while formatting is not
    // counted and cannot add to the list being walked.
    s.busy = 1;
    char line[512];
    for (int i = 0; i < s.kept; ++i)
    {
        const KeptCall& call = s.calls[i];
        // A line longer than the buffer is cut at 511 characters rather than overflowing; long C++
        // symbol names can reach that.
        std::snprintf(line, sizeof line, "  %s (%s) at\n", call.function, kindNames[call.kind]);
        writeText(fd, line);
        // The first frames are the probe's own (note() and the interposed function, or one of
        // them where the compiler inlined note()).
        Dl_info own{};
        // The probe finds its own load address by looking up one of its functions; frames with the
        // same base lie in the same module.
        dladdr(reinterpret_cast<const void*>(&halden_rt_probe_report), &own);
        int first = 0;
        while (first < call.depth)
        {
            // Stops at the first frame from another module, or one that dladdr cannot place.
            // Comparing modules instead of dropping a fixed number of frames works whether or not
            // note() was inlined.
            Dl_info info{};
            if (dladdr(call.stack[first], &info) == 0 || info.dli_fbase != own.dli_fbase)
                break;
            ++first;
        }
        // Starts at the first caller outside the probe. If none was captured, `first` equals the
        // depth and just the heading is printed.
        for (int f = first; f < call.depth; ++f)
        {
            Dl_info info{};
            const void* address = call.stack[f];
            // Without a module name there is nothing to give an offset from, so the raw address is
            // printed instead.
            if (dladdr(address, &info) != 0 && info.dli_fname != nullptr)
            {
                // Keeps the file name alone: "/usr/lib/libm.so.6" prints as "libm.so.6", and a
                // name without a slash is used whole.
                const char* module = std::strrchr(info.dli_fname, '/');
                module = module != nullptr ? module + 1 : info.dli_fname;
                // The distance from the module's load address stays the same between runs although
                // the load address changes. A base of 0x7f0000000000 and a return address of
                // 0x7f0000001234 give +0x1234, which a symboliser can look up in the file.
                const auto offset = reinterpret_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase);
                // dladdr knows exported symbols, so a static or hidden function may have no name,
                // or carry that of an exported neighbour; the offset is the reliable part.
                std::snprintf(line, sizeof line, "    %s+0x%lx %s\n", module, static_cast<unsigned long>(offset),
                              info.dli_sname != nullptr ? info.dli_sname : "");
            }
            else
                std::snprintf(line, sizeof line, "    %p\n", address);
            writeText(fd, line);
        }
    }
    s.busy = wasBusy;
    // The number of records walked, at most 8. It does not tell whether the writes succeeded.
    return s.kept;
}

// ---------------------------------------------------------------------------------------------
// Allocation

void* malloc(size_t size)
{
    // If recording this call allocates in turn, the nested malloc finds the busy flag set and goes
    // straight to glibc, so the recursion ends after one level.
    note(haldenRtMalloc, "malloc");
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    note(haldenRtMalloc, "calloc");
    // The check that count * size fits is left to glibc.
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    // Counted once as a malloc whatever it does: grow in place, move the block or, with size 0,
    // release it.
    note(haldenRtMalloc, "realloc");
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, size_t count, size_t size)
{
    note(haldenRtMalloc, "reallocarray");
    // Rejects a product that would wrap. With 64-bit sizes, count 2^60 and size 16 multiply to
    // 2^64, which wraps to 0; here 2^60 exceeds (2^64 - 1) / 16 = 2^60 - 1, so the call fails and
    // `p` stays valid. Testing `size` first avoids a division by zero.
    if (size != 0 && count > size_t(-1) / size)
    {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, count * size);
}

void free(void* p)
{
    // free(NULL) touches no allocator state: not counted.
    if (p != nullptr)
        note(haldenRtFree, "free");
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size)
{
    note(haldenRtMalloc, "memalign");
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    // Goes to the same glibc entry as memalign; the separate name shows in the report which
    // function was called.
    note(haldenRtMalloc, "aligned_alloc");
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    // Noted before the alignment is checked, so a rejected call counts too.
    note(haldenRtMalloc, "posix_memalign");
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16 and
    // is refused. Errors come back as the return value, and `*out` is written on success alone.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size)
{
    note(haldenRtMalloc, "valloc");
    return __libc_memalign(size_t(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size)
{
    note(haldenRtMalloc, "pvalloc");
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes (5000 + 4095) / 4096 =
    // 2 pages, or 8192 bytes.
    return __libc_memalign(page, (size + page - 1) / page * page);
}

// ---------------------------------------------------------------------------------------------
// Locks and waits

int pthread_mutex_lock(pthread_mutex_t* m)
{
    // Counts the call, not the wait: an uncontended lock is noted as well, since the same call
    // could have blocked.
    note(haldenRtMutexLock, "pthread_mutex_lock");
    return HALDEN_NEXT(pthread_mutex_lock)(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m)
{
    // Kept apart from the locks because a try-lock returns at once; the attempt is counted whether
    // or not it succeeds.
    note(haldenRtMutexTrylock, "pthread_mutex_trylock");
    return HALDEN_NEXT(pthread_mutex_trylock)(m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, const timespec* t)
{
    // A deadline limits the wait but does not remove it, so the timed forms count as locks.
    note(haldenRtMutexLock, "pthread_mutex_timedlock");
    return HALDEN_NEXT(pthread_mutex_timedlock)(m, t);
}

int pthread_mutex_clocklock(pthread_mutex_t* m, clockid_t c, const timespec* t)
{
    note(haldenRtMutexLock, "pthread_mutex_clocklock");
    return HALDEN_NEXT(pthread_mutex_clocklock)(m, c, t);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    // A reader can be held up by a writer, so shared locks count like exclusive ones.
    note(haldenRtMutexLock, "pthread_rwlock_rdlock");
    return HALDEN_NEXT(pthread_rwlock_rdlock)(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    note(haldenRtMutexLock, "pthread_rwlock_wrlock");
    return HALDEN_NEXT(pthread_rwlock_wrlock)(l);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* l)
{
    note(haldenRtMutexTrylock, "pthread_rwlock_tryrdlock");
    return HALDEN_NEXT(pthread_rwlock_tryrdlock)(l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* l)
{
    note(haldenRtMutexTrylock, "pthread_rwlock_trywrlock");
    return HALDEN_NEXT(pthread_rwlock_trywrlock)(l);
}

int pthread_rwlock_timedrdlock(pthread_rwlock_t* l, const timespec* t)
{
    note(haldenRtMutexLock, "pthread_rwlock_timedrdlock");
    return HALDEN_NEXT(pthread_rwlock_timedrdlock)(l, t);
}

int pthread_rwlock_timedwrlock(pthread_rwlock_t* l, const timespec* t)
{
    note(haldenRtMutexLock, "pthread_rwlock_timedwrlock");
    return HALDEN_NEXT(pthread_rwlock_timedwrlock)(l, t);
}

int pthread_spin_lock(pthread_spinlock_t* l)
{
    // Waits by spinning instead of sleeping, yet still depends on another thread to finish, so it
    // shares the lock kind.
    note(haldenRtMutexLock, "pthread_spin_lock");
    return HALDEN_NEXT(pthread_spin_lock)(l);
}

int pthread_spin_trylock(pthread_spinlock_t* l)
{
    note(haldenRtMutexTrylock, "pthread_spin_trylock");
    return HALDEN_NEXT(pthread_spin_trylock)(l);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    note(haldenRtCondWait, "pthread_cond_wait");
    return HALDEN_NEXT(pthread_cond_wait)(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
{
    note(haldenRtCondWait, "pthread_cond_timedwait");
    return HALDEN_NEXT(pthread_cond_timedwait)(c, m, t);
}

int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const timespec* t)
{
    note(haldenRtCondWait, "pthread_cond_clockwait");
    return HALDEN_NEXT(pthread_cond_clockwait)(c, m, clock, t);
}

int sem_wait(sem_t* s)
{
    note(haldenRtSemWait, "sem_wait");
    return HALDEN_NEXT(sem_wait)(s);
}

int sem_trywait(sem_t* s)
{
    // Unlike the mutex try-locks, this has no kind of its own and adds to the semaphore waits; the
    // recorded name tells them apart.
    note(haldenRtSemWait, "sem_trywait");
    return HALDEN_NEXT(sem_trywait)(s);
}

int sem_timedwait(sem_t* s, const timespec* t)
{
    note(haldenRtSemWait, "sem_timedwait");
    return HALDEN_NEXT(sem_timedwait)(s, t);
}

int sem_clockwait(sem_t* s, clockid_t c, const timespec* t)
{
    note(haldenRtSemWait, "sem_clockwait");
    return HALDEN_NEXT(sem_clockwait)(s, c, t);
}

int pthread_join(pthread_t t, void** result)
{
    note(haldenRtBlockingCall, "pthread_join");
    return HALDEN_NEXT(pthread_join)(t, result);
}

// Compiled code tests a static's guard itself and calls this only while the static is not built yet.
int __cxa_guard_acquire(int64_t* guard)
{
    note(haldenRtStaticInit, "__cxa_guard_acquire");
    // The result must be passed back unchanged: non-zero tells the compiled code to construct the
    // object, 0 that it is already built.
    return HALDEN_NEXT(__cxa_guard_acquire)(guard);
}

// Catches code that enters the kernel by number. One call adds to one kind at most, and numbers
// not recognised pass through uncounted.
long syscall(long number, ...)
{
    va_list args;
    va_start(args, number);
    // Linux system calls take at most six arguments, so six are forwarded whatever the number is.
    long a[6];
    for (long& v : a)
        v = va_arg(args, long);
    va_end(args);
    // The futex arguments begin with the address, so the operation is the second, a[1].
    if (number == SYS_futex && isFutexWait(a[1]))
        note(haldenRtFutexWait, "syscall(futex wait)");
#ifdef SYS_futex_waitv
    else if (number == SYS_futex_waitv)
        note(haldenRtFutexWait, "syscall(futex_waitv)");
#endif
    else if (isBlockingSyscall(number))
        note(haldenRtBlockingCall, "syscall");
    return HALDEN_NEXT(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// ---------------------------------------------------------------------------------------------
// Calls that may block

ssize_t read(int fd, void* buffer, size_t n)
{
    // Neither the descriptor's type nor O_NONBLOCK is looked at: a read that returns at once
    // counts like one that waits.
    note(haldenRtBlockingCall, "read");
    return HALDEN_NEXT(read)(fd, buffer, n);
}

ssize_t write(int fd, const void* buffer, size_t n)
{
    note(haldenRtBlockingCall, "write");
    return HALDEN_NEXT(write)(fd, buffer, n);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t at)
{
    note(haldenRtBlockingCall, "pread");
    return HALDEN_NEXT(pread)(fd, buffer, n, at);
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t at)
{
    // A separate symbol from pread with a slot of its own; forwarding each to its namesake keeps
    // the report's names exact.
    note(haldenRtBlockingCall, "pread64");
    return HALDEN_NEXT(pread64)(fd, buffer, n, at);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at)
{
    note(haldenRtBlockingCall, "pwrite");
    return HALDEN_NEXT(pwrite)(fd, buffer, n, at);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t at)
{
    note(haldenRtBlockingCall, "pwrite64");
    return HALDEN_NEXT(pwrite64)(fd, buffer, n, at);
}

ssize_t readv(int fd, const iovec* v, int n)
{
    note(haldenRtBlockingCall, "readv");
    return HALDEN_NEXT(readv)(fd, v, n);
}

ssize_t writev(int fd, const iovec* v, int n)
{
    note(haldenRtBlockingCall, "writev");
    return HALDEN_NEXT(writev)(fd, v, n);
}

ssize_t preadv(int fd, const iovec* v, int n, off_t at)
{
    note(haldenRtBlockingCall, "preadv");
    return HALDEN_NEXT(preadv)(fd, v, n, at);
}

ssize_t pwritev(int fd, const iovec* v, int n, off_t at)
{
    note(haldenRtBlockingCall, "pwritev");
    return HALDEN_NEXT(pwritev)(fd, v, n, at);
}

int open(const char* path, int flags, ...)
{
    note(haldenRtBlockingCall, "open");
    va_list args;
    va_start(args, flags);
    // Has to run between va_start and va_end, and after `flags` is known, since the flags decide
    // whether a third argument exists.
    const mode_t mode = creationMode(flags, args);
    va_end(args);
    // The mode is passed on in every case; without a creating flag it is 0 and open ignores it.
    return HALDEN_NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    note(haldenRtBlockingCall, "open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = creationMode(flags, args);
    va_end(args);
    return HALDEN_NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    note(haldenRtBlockingCall, "openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = creationMode(flags, args);
    va_end(args);
    return HALDEN_NEXT(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    note(haldenRtBlockingCall, "openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = creationMode(flags, args);
    va_end(args);
    return HALDEN_NEXT(openat64)(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode)
{
    // The mode is an ordinary parameter here, so no variadic handling is needed.
    note(haldenRtBlockingCall, "creat");
    return HALDEN_NEXT(creat)(path, mode);
}

int poll(pollfd* fds, nfds_t n, int timeout)
{
    // A timeout of 0, which merely polls, counts as well.
    note(haldenRtBlockingCall, "poll");
    return HALDEN_NEXT(poll)(fds, n, timeout);
}

int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask)
{
    note(haldenRtBlockingCall, "ppoll");
    return HALDEN_NEXT(ppoll)(fds, n, timeout, mask);
}

int select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* timeout)
{
    note(haldenRtBlockingCall, "select");
    return HALDEN_NEXT(select)(n, r, w, e, timeout);
}

int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const timespec* timeout, const sigset_t* mask)
{
    note(haldenRtBlockingCall, "pselect");
    return HALDEN_NEXT(pselect)(n, r, w, e, timeout, mask);
}

int epoll_wait(int fd, epoll_event* events, int n, int timeout)
{
    note(haldenRtBlockingCall, "epoll_wait");
    return HALDEN_NEXT(epoll_wait)(fd, events, n, timeout);
}

int epoll_pwait(int fd, epoll_event* events, int n, int timeout, const sigset_t* mask)
{
    note(haldenRtBlockingCall, "epoll_pwait");
    return HALDEN_NEXT(epoll_pwait)(fd, events, n, timeout, mask);
}

int nanosleep(const timespec* duration, timespec* left)
{
    note(haldenRtBlockingCall, "nanosleep");
    return HALDEN_NEXT(nanosleep)(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* t, timespec* left)
{
    note(haldenRtBlockingCall, "clock_nanosleep");
    return HALDEN_NEXT(clock_nanosleep)(clock, flags, t, left);
}

int usleep(useconds_t us)
{
    // Needs its own wrapper: the C library's internal sleep does not come back through the
    // nanosleep above.
    note(haldenRtBlockingCall, "usleep");
    return HALDEN_NEXT(usleep)(us);
}

unsigned sleep(unsigned seconds)
{
    note(haldenRtBlockingCall, "sleep");
    return HALDEN_NEXT(sleep)(seconds);
}

int sched_yield()
{
    // Does not sleep, but gives up the processor for a time the caller cannot bound.
    note(haldenRtBlockingCall, "sched_yield");
    return HALDEN_NEXT(sched_yield)();
}

ssize_t recv(int fd, void* buffer, size_t n, int flags)
{
    note(haldenRtBlockingCall, "recv");
    return HALDEN_NEXT(recv)(fd, buffer, n, flags);
}

ssize_t recvfrom(int fd, void* buffer, size_t n, int flags, sockaddr* from, socklen_t* length)
{
    note(haldenRtBlockingCall, "recvfrom");
    return HALDEN_NEXT(recvfrom)(fd, buffer, n, flags, from, length);
}

ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    note(haldenRtBlockingCall, "recvmsg");
    return HALDEN_NEXT(recvmsg)(fd, message, flags);
}

ssize_t send(int fd, const void* buffer, size_t n, int flags)
{
    note(haldenRtBlockingCall, "send");
    return HALDEN_NEXT(send)(fd, buffer, n, flags);
}

ssize_t sendto(int fd, const void* buffer, size_t n, int flags, const sockaddr* to, socklen_t length)
{
    note(haldenRtBlockingCall, "sendto");
    return HALDEN_NEXT(sendto)(fd, buffer, n, flags, to, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    note(haldenRtBlockingCall, "sendmsg");
    return HALDEN_NEXT(sendmsg)(fd, message, flags);
}

int accept(int fd, sockaddr* address, socklen_t* length)
{
    note(haldenRtBlockingCall, "accept");
    return HALDEN_NEXT(accept)(fd, address, length);
}

int accept4(int fd, sockaddr* address, socklen_t* length, int flags)
{
    note(haldenRtBlockingCall, "accept4");
    return HALDEN_NEXT(accept4)(fd, address, length, flags);
}

int connect(int fd, const sockaddr* address, socklen_t length)
{
    note(haldenRtBlockingCall, "connect");
    return HALDEN_NEXT(connect)(fd, address, length);
}

int fsync(int fd)
{
    note(haldenRtBlockingCall, "fsync");
    return HALDEN_NEXT(fsync)(fd);
}

int fdatasync(int fd)
{
    note(haldenRtBlockingCall, "fdatasync");
    return HALDEN_NEXT(fdatasync)(fd);
}
} // extern "C"

// ---------------------------------------------------------------------------------------------
// The global allocation functions

void* operator new(std::size_t size)
{
    // Adds to haldenRtNew and not to haldenRtMalloc, because allocate() bypasses the malloc
    // wrapper. The two counts can therefore be summed without counting an allocation twice.
    note(haldenRtNew, "operator new");
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    note(haldenRtNew, "operator new[]");
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note(haldenRtNew, "operator new(nothrow)");
    // Returns null on failure instead of throwing, so it calls glibc directly rather than through
    // allocate(), whose exception would end the program at noexcept.
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    note(haldenRtNew, "operator new[](nothrow)");
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    note(haldenRtNew, "operator new(aligned)");
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    note(haldenRtNew, "operator new[](aligned)");
    return allocateAligned(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note(haldenRtNew, "operator new(aligned, nothrow)");
    // The same reasoning as the unaligned nothrow form: allocateAligned() would throw.
    return __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    note(haldenRtNew, "operator new[](aligned, nothrow)");
    return __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
}

// The forms below drop their size and alignment arguments, as glibc's free finds the block from
// the pointer alone. They all appear in the report as "operator delete".
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
// The nothrow forms are called by compiled code when a constructor throws inside a `new
// (std::nothrow)` expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
