#pragma once

#include <QString>

// Writes a raw crash dump when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT) or of std::terminate.
//
// Nothing the handler does may allocate, lock or load a library: the heap or
// the loader may be what broke. So everything it needs is prepared at
// installation (the crash folder opened, the header lines formatted, an
// alternate signal stack for stack overflows, the unwinder run once so that
// it is loaded and bound), and in the handler only open, read, write and
// close run: the raw return addresses (Boost.Stacktrace's safe_dump_to) and a
// copy of /proc/self/maps go into "pending-<time>-<pid>.rawcrash" in the
// crash folder. The signal is then raised again with its default action, so
// the process still ends as it would have.
//
// The addresses mean something only together with the maps of the run that
// crashed; ZVCrashLogSymbolizer turns the dump into a readable log at the
// next launch.
//
// The alternate stack belongs to the thread that installs the handler (the
// main thread); another thread that overflows its stack dies without a dump.
class ZVCrashLogWriter {
public:
    ZVCrashLogWriter() = delete;

    // The first line of every raw dump.
    static const char RawDumpMagic[];
    // How the names of raw dumps end.
    static const char RawDumpSuffix[];

    // Creates the folder (mode 0700) when missing and installs the handlers.
    // The version and build kind are recorded in every dump. False when the
    // folder cannot be made or opened; the handlers are then not installed.
    // Installing again only updates the folder and the header.
    static bool install(const QString &folder, const QString &version, const QString &buildKind);
    static bool isInstalled();
};
