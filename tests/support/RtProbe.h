// The real-time probe: a test-only interposer (libhalden_rt_probe.so, loaded with LD_PRELOAD or
// linked into a test program ahead of the C library) that counts, for each thread that marks
// itself, the calls that have no place on an audio thread: allocation and release (malloc, calloc,
// realloc, the aligned forms, free, every operator new and delete), mutex locks and try-locks,
// condition and semaphore waits, futex waits made through syscall(), and the system calls that can
// block (read and write and their vector and socket forms, open, poll and select, the sleeps,
// sched_yield, pthread_join), and the first use of a function's static object (its construction
// runs on the first caller's thread, and a second thread arriving meanwhile waits for it).
//
// A host marks its audio thread around the plug-in's process call only; whatever the host does
// between calls is not counted. Counts are per thread and read by the thread itself. The first
// calls counted on a thread are kept with a short stack (return addresses) for the report.
//
// Hosts find the functions with dlsym (RtProbeClient below), so the same host runs with and
// without the probe; RtProbeClient::active() tells which. Nothing here allocates or locks on a
// marked thread, so marking, counting and reading never count themselves.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum HaldenRtCountKind
{
    haldenRtMalloc = 0,   ///< malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign, valloc
    haldenRtFree,         ///< free
    haldenRtNew,          ///< operator new, new[], aligned and nothrow forms
    haldenRtDelete,       ///< operator delete, delete[], sized, aligned and nothrow forms
    haldenRtMutexLock,    ///< pthread_mutex_lock, _timedlock, _clocklock, rwlock and spin locks
    haldenRtMutexTrylock, ///< pthread_mutex_trylock, rwlock try-locks, pthread_spin_trylock
    haldenRtCondWait,     ///< pthread_cond_wait, _timedwait, _clockwait
    haldenRtSemWait,      ///< sem_wait, sem_timedwait, sem_clockwait, sem_trywait
    haldenRtFutexWait,    ///< syscall(SYS_futex) with a waiting operation, futex_waitv
    haldenRtBlockingCall, ///< read, write, open, poll, select, sleeps, sched_yield, join, sockets
    haldenRtStaticInit,   ///< __cxa_guard_acquire: a function's static object built on its first use,
                          ///< or waited for while another thread builds it
    haldenRtKindCount
};

struct HaldenRtCounts
{
    uint64_t count[haldenRtKindCount];
};

/// Marks (non-zero) or unmarks (0) the calling thread.
void halden_rt_probe_mark(int marked);
/// The calling thread's counts since it started or since its last clear.
void halden_rt_probe_read(struct HaldenRtCounts* counts);
/// Sets the calling thread's counts to 0 and forgets its kept calls.
void halden_rt_probe_clear(void);
/// Writes the calling thread's kept calls (kind, function, stack as module+offset) to `fd`;
/// returns how many were written.
int halden_rt_probe_report(int fd);
/// The name of a kind ("malloc", "pthread_mutex_lock", ...).
const char* halden_rt_probe_kind_name(int kind);

#ifdef __cplusplus
}

#include <dlfcn.h>

/// The probe as a host sees it: functions found at run time, no-ops when the probe is absent.
class RtProbeClient
{
public:
    RtProbeClient()
        : markFn(reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "halden_rt_probe_mark"))),
          readFn(reinterpret_cast<void (*)(HaldenRtCounts*)>(dlsym(RTLD_DEFAULT, "halden_rt_probe_read"))),
          clearFn(reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "halden_rt_probe_clear"))),
          reportFn(reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "halden_rt_probe_report"))),
          nameFn(reinterpret_cast<const char* (*)(int)>(dlsym(RTLD_DEFAULT, "halden_rt_probe_kind_name")))
    {
    }

    bool active() const { return markFn != nullptr && readFn != nullptr && clearFn != nullptr; }
    void mark(bool marked) const
    {
        if (markFn)
            markFn(marked ? 1 : 0);
    }
    HaldenRtCounts read() const
    {
        HaldenRtCounts counts{};
        if (readFn)
            readFn(&counts);
        return counts;
    }
    void clear() const
    {
        if (clearFn)
            clearFn();
    }
    int report(int fd) const { return reportFn ? reportFn(fd) : 0; }
    const char* kindName(int kind) const { return nameFn ? nameFn(kind) : "?"; }

    /// Marks the calling thread for its lifetime.
    class Marked
    {
    public:
        explicit Marked(const RtProbeClient& probe) : client(probe) { client.mark(true); }
        ~Marked() { client.mark(false); }
        Marked(const Marked&) = delete;
        Marked& operator=(const Marked&) = delete;

    private:
        const RtProbeClient& client;
    };

private:
    void (*markFn)(int);
    void (*readFn)(HaldenRtCounts*);
    void (*clearFn)();
    int (*reportFn)(int);
    const char* (*nameFn)(int);
};

/// The sum of every count.
inline uint64_t rtProbeTotal(const HaldenRtCounts& counts)
{
    uint64_t total = 0;
    for (int k = 0; k < haldenRtKindCount; ++k)
        total += counts.count[k];
    return total;
}
#endif
