// A program for the crash reporter's tests, started by them as a child.
//
//   billwright_crashing_program crash <folder> segv|overflow|terminate|abort
//     installs the crash-log writer for <folder>, then dies as told, a few
//     calls deep in functions of its own that the log must name.
//   billwright_crashing_program rewrite <file> <log> <log>
//     rewrites the file of undelivered reports over and over, alternating
//     between a record of the first log and records of both, until killed;
//     it writes "ready" to its output after the first round.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "lib/CrashReporter/ZVCrashLogWriter.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"

// Read by the functions below, so that nothing can be decided at compile time.
volatile int g_keepGoing = 1;
volatile int *volatile g_nowhere = nullptr;

// Each function below stays a frame of its own for the crash log to name:
// GCC keeps it out of inlining and interprocedural optimisation with noipa,
// which clang does not know; clang does the same with noinline and optnone.
#if defined(__clang__)
#define CRASHING_FRAME __attribute__((noinline, optnone))
#else
#define CRASHING_FRAME __attribute__((noipa))
#endif

// The store through null is the fault the log is for: a build with the
// undefined-behaviour sanitizer must let it reach the signal handler
// rather than stop the program on its own.
CRASHING_FRAME __attribute__((no_sanitize("null"))) int crashingProgramFault(int value)
{
    *g_nowhere = value;
    return *g_nowhere + 1;
}

CRASHING_FRAME int crashingProgramOverflow(int depth)
{
    volatile char block[4096];
    block[0] = char(depth);
    if (!g_keepGoing)
        return block[0];
    return crashingProgramOverflow(depth + 1) + block[0];
}

CRASHING_FRAME int crashingProgramThrow(int value)
{
    if (g_keepGoing)
        throw std::runtime_error("crashing on purpose");
    return value;
}

CRASHING_FRAME int crashingProgramAbort(int value)
{
    if (g_keepGoing)
        std::abort();
    return value;
}

CRASHING_FRAME int crashingProgramCaller(const char *how)
{
    int result = 0;
    if (std::strcmp(how, "segv") == 0)
        result = crashingProgramFault(42);
    else if (std::strcmp(how, "overflow") == 0)
        result = crashingProgramOverflow(0);
    else if (std::strcmp(how, "terminate") == 0)
        result = crashingProgramThrow(7);
    else if (std::strcmp(how, "abort") == 0)
        result = crashingProgramAbort(7);
    return result + 1;
}

int rewriteForever(const QString &file, const QString &first, const QString &second)
{
    const QFileInfo log(first);
    const ZVUnsentCrashReports reports(file, log.absolutePath(), QStringLiteral("Billwright"));
    auto record = [](const QString &path, const QString &comment) {
        return QVariantMap{{ZVUnsentCrashReports::EmailKey, QStringLiteral("anne@example.com")},
                           {ZVUnsentCrashReports::CommentKey, comment},
                           {ZVCrashReportParser::FileURLKey, QUrl::fromLocalFile(path)}};
    };
    const QVariantList one{record(first, QStringLiteral("one"))};
    // A long comment makes every write take a while, so a kill lands inside
    // one more often than not.
    const QVariantList both{record(first, QStringLiteral("both ") + QString(200000, QLatin1Char('x'))),
                            record(second, QStringLiteral("second"))};
    bool ready = false;
    for (unsigned round = 0;; ++round) {
        if (!reports.write(round % 2 ? both : one))
            return 2;
        if (!ready && round > 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            ready = true;
        }
    }
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "crash") == 0) {
        if (!ZVCrashLogWriter::install(QString::fromLocal8Bit(argv[2]), QStringLiteral("9.8.7"),
                                       QStringLiteral("test")))
            return 3;
        return crashingProgramCaller(argv[3]);
    }
    if (argc == 5 && std::strcmp(argv[1], "rewrite") == 0)
        return rewriteForever(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              QString::fromLocal8Bit(argv[4]));
    std::fputs("usage: billwright_crashing_program crash <folder> segv|overflow|terminate|abort\n"
               "       billwright_crashing_program rewrite <file> <log> <log>\n",
               stderr);
    return 64;
}
