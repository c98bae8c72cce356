#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vesk {

// The machine profile that every crash report ends with: UTF-8, cut to 16383 bytes and
// zero-terminated. Filled once by start-up before the event loop; read-only afterwards, so the
// crash path may read it from any thread without a lock.
constexpr size_t kCrashProfileCapacity = 16384;
extern char crashProfileSnapshot[kCrashProfileCapacity];
// holdsGpu: the profile was taken once the graphics adapters were known; the report's note
// on where to find the GPU follows it.
void setCrashProfileSnapshot(const QByteArray& utf8, bool holdsGpu = false);

// Installs the crash machinery for this process: handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT on an alternate stack for the calling (GUI) thread, a terminate handler for
// exceptions nothing caught, and a writer thread that waits, already started, for the one
// crash it will write. Then prunes old reports to 10 and logs when reports exist. The first
// crash of the process leaves, in crashFolder, "crash-YYYYMMDD-HHMMSS" with ".dmp" (the
// faulting thread's back trace and the memory map, standing in for a minidump), ".log" (a
// copy of logPath) and ".txt" (the report). Later crashes wait for that writer and write
// nothing. A fault ends the process by its signal; abort() and the terminate handler end it
// with exit code 3. Call once, on the main thread; later calls do nothing and return false.
bool installCrashHandler(const QString& crashFolder, const QString& logPath);

// Deletes all but the newest keep crashes of a folder (by the modification time of their
// ".dmp"); for each, the ".dmp", ".log" and ".txt" of that name. Reports without a dump are
// never listed, so never removed.
void pruneCrashFiles(const QString& crashFolder, int keep);

namespace crash {

// Appends "0x" and the value as 16 upper-case hex digits to a zero-terminated text of at most
// capacity bytes (terminator included), cutting what does not fit. Returns the new length.
size_t appendHex64(char* buffer, size_t capacity, uint64_t value);

} // namespace crash

} // namespace vesk
