// The system's calls on POSIX systems: opening files, mmap, signals, locks
// (the calls on descriptors that WASI shares are os_descriptors.cpp).
// File offsets are 64 bits on 32-bit systems too.
#define _FILE_OFFSET_BITS 64

#include "os.h"
#include "os_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

void OsStart(void)
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

// main's arguments are the bytes as given.
void OsArguments(int *, char ***) {}

// A file opened while standard input, output or error is closed takes its
// number, and a message meant for that channel would land in the file: such
// a file is moved to a number above them.  Returns the descriptor, or -1.
static int AboveStandard(int fd)
{
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

OsFile OsOpenInput(const char *name, OsFileState *state)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; no other
    // status flag is set, so clearing them all clears just that one.
    int f = AboveStandard(open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (f < 0) return OS_NO_FILE;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(f, F_SETFL, 0) != 0) {
        close(f);
        return OS_NO_FILE;
    }
    OsStateFromStat(&st, state);
    return f;
}

// ---- mapping ----------------------------------------------------------------

// The one mapping, and what the bus-error handler has done to it.  A test
// build (TAVORIN_GUARD_PAGES) makes each mapping inside a reservation of
// pages that cannot be read, one page longer on each side, so that a read
// just outside the mapped pages faults.  (Guarding every mapping cost 1.5-2%
// of a whole run on the bench inputs, side by side.)
#ifdef TAVORIN_GUARD_PAGES
static const int kGuarded = 1;
#else
static const int kGuarded = 0;
#endif
// What the handler reads is in lock-free atomic objects (the compiler's own
// atomics, which need no header of the C++ library) or volatile
// sig_atomic_t: a handler may read nothing else the program writes.
#define MapLoad(x) __atomic_load_n(&(x), __ATOMIC_RELAXED)
#define MapStore(x, v) __atomic_store_n(&(x), (v), __ATOMIC_RELAXED)
static_assert(__atomic_always_lock_free(sizeof(char *), 0) && __atomic_always_lock_free(sizeof(size_t), 0) &&
                  __atomic_always_lock_free(sizeof(long), 0),
              "the handler's state is lock-free");
static char *reserved;
static size_t reserved_length;
static char *map_start;
static size_t map_length;
static char *page_replaced;   // the last page put back as zeros
static volatile sig_atomic_t map_lost;
static volatile sig_atomic_t map_zeroed;   // the whole mapping is zeros now
static long page_size;

int OsMapsFiles(void)
{
#ifdef TAVORIN_READ_INPUT
    return 0;   // a test build: the input is read by position, as on Windows
#else
    return 1;
#endif
}

long OsPageSize(void)
{
    long page = MapLoad(page_size);
    if (!page) {
        page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        MapStore(page_size, page);
    }
    return page;
}

static int ZeroFill(char *at, size_t length)
{
    return mmap(at, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

static size_t WholePages(size_t length)
{
    size_t page = (size_t)OsPageSize();
    return (length + page - 1) / page * page;
}

// A mapped file that shrinks raises SIGBUS on the pages it lost: the handler
// puts a page of zeros in place of the lost one and notes the loss.  Where
// the reported address cannot be right (outside the mapping, or on a page
// already replaced, as under some emulators) the whole mapping becomes zeros;
// a fault after that is not the mapping's, and ends the program the default
// way instead of faulting for ever.  So does a read of a guard page, which is
// the program's fault, not the file's (macOS raises SIGBUS for it, Linux
// SIGSEGV).  The page size is known by then: OsMap asked for it.
//
// mmap is not among the calls POSIX lets a handler make.  On the systems
// tavorin is tested on (Linux with glibc and with musl, under qemu-user too,
// and macOS) it is the system call alone: the C library's wrapper takes no
// lock and changes nothing but errno, which the handler puts back.  (musl
// waits on a lock for MAP_FIXED, which only a second thread can hold; this
// program has one.)
static void OnBusError(int sig, siginfo_t *info, void *)
{
    int saved_errno = errno;
    char *at = (char *)info->si_addr;
    char *start = MapLoad(map_start), *area = MapLoad(reserved);
    size_t length = MapLoad(map_length), area_length = MapLoad(reserved_length);
    int guard = area && at >= area && at < area + area_length && (at < start || at >= start + WholePages(length));
    if (start && !map_zeroed && !guard) {
        long page = OsPageSize();
        char *lost = at >= start && at < start + length ? start + (at - start) / page * page : 0;
        if (lost && lost != MapLoad(page_replaced) && ZeroFill(lost, (size_t)page)) {
            MapStore(page_replaced, lost);
            map_lost = 1;
            errno = saved_errno;
            return;
        }
        if (ZeroFill(start, length)) {
            map_zeroed = 1;
            map_lost = 1;
            errno = saved_errno;
            return;
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

static int CatchBusErrors(void)
{
    static int caught = 0;
    if (caught) return 0;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, 0) != 0) return 1;
    caught = 1;
    return 0;
}

void OsUnmap(void)
{
    char *area = MapLoad(reserved), *start = MapLoad(map_start);
    if (area)
        munmap(area, MapLoad(reserved_length));
    else if (start)
        munmap(start, MapLoad(map_length));
    MapStore(reserved, (char *)0);
    MapStore(reserved_length, (size_t)0);
    MapStore(map_start, (char *)0);
    MapStore(map_length, (size_t)0);
    MapStore(page_replaced, (char *)0);
    map_zeroed = 0;
}

const unsigned char *OsMap(OsFile f, OsOffset start, long length)
{
    OsUnmap();
    if (CatchBusErrors()) return 0;
    const size_t page = (size_t)OsPageSize();
    OsOffset aligned = start - start % (OsOffset)page;
    size_t span = (size_t)(start + length - aligned);
    char *at = 0;
    int fixed = 0;
    if (kGuarded) {
        size_t whole = WholePages(span) + 2 * page;
        void *area = mmap(0, whole, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return 0;
        MapStore(reserved, (char *)area);
        MapStore(reserved_length, whole);
        at = (char *)area + page;
        fixed = MAP_FIXED;
    }
    void *map = mmap(at, span, PROT_READ, MAP_PRIVATE | fixed, (int)f, (off_t)aligned);
    if (map == MAP_FAILED) {
        OsUnmap();
        return 0;
    }
    MapStore(map_length, span);
    MapStore(map_start, (char *)map);
    return (const unsigned char *)map + (start - aligned);
}

int OsMapLost(void)
{
    if (!map_lost) return 0;
    map_lost = 0;
    return 1;
}

// ---- output -----------------------------------------------------------------

OsFile OsOpenOutput(const char *name, const OsFileState *keep)
{
    // Opened without truncation, so that the file is compared with the input
    // before it is emptied; O_NONBLOCK keeps a FIFO from blocking the open.
    // An empty file is not truncated: truncating makes some file systems
    // (ext4) flush the new content to disk when the file is closed.  The
    // lock keeps a second run in the same folder from emptying the file
    // this run writes; a file system without locks does not stop the run.
    // Only a regular file is locked: a device such as /dev/null is shared
    // by every process that writes to it.
    int f = AboveStandard(open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (f < 0) return OS_NO_FILE;
    struct stat mine;
    if (fstat(f, &mine) != 0 || (keep && OsSameFile(&mine, keep)) ||
        (S_ISREG(mine.st_mode) && flock(f, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        (S_ISREG(mine.st_mode) && mine.st_size > 0 && ftruncate(f, 0) != 0) || fcntl(f, F_SETFL, 0) != 0) {
        close(f);
        return OS_NO_FILE;
    }
    return f;
}
