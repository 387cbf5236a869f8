#include "lib/CrashReporter/ZVCrashLogWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

#include <boost/stacktrace/safe_dump_to.hpp>

const char ZVCrashLogWriter::RawDumpMagic[] = "BILLWRIGHT RAW CRASH 1";
const char ZVCrashLogWriter::RawDumpSuffix[] = ".rawcrash";

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t MaxFrames = 128;
// Of a deeper stack (a runaway recursion) the frames nearest its start are
// written too, where the recursion began.
constexpr std::size_t DeepFrames = 32;
// How far the handler walks to find the start of a deep stack, in one pass
// (the buffer's pages cost nothing until a crash fills them).
constexpr std::size_t MaxWalk = 64 * 1024;
constexpr std::size_t HeaderCapacity = 1024;
constexpr std::size_t ExceptionTypeCapacity = 256;
// Unwinding through a deep stack needs room of its own once the thread's
// stack is used up.
constexpr std::size_t AlternateStackSize = 256 * 1024;

// Everything the handler touches exists before it runs.
int g_folder = -1;
char g_header[HeaderCapacity];
std::size_t g_headerLength = 0;
const void *g_frames[MaxWalk + 1];
char g_copyBuffer[4096];
char g_exceptionType[ExceptionTypeCapacity];
std::atomic<pid_t> g_handlingThread{0};
volatile std::sig_atomic_t g_terminating = 0;
bool g_installed = false;

// --- async-signal-safe output ----------------------------------------------

std::size_t textLength(const char *text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

void writeAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= std::size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, textLength(text));
}

// The digits of a number in a buffer of the caller's; returns their count.
std::size_t formatNumber(char *out, unsigned long long value, unsigned base)
{
    char reversed[32];
    std::size_t count = 0;
    do {
        const unsigned digit = unsigned(value % base);
        reversed[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && count < sizeof(reversed));
    for (std::size_t i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    out[count] = '\0';
    return count;
}

void writeDecimal(int fd, long long value)
{
    char digits[32];
    if (value < 0) {
        writeAll(fd, "-", 1);
        value = -value;
    }
    writeAll(fd, digits, formatNumber(digits, static_cast<unsigned long long>(value), 10));
}

void writeHex(int fd, unsigned long long value)
{
    char digits[32];
    writeAll(fd, "0x", 2);
    writeAll(fd, digits, formatNumber(digits, value, 16));
}

void writeField(int fd, const char *name, long long value)
{
    writeText(fd, name);
    writeDecimal(fd, value);
    writeAll(fd, "\n", 1);
}

// Appends text to a name buffer, never past its end.
void appendToName(char *name, std::size_t capacity, std::size_t &length, const char *text)
{
    while (*text && length + 1 < capacity)
        name[length++] = *text++;
    name[length] = '\0';
}

unsigned long long faultingInstruction(const void *context)
{
    if (!context)
        return 0;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

bool hasFaultAddress(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
}

int openDumpFile(const timespec &now)
{
    char name[96];
    std::size_t length = 0;
    char digits[32];
    name[0] = '\0';
    appendToName(name, sizeof(name), length, "pending-");
    formatNumber(digits, static_cast<unsigned long long>(now.tv_sec), 10);
    appendToName(name, sizeof(name), length, digits);
    appendToName(name, sizeof(name), length, "-");
    formatNumber(digits, static_cast<unsigned long long>(::getpid()), 10);
    appendToName(name, sizeof(name), length, digits);
    const std::size_t stem = length;
    for (int attempt = 0; attempt < 10; ++attempt) {
        length = stem;
        name[length] = '\0';
        if (attempt > 0) {
            appendToName(name, sizeof(name), length, "-");
            formatNumber(digits, static_cast<unsigned long long>(attempt), 10);
            appendToName(name, sizeof(name), length, digits);
        }
        appendToName(name, sizeof(name), length, ZVCrashLogWriter::RawDumpSuffix);
        const int fd = ::openat(g_folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void copyMaps(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    for (;;) {
        const ssize_t got = ::read(maps, g_copyBuffer, sizeof(g_copyBuffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        writeAll(fd, g_copyBuffer, std::size_t(got));
    }
    ::close(maps);
}

// The return addresses of the stack, up to MaxWalk of them; their count.
std::size_t collectFrames()
{
    const std::size_t stored = boost::stacktrace::safe_dump_to(0, g_frames, sizeof(g_frames));
    std::size_t count = 0;
    while (count < stored && g_frames[count])
        ++count;
    return count;
}

void writeFrames(int fd, const void *const *frames, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        writeHex(fd, reinterpret_cast<unsigned long long>(frames[i]));
        writeAll(fd, "\n", 1);
    }
}

void writeDump(int signal, const siginfo_t *info, const void *context)
{
    // The frames first, so that they are the ones of the crash and not of
    // the writing.
    const std::size_t count = collectFrames();
    const std::size_t top = count < MaxFrames ? count : MaxFrames;
    std::size_t deepStart = top;
    if (count > top)
        deepStart = count - DeepFrames > top ? count - DeepFrames : top;
    if (g_folder < 0)
        return;
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int fd = openDumpFile(now);
    if (fd < 0)
        return;
    writeText(fd, ZVCrashLogWriter::RawDumpMagic);
    writeAll(fd, "\n", 1);
    writeAll(fd, g_header, g_headerLength);
    writeField(fd, "time: ", now.tv_sec);
    writeField(fd, "pid: ", ::getpid());
    writeField(fd, "signal: ", signal);
    if (info)
        writeField(fd, "code: ", info->si_code);
    // Only a fault raised by the processor has an address; a signal sent by
    // a process has none.
    if (info && hasFaultAddress(signal) && info->si_code > 0) {
        writeText(fd, "address: ");
        writeHex(fd, reinterpret_cast<unsigned long long>(info->si_addr));
        writeAll(fd, "\n", 1);
    }
    if (const unsigned long long pc = faultingInstruction(context)) {
        writeText(fd, "pc: ");
        writeHex(fd, pc);
        writeAll(fd, "\n", 1);
    }
    if (g_terminating) {
        writeText(fd, "cause: terminate\n");
        if (g_exceptionType[0]) {
            writeText(fd, "exception: ");
            writeText(fd, g_exceptionType);
            writeAll(fd, "\n", 1);
        }
    }
    writeText(fd, "frames:\n");
    writeFrames(fd, g_frames, top);
    if (count > deepStart) {
        writeField(fd, "deep: ", static_cast<long long>(deepStart));
        writeFrames(fd, g_frames + deepStart, count - deepStart);
    }
    writeText(fd, "maps:\n");
    copyMaps(fd);
    ::close(fd);
}

// Ends the process the way the signal would have without us.
void dieOf(int signal)
{
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    ::raise(signal);
    // A blocked signal is delivered when the handler returns; a fault
    // returns to the faulting instruction and meets the default action.
}

void onFatalSignal(int signal, siginfo_t *info, void *context)
{
    const pid_t self = ::gettid();
    pid_t expected = 0;
    if (!g_handlingThread.compare_exchange_strong(expected, self)) {
        // The writing itself failed: give up on the dump.
        if (expected == self) {
            dieOf(signal);
            return;
        }
        // Another thread is writing its dump and will end the process.
        for (;;) {
            timespec pause = {1, 0};
            ::nanosleep(&pause, nullptr);
        }
    }
    writeDump(signal, info, context);
    dieOf(signal);
}

[[noreturn]] void onTerminate()
{
    g_terminating = 1;
    if (const std::type_info *type = abi::__cxa_current_exception_type()) {
        const char *name = type->name();
        std::size_t length = 0;
        while (name && name[length] && length + 1 < ExceptionTypeCapacity) {
            // A type name is one line.
            const char c = name[length];
            g_exceptionType[length] = (c == '\n' || c == '\r') ? ' ' : c;
            ++length;
        }
        g_exceptionType[length] = '\0';
    }
    // The abort's signal writes the dump, with these frames in it.
    std::abort();
}

// A header value on one line of bounded length.
QByteArray oneLine(const QString &text)
{
    QByteArray bytes = text.left(200).toUtf8();
    for (char &c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return bytes;
}

QByteArray hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return QByteArrayLiteral("localhost");
    QByteArray host(name);
    for (char &c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                           || c == '-';
        if (!plain)
            c = '-';
    }
    return host.isEmpty() ? QByteArrayLiteral("localhost") : host.left(64);
}

// Runs once what the handler will run, so that the unwinder is loaded and
// every function it calls is bound before a crash needs them.
void warmUp()
{
    collectFrames();
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    timespec none = {0, 0};
    ::nanosleep(&none, nullptr);
    (void)::getpid();
    (void)::gettid();
    (void)::write(-1, "", 0);
    (void)::raise(0);
    const int fd = ::openat(g_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        (void)::read(maps, g_copyBuffer, sizeof(g_copyBuffer));
        ::close(maps);
    }
}

} // namespace

bool ZVCrashLogWriter::install(const QString &folder, const QString &version, const QString &buildKind)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // Crash logs show what the program held; nobody else reads them.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;

    const QByteArray header = "version: " + oneLine(version) + "\nbuild: " + oneLine(buildKind) + "\nhost: "
                              + hostName() + "\n";
    const std::size_t length = std::min<std::size_t>(std::size_t(header.size()), HeaderCapacity);
    // The handler reads the header while it is not installed yet or after
    // these stores; a crash in between would at worst mix two headers.
    g_headerLength = 0;
    std::copy(header.constData(), header.constData() + length, g_header);
    g_headerLength = length;
    const int previous = g_folder;
    g_folder = fd;
    if (previous >= 0)
        ::close(previous);

    if (g_installed)
        return true;
    static char *alternateStack = new char[AlternateStackSize];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = AlternateStackSize;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    warmUp();

    for (const int signal : FatalSignals) {
        struct sigaction action = {};
        action.sa_sigaction = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(signal, &action, nullptr);
    }
    std::set_terminate(onTerminate);
    g_installed = true;
    return true;
}

bool ZVCrashLogWriter::isInstalled()
{
    return g_installed;
}
