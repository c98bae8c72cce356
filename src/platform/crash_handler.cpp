/*
 * Turns a fatal signal or an uncaught C++ exception into a set of crash files before the process
 * dies. Installation prepares what the crash path needs: the folder and log paths, the UTC offset,
 * the start time, a warmed-up unwinder and a parked writer thread. At a crash the handler fills a
 * CrashRecord on the faulting thread; runCrashWriter copies it to gPending and wakes the writer,
 * which reads the memory map, writes the dump, copies the log and writes the report last. gWritten
 * lets one crash through, and gWriterState tells waiting threads when they may end the process.
 */
#include "platform/crash_handler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Everything below the install functions runs in a process that may be badly damaged: after
// installation nothing allocates, paths sit in fixed buffers, text is formatted by hand into
// static memory and files are written with plain system calls. Module lookups read
// /proc/self/maps rather than asking the dynamic loader, whose lock the faulting thread may hold.

namespace vesk {

char crashProfileSnapshot[kCrashProfileCapacity] = {};

namespace {
// Written with the snapshot, before the event loop; read by the crash path.
bool crashProfileHoldsGpu = false;
} // namespace

void setCrashProfileSnapshot(const QByteArray& utf8, bool holdsGpu) {
    // One byte is held back for the terminator, because the report appends the snapshot as
    // zero-terminated text: a 20000-byte profile is cut to 16383 bytes.
    const size_t n = std::min<size_t>(size_t(utf8.size()), kCrashProfileCapacity - 1);
    std::memcpy(crashProfileSnapshot, utf8.constData(), n);
    crashProfileSnapshot[n] = 0;
    crashProfileHoldsGpu = holdsGpu;
}

namespace crash {

size_t appendHex64(char* buffer, size_t capacity, uint64_t value) {
    size_t len = strnlen(buffer, capacity);
    // With no capacity, or no terminator within it, there is no place to append, so the buffer
    // stays untouched.
    if (capacity == 0 || len >= capacity)
        return len;
    char digits[18] = {'0', 'x'};
    // Digit i comes from the four bits at shift 60 - 4 * i, highest first, so 0x2A gives fourteen
    // zeros and then "2A" after the prefix.
    for (int i = 0; i < 16; ++i)
        digits[2 + i] = "0123456789ABCDEF"[(value >> (60 - 4 * i)) & 0xF];
    for (char c : digits) {
        // The last byte is kept for the terminator: an empty buffer of capacity 8 takes "0x" and
        // five digits.
        if (len + 1 >= capacity)
            break;
        buffer[len++] = c;
    }
    buffer[len] = 0;
    return len;
}

} // namespace crash

namespace {

constexpr size_t kPathCapacity = 4096; // PATH_MAX
constexpr size_t kReportCapacity = 20480;
constexpr size_t kReportAppendLimit = 20478; // a piece is added only below this length
constexpr size_t kReportMaxLength = 20479;   // and cut so the text never grows past this
constexpr int kMaxFrames = 64;
constexpr int kWriterWaitMs = 60000;
constexpr int kAbnormalExitCode = 3;

// None leaves the access phrase and the address out of the reason line; Other still prints the
// address, but with the neutral word "accessing".
enum class Access { None, Read, Write, Execute, Other };

// One crash as the faulting thread saw it.
struct CrashRecord {
    // While false, the report has no Reason and Where lines.
    bool hasRecord = false;
    int signal = 0;
    const char* reason = "Unrecognised exception";
    // The signal number, also for std::terminate, which uses SIGABRT. The report prints it in hex
    // after the reason.
    uint64_t code = 0;
    Access access = Access::None;
    uint64_t faultAddress = 0;
    uint64_t pc = 0; // where it happened
    pid_t thread = 0;
    const char* trigger = "";
    void* frames[kMaxFrames] = {};
    int frameCount = 0;
};

// Empty means there is no usable folder, and then a crash writes nothing. An empty gLogPath only
// leaves out the log copy.
char gCrashFolder[kPathCapacity];
char gLogPath[kPathCapacity];
pid_t gGuiThread = 0;
timespec gStart{};
long gUtcOffsetSeconds = 0;
std::atomic<bool> gInstalled{false};
std::atomic<bool> gWritten{false};
std::atomic<int> gWriterState{0}; // 0 idle, 1 asked to write, 2 finished
std::atomic<pid_t> gWriterThread{0};
// Set before the signal handlers are installed. While false, the crashing thread writes the report
// itself.
bool gWriterReady = false;
sem_t gWake;
// Filled by the first crashing thread before gWriterState becomes 1, so the writer sees a complete
// record without a lock.
CrashRecord gPending;

char gReport[kReportCapacity];
size_t gReportLength = 0;
char gCopyBuffer[64 * 1024];
char gMaps[512 * 1024]; // /proc/self/maps at the moment of the crash
size_t gMapsLength = 0;
char gLine[1024];

alignas(16) char gAltStack[128 * 1024];

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

pid_t currentThreadId() {
    return pid_t(syscall(SYS_gettid));
}

// --- text into fixed buffers -----------------------------------------------------------------

void reportAppend(const char* text, size_t n) {
    // Two limits work together: at length 20477 a 10-byte piece is cut to 2 and the text ends at
    // 20479, with the terminator in the last byte of gReport. From 20478 on, further pieces are
    // dropped whole.
    if (gReportLength >= kReportAppendLimit)
        return;
    n = std::min(n, kReportMaxLength - gReportLength);
    std::memcpy(gReport + gReportLength, text, n);
    gReportLength += n;
    gReport[gReportLength] = 0;
}

void reportAppend(const char* text) {
    reportAppend(text, strnlen(text, kReportCapacity));
}

void reportHex(uint64_t v) {
    // 18 characters and a terminator. It must start zeroed, because appendHex64 looks for the end
    // of the existing text.
    char hex[19] = {};
    crash::appendHex64(hex, sizeof hex, v);
    reportAppend(hex);
}

// Unsigned decimal, zero-padded to width; returns the text in a static scratch line.
const char* decimal(uint64_t v, int width = 1) {
    // Shared by every call, so a result must be used before the next call overwrites it. Callers
    // append or write one number at a time for this reason.
    static char out[24];
    char tmp[24];
    int n = 0;
    // Digits come out lowest first and are reversed below, after the padding: 7 with width 2 is
    // collected as "7", "0" and returned as "07". Testing at the end of the loop lets zero still
    // give one digit.
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    while (n < width && n < 23)
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    out[n] = 0;
    return out;
}

// Appends to a fixed, zero-terminated buffer of the given capacity; false when it did not fit.
bool bufferAppend(char* buf, size_t cap, const char* text) {
    size_t len = strnlen(buf, cap);
    const size_t n = strlen(text);
    // A piece goes in whole or not at all, and the terminator counts: with capacity 8 and 3 bytes
    // present, 4 more fit and 5 do not.
    if (len + n + 1 > cap)
        return false;
    std::memcpy(buf + len, text, n + 1);
    return true;
}

bool writeAll(int fd, const char* data, size_t n) {
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // where it stopped. A result of zero counts as failure, or the loop might never end.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool writeText(int fd, const char* text) {
    return writeAll(fd, text, strlen(text));
}

// --- modules from the memory map -------------------------------------------------------------

void readMemoryMap() {
    // Has to run before findModule, which searches only this copy. If the file cannot be opened
    // the length stays 0, and addresses are then reported without a module.
    gMapsLength = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // One read can return less than the whole map, so it repeats until end of file or a full
    // buffer. The last byte is kept for the terminator.
    while (gMapsLength < sizeof gMaps - 1) {
        const ssize_t r = ::read(fd, gMaps + gMapsLength, sizeof gMaps - 1 - gMapsLength);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        gMapsLength += size_t(r);
    }
    gMaps[gMapsLength] = 0;
    ::close(fd);
}

// Moves p past the digits it reads and stops at the first other character: from "1aF-" it returns
// 0x1AF and leaves p on the dash. With no digit it returns 0 and p does not move.
uint64_t parseHex(const char*& p, const char* end) {
    uint64_t v = 0;
    while (p < end) {
        const char c = *p;
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            break;
        v = (v << 4) | uint64_t(d);
        ++p;
    }
    return v;
}

// The name points into gMaps and has no terminator, so it must be used with nameLength and before
// the map is read again.
struct ModuleHit {
    bool found = false;
    uint64_t base = 0;
    const char* name = nullptr; // file name without folder, inside gMaps
    size_t nameLength = 0;
};

// The file-backed mapping that holds address, and the lowest start address of that file's
// mappings (the module base). Lines: "start-end perms offset dev inode   /path".
ModuleHit findModule(uint64_t address) {
    ModuleHit hit;
    const char* p = gMaps;
    const char* end = gMaps + gMapsLength;
    const char* path = nullptr;
    size_t pathLength = 0;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        const uint64_t start = parseHex(q, lineEnd);
        if (q < lineEnd && *q == '-')
            ++q;
        const uint64_t stop = parseHex(q, lineEnd);
        // The first slash begins the path, as the columns before it hold none. Anonymous memory
        // and entries such as [heap] have no slash and never match.
        const char* slash = static_cast<const char*>(std::memchr(q, '/', size_t(lineEnd - q)));
        // The end address is exclusive: a mapping 1000-3000 holds 0x2FFF but not 0x3000.
        if (slash && address >= start && address < stop) {
            path = slash;
            pathLength = size_t(lineEnd - slash);
            break;
        }
        p = lineEnd + 1;
    }
    if (!path)
        return hit;
    // Second pass: the base is the first mapping of the same file.
    p = gMaps;
    // The kernel lists mappings by rising address, so the first line with the same path has the
    // lowest start. If one file is mapped at 0x1000 and 0x5000, address 0x5010 gets base 0x1000
    // and is reported as offset 0x4010.
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        const uint64_t start = parseHex(q, lineEnd);
        const char* slash = static_cast<const char*>(std::memchr(q, '/', size_t(lineEnd - q)));
        // The lengths must agree as well, or a path that merely begins with the other would count
        // as the same file.
        if (slash && size_t(lineEnd - slash) == pathLength && std::memcmp(slash, path, pathLength) == 0) {
            hit.found = true;
            hit.base = start;
            break;
        }
        p = lineEnd + 1;
    }
    const char* name = path;
    for (const char* c = path; c < path + pathLength; ++c)
        if (*c == '/')
            name = c + 1;
    hit.name = name;
    hit.nameLength = size_t(path + pathLength - name);
    return hit;
}

// --- the writer -------------------------------------------------------------------------------

void localTime(tm* out) {
    // The offset measured at installation replaces a time zone lookup. With an offset of 3600
    // seconds, 23:30 UTC becomes 00:30 of the next day, and gmtime_r carries the date over.
    const time_t now = time(nullptr) + gUtcOffsetSeconds;
    gmtime_r(&now, out);
}

bool formatBase(char* base, const tm& t) {
    base[0] = 0;
    // The chain stops at the first piece that does not fit, and the caller then gives up the whole
    // report. tm counts years from 1900 and months from 0, hence the additions; fixed widths make
    // the names sort by time.
    return bufferAppend(base, kPathCapacity, gCrashFolder) && bufferAppend(base, kPathCapacity, "/crash-") &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_year) + 1900, 4)) &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_mon) + 1, 2)) &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_mday), 2)) &&
           bufferAppend(base, kPathCapacity, "-") &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_hour), 2)) &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_min), 2)) &&
           bufferAppend(base, kPathCapacity, decimal(uint64_t(t.tm_sec), 2));
}

bool withExtension(char* out, const char* base, const char* ext) {
    out[0] = 0;
    return bufferAppend(out, kPathCapacity, base) && bufferAppend(out, kPathCapacity, ext);
}

int createFile(const char* path) {
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, and mode 0600 limits access
    // to the owner, since these files hold the log and the memory map. An existing file of that
    // name is emptied.
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// One frame line: "#03 0x... libfoo.so + 0x..." (or "(no module)").
bool writeFrame(int fd, int index, uint64_t address) {
    gLine[0] = 0;
    bufferAppend(gLine, sizeof gLine, "#");
    bufferAppend(gLine, sizeof gLine, decimal(uint64_t(index), 2));
    bufferAppend(gLine, sizeof gLine, " ");
    crash::appendHex64(gLine, sizeof gLine, address);
    const ModuleHit m = findModule(address);
    if (m.found) {
        bufferAppend(gLine, sizeof gLine, " ");
        const size_t len = strlen(gLine);
        // A long module name is cut so that 64 bytes stay free, more than the 23 that " + ", the
        // 18-character offset and the line end need.
        const size_t n = std::min(m.nameLength, sizeof gLine - len - 64);
        std::memcpy(gLine + len, m.name, n);
        gLine[len + n] = 0;
        bufferAppend(gLine, sizeof gLine, " + ");
        crash::appendHex64(gLine, sizeof gLine, address - m.base);
    } else {
        bufferAppend(gLine, sizeof gLine, " (no module)");
    }
    bufferAppend(gLine, sizeof gLine, "\r\n");
    return writeText(fd, gLine);
}

// The stand-in for a minidump: the faulting thread's frames with module offsets (for
// addr2line), then the whole memory map.
bool writeDump(const char* path, const CrashRecord& r) {
    // Each step runs only if those before it succeeded, and a failed close counts as a failure
    // too. A partial dump is then removed, so the report's line about the dump matches what is on
    // disk.
    const int fd = createFile(path);
    if (fd < 0)
        return false;
    bool ok = writeText(fd, "Vesk Paint crash back trace\r\n");
    ok = ok && writeText(fd, "Thread: ") && writeText(fd, decimal(uint64_t(r.thread))) &&
         writeText(fd, "\r\n");
    ok = ok && writeText(fd, "Frames: ") && writeText(fd, decimal(uint64_t(r.frameCount))) &&
         writeText(fd, "\r\n\r\n");
    for (int i = 0; ok && i < r.frameCount; ++i)
        ok = writeFrame(fd, i, uint64_t(reinterpret_cast<uintptr_t>(r.frames[i])));
    ok = ok && writeText(fd, "\r\n---- memory map ----\r\n") && writeAll(fd, gMaps, gMapsLength);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(path);
    return ok;
}

void copyLog(const char* target) {
    const int in = ::open(gLogPath, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    const int out = createFile(target);
    if (out >= 0) {
        for (;;) {
            const ssize_t r = ::read(in, gCopyBuffer, sizeof gCopyBuffer);
            if (r < 0 && errno == EINTR)
                continue;
            // A read error, end of file or failed write ends the copy. What was copied so far
            // stays, as a partial log is still of use.
            if (r <= 0 || !writeAll(out, gCopyBuffer, size_t(r)))
                break;
        }
        ::close(out);
    }
    ::close(in);
}

void buildReportText(const CrashRecord& r, const tm& t, bool dumpWritten) {
    gReportLength = 0;
    gReport[0] = 0;
    reportAppend("Vesk Paint crash report\r\n");
    reportAppend("=======================\r\n\r\n");
    reportAppend("When:    ");
    reportAppend(decimal(uint64_t(t.tm_year) + 1900, 4));
    reportAppend("-");
    reportAppend(decimal(uint64_t(t.tm_mon) + 1, 2));
    reportAppend("-");
    reportAppend(decimal(uint64_t(t.tm_mday), 2));
    reportAppend(" ");
    reportAppend(decimal(uint64_t(t.tm_hour), 2));
    reportAppend(":");
    reportAppend(decimal(uint64_t(t.tm_min), 2));
    reportAppend(":");
    reportAppend(decimal(uint64_t(t.tm_sec), 2));
    reportAppend("\r\n");

    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock keeps uptime right when the wall clock is changed. 3725 seconds print as
    // 1:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5.
    const uint64_t up = now.tv_sec > gStart.tv_sec ? uint64_t(now.tv_sec - gStart.tv_sec) : 0;
    reportAppend("Uptime:  ");
    reportAppend(decimal(up / 3600));
    reportAppend(":");
    reportAppend(decimal(up / 60 % 60, 2));
    reportAppend(":");
    reportAppend(decimal(up % 60, 2));
    reportAppend("\r\n");

    reportAppend("Trigger: ");
    reportAppend(r.trigger);
    reportAppend("\r\n");

    if (r.hasRecord) {
        reportAppend("Reason:  ");
        reportAppend(r.reason);
        reportAppend(" (");
        reportHex(r.code);
        reportAppend(")");
        if (r.access != Access::None) {
            reportAppend(r.access == Access::Read      ? " reading "
                         : r.access == Access::Write   ? " writing "
                         : r.access == Access::Execute ? " executing (DEP) "
                                                       : " accessing ");
            reportHex(r.faultAddress);
        }
        reportAppend("\r\n");

        reportAppend("Where:   ");
        // Uses the map that writeCrashReport read just before. The offset from the module base
        // stays comparable between runs, while the absolute address changes with where the library
        // is loaded.
        const ModuleHit m = findModule(r.pc);
        if (m.found) {
            if (m.nameLength > 0)
                reportAppend(m.name, m.nameLength);
            reportAppend(" + ");
            reportHex(r.pc - m.base);
            reportAppend("  (module base ");
            reportHex(m.base);
            reportAppend(")");
        } else {
            reportHex(r.pc);
            reportAppend("  (no module owns this address)");
        }
        reportAppend("\r\n");
    }

    reportAppend("Thread:  ");
    reportAppend(decimal(uint64_t(r.thread)));
    reportAppend(r.thread == gGuiThread ? " (gui thread)\r\n" : " (worker thread)\r\n");
    reportAppend("Dump:    ");
    reportAppend(dumpWritten ? "written beside this file\r\n"
                             : "FAILED to write - the heap was probably already gone\r\n");
    reportAppend("\r\n");
    reportAppend("The .log beside this file is this session's log as it stood at the\r\n");
    if (crashProfileHoldsGpu) {
        reportAppend("crash. The machine profile below was taken once the graphics\r\n");
        reportAppend("adapters were known.\r\n");
    } else {
        reportAppend("crash, and its first lines carry the full machine profile including\r\n");
        reportAppend("the GPU, which the snapshot below is taken too early to know.\r\n");
    }
    reportAppend("\r\n");
    reportAppend("---- machine profile (captured at startup) ----\r\n");
    // The profile can be as long as 16383 bytes, so it comes after the facts of the crash: if the
    // report hits its limit, those are already in.
    reportAppend(crashProfileSnapshot);
    reportAppend("\r\n");
}

void writeCrashReport() {
    // Both paths are static, which keeps 8 KiB off a stack that may be small or nearly used up.
    // One crash at most gets this far, so they need no lock.
    static char base[kPathCapacity];
    static char path[kPathCapacity];
    tm t{};
    localTime(&t);
    if (!formatBase(base, t))
        return;
    readMemoryMap();
    bool dumpWritten = false;
    // The dump goes first because the report text states whether it was written. A failed dump or
    // log copy does not stop the steps after it.
    if (withExtension(path, base, ".dmp"))
        dumpWritten = writeDump(path, gPending);
    if (gLogPath[0] && withExtension(path, base, ".log"))
        copyLog(path);
    if (!withExtension(path, base, ".txt"))
        return;
    buildReportText(gPending, t, dumpWritten);
    const int fd = createFile(path);
    if (fd < 0)
        return;
    writeAll(fd, gReport, gReportLength);
    ::close(fd);
}

void* writerThreadMain(void*) {
    // Lets runCrashWriter recognise a crash inside the writer itself. Until this is stored the
    // value is 0, which no thread has as its id.
    gWriterThread.store(currentThreadId());
    // Signals meant for the process (interrupts, terminations) go to other threads.
    sigset_t all;
    sigfillset(&all);
    // The crash signals stay open here so that a fault while writing still reaches onSignal, which
    // then releases the waiting thread.
    for (int s : kSignals)
        sigdelset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        if (sem_wait(&gWake) != 0)
            continue; // EINTR
        // A wake-up counts only when a report has been asked for; otherwise the thread goes back
        // to waiting.
        if (gWriterState.load() == 1) {
            writeCrashReport();
            // Set only after the files are closed, because the waiting threads may end the process
            // as soon as they see 2.
            gWriterState.store(2);
            return nullptr;
        }
    }
}

void waitForWriter() {
    const timespec step{0, 1000000};
    // Sleeps one millisecond at a time, about 60 seconds in all, so a stuck writer cannot keep a
    // crashed process alive for good.
    for (int i = 0; i < kWriterWaitMs && gWriterState.load() != 2; ++i)
        nanosleep(&step, nullptr);
}

// Called by every handler on the crashing thread. Only the first crash writes; any other
// crashing thread waits until that report is complete before its own death takes the process.
void runCrashWriter(const CrashRecord& r) {
    // This check must come before the gWritten test. The writer would find gWritten already true
    // and wait for itself until the time ran out.
    if (r.thread == gWriterThread.load()) {
        gWriterState.store(2); // the writer itself died: let the waiting thread go on
        return;
    }
    if (gWritten.exchange(true)) {
        waitForWriter();
        return;
    }
    if (!gCrashFolder[0]) {
        // Nothing will be written, so state 2 is set at once to keep other crashing threads from
        // waiting.
        gWriterState.store(2);
        return;
    }
    gPending = r;
    if (gWriterReady) {
        // The record is copied first, then the state is set, then the semaphore posted. The writer
        // ignores a wake-up while the state is not 1, so posting earlier could lose the request.
        gWriterState.store(1);
        sem_post(&gWake);
        waitForWriter();
    } else {
        writeCrashReport();
        gWriterState.store(2);
    }
}

void describeSignal(CrashRecord& r, int sig, const siginfo_t* info, const ucontext_t* uc) {
    r.hasRecord = true;
    r.signal = sig;
    r.code = uint64_t(sig);
    // Positive codes come from the kernel. A signal sent with kill or raise has a code of zero or
    // less, and its si_addr is no fault address.
    const bool fromFault = info && info->si_code > 0;
    const uint64_t sp = uc ? uint64_t(uc->uc_mcontext.gregs[REG_RSP]) : 0;
    const uint64_t addr = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    switch (sig) {
    case SIGSEGV:
        r.trigger = "unhandled exception (SIGSEGV)";
        // A fault within 64 KiB of the stack pointer, on either side, is taken as a stack
        // overflow: with sp 0x7000 and address 0x6FF8 the distance is 8. A plain bad pointer
        // usually lies much further away.
        if (fromFault && sp && (addr > sp ? addr - sp : sp - addr) < 64 * 1024) {
            r.reason = "Stack overflow";
        } else {
            r.reason = "Access violation";
            if (fromFault) {
                r.faultAddress = addr;
                // x86-64 page-fault error code: bit 1 write, bit 4 instruction fetch.
                const uint64_t err = uc ? uint64_t(uc->uc_mcontext.gregs[REG_ERR]) : 0;
                // The fetch bit is tested first, then the write bit, and what remains is a read:
                // 0x14 gives Execute, 0x6 gives Write and 0x4 gives Read.
                r.access = (err & 0x10) ? Access::Execute : (err & 0x2) ? Access::Write : Access::Read;
                // A protection fault (a non-canonical address) carries neither address nor kind.
                if (info->si_code == SI_KERNEL)
                    r.access = Access::Other;
            }
        }
        break;
    case SIGBUS:
        r.trigger = "unhandled exception (SIGBUS)";
        r.reason = info && info->si_code == BUS_ADRALN ? "Datatype misalignment"
                                                       : "In-page error (mapped file or paging failure)";
        break;
    case SIGILL:
        r.trigger = "unhandled exception (SIGILL)";
        r.reason = info && (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
                       ? "Privileged instruction"
                       : "Illegal instruction";
        break;
    case SIGFPE:
        r.trigger = "unhandled exception (SIGFPE)";
        // Without signal information the value 0 is used, which ends in the default case.
        switch (info ? info->si_code : 0) {
        case FPE_INTDIV:
            r.reason = "Integer divide by zero";
            break;
        case FPE_INTOVF:
            r.reason = "Integer overflow";
            break;
        case FPE_FLTDIV:
            r.reason = "Float divide by zero";
            break;
        case FPE_FLTINV:
            r.reason = "Float invalid operation";
            break;
        case FPE_FLTSUB:
            r.reason = "Array bounds exceeded";
            break;
        default:
            r.reason = "Unrecognised exception";
        }
        break;
    case SIGABRT:
        r.trigger = "abort()";
        r.reason = "Abnormal termination";
        break;
    default:
        break;
    }
}

void onSignal(int sig, siginfo_t* info, void* context) {
    static CrashRecord record; // off the (possibly exhausted) stack; only the first crash uses it
    CrashRecord* r = &record;
    static std::atomic<bool> taken{false};
    CrashRecord local;
    if (taken.exchange(true))
        r = &local; // a second crashing thread: the record is only for the wait below
    else
        *r = CrashRecord{};
    const auto* uc = static_cast<const ucontext_t*>(context);
    r->thread = currentThreadId();
    // Taken from the interrupted context, so it is the instruction that was running at the signal
    // and not an address in this handler.
    r->pc = uc ? uint64_t(uc->uc_mcontext.gregs[REG_RIP]) : 0;
    describeSignal(*r, sig, info, uc);
    // Works without loading anything because installCrashHandler has already called backtrace
    // once.
    r->frameCount = backtrace(r->frames, kMaxFrames);
    runCrashWriter(*r);
    // Exits at once with the fixed code, after the report is done.
    if (sig == SIGABRT)
        _exit(kAbnormalExitCode);
    // Die of the same signal, so whoever waits for this process sees what happened.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // process when the handler returns.
    raise(sig);
}

[[noreturn]] void onTerminate() {
    static CrashRecord record;
    record = CrashRecord{};
    record.hasRecord = true;
    record.thread = currentThreadId();
    record.trigger = "std::terminate (uncaught C++ exception)";
    record.code = uint64_t(SIGABRT);
    // An exception still in flight means nothing caught it. Without one, std::terminate was
    // reached some other way, such as a direct call.
    record.reason = std::current_exception() ? "Unhandled C++ exception" : "Abnormal termination";
    record.pc = uint64_t(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    record.frameCount = backtrace(record.frames, kMaxFrames);
    runCrashWriter(record);
    // Leaving here means abort() is never reached, so no SIGABRT follows for the same failure.
    _exit(kAbnormalExitCode);
}

bool copyPath(char* out, const QString& path) {
    // Emptied first, so a refused path reads as "not set" to the crash path. The caller can
    // therefore ignore the result.
    out[0] = 0;
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(path));
    if (path.isEmpty() || size_t(bytes.size()) >= kPathCapacity - 32)
        return false; // leaves room for "/crash-YYYYMMDD-HHMMSS.txt"
    std::memcpy(out, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

} // namespace

void pruneCrashFiles(const QString& crashFolder, int keep) {
    QDir dir(crashFolder);
    if (!dir.exists())
        return;
    const QFileInfoList dumps = dir.entryInfoList({QStringLiteral("crash-*.dmp")}, QDir::Files, QDir::Time);
    // QDir::Time sorts newest first, so everything from index keep on is older: with 12 dumps and
    // keep 10, indexes 10 and 11 go. A negative keep counts as 0 and removes them all.
    for (qsizetype i = std::max(keep, 0); i < dumps.size(); ++i) {
        const QString base = crashFolder + QLatin1Char('/') + dumps[i].completeBaseName();
        for (const char* ext : {".dmp", ".log", ".txt"})
            QFile::remove(base + QLatin1String(ext));
    }
}

bool installCrashHandler(const QString& crashFolder, const QString& logPath) {
    if (gInstalled.exchange(true))
        return false;
    QDir().mkpath(crashFolder);
    copyPath(gCrashFolder, crashFolder);
    copyPath(gLogPath, logPath);
    // The report calls a thread the GUI thread by comparing with this id, so installation has to
    // run on that thread.
    gGuiThread = currentThreadId();
    clock_gettime(CLOCK_MONOTONIC, &gStart);
    {
        const time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        gUtcOffsetSeconds = local.tm_gmtoff;
    }
    // The first call loads the unwinder, which allocates; do it now, not in a crash.
    void* warm[2];
    backtrace(warm, 2);

    // If the semaphore or the thread cannot be created, gWriterReady stays false and installation
    // goes on; the crashing thread then does the writing.
    if (sem_init(&gWake, 0, 0) == 0) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // A small stack is enough, since the large buffers and paths of the writer are static.
        pthread_attr_setstacksize(&attr, 256 * 1024);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t writer;
        gWriterReady = pthread_create(&writer, &attr, writerThreadMain, nullptr) == 0;
        pthread_attr_destroy(&attr);
    }

    // A stack overflow leaves the faulting thread no stack of its own to run the handler on.
    stack_t alt{};
    alt.ss_sp = gAltStack;
    alt.ss_size = sizeof gAltStack;
    sigaltstack(&alt, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Installed only after the paths, clock values and writer are ready, because a crash may use
    // them from this moment on.
    for (int s : kSignals)
        sigaction(s, &sa, nullptr);
    std::set_terminate(onTerminate);

    // Pruning comes before the listing, so the message below names a report that is still there.
    pruneCrashFiles(crashFolder, 10);
    const QFileInfoList dumps =
        QDir(crashFolder).entryInfoList({QStringLiteral("crash-*.dmp")}, QDir::Files, QDir::Time);
    if (!dumps.isEmpty())
        qInfo().noquote() << "crash: report(s) from a previous session in" << crashFolder << "- newest"
                          << dumps.first().fileName();
    return true;
}

} // namespace vesk
