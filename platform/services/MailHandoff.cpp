#include "platform/services/MailHandoff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {

// The characters xdg-email's Thunderbird hand-off reads as syntax once it has
// decoded a value: an apostrophe ends a quoted value, a comma starts the next
// field, and a backslash is an escape to its echo.
bool isFieldBreaker(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char(',') || c == QLatin1Char('\\');
}

bool hasFieldBreakers(const QString &text)
{
    for (const QChar c : text) {
        if (isFieldBreaker(c))
            return true;
    }
    return false;
}

// Free text (a subject, a name) without the characters that could end its
// value: an apostrophe becomes the typographic one, which nothing reads as a
// quote, and commas and backslashes go.
QString withoutFieldBreakers(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            clean += QChar(0x2019);
        else if (!isFieldBreaker(c))
            clean += c;
    }
    return clean.simplified();
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

// A plain address: something@somewhere, with nothing in it that a mail link
// or an argument parser could read as more than an address.
bool isPlainAddress(const QString &address)
{
    if (address.isEmpty() || hasControlCharacters(address) || address.startsWith(QLatin1Char('-'))
        || address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return false;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1)
        return false;
    for (const QChar c : address) {
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"')
            || c == QLatin1Char(';') || isFieldBreaker(c))
            return false;
    }
    return true;
}

// A display name as a quoted string whenever it holds anything a mail
// program could read as address syntax (or it begins with "-"). Double quotes
// and backslashes are dropped rather than escaped: the escape would be a
// backslash, which the hand-off reads as its own.
QString displayNameText(const QString &name)
{
    QString plain = withoutFieldBreakers(name);
    plain.remove(QLatin1Char('"'));
    plain = plain.simplified();
    static const QString specials = QStringLiteral("()<>[]:;@.");
    bool needsQuotes = plain.startsWith(QLatin1Char('-'));
    for (const QChar c : plain)
        needsQuotes = needsQuotes || specials.contains(c);
    if (!needsQuotes)
        return plain;
    return QLatin1Char('"') + plain + QLatin1Char('"');
}

// Control characters have no place in a subject line.
QString singleLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (hasControlCharacters(QString(c)))
            c = QLatin1Char(' ');
    }
    return withoutFieldBreakers(line);
}

// A message body line by line, each without control characters or the
// characters that could end its value.
QString bodyText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = singleLine(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// An attachment path xdg-email hands on intact: absolute, an existing file,
// and neither it nor the path it resolves to (xdg-email resolves links)
// holds a character that could end its value.
bool isAttachablePath(const QString &path)
{
    const QFileInfo attachment(path);
    if (path.isEmpty() || !attachment.isAbsolute() || !attachment.isFile())
        return false;
    const QString resolved = attachment.canonicalFilePath();
    for (const QString &text : {path, resolved}) {
        if (text.isEmpty() || hasControlCharacters(text) || hasFieldBreakers(text))
            return false;
    }
    return true;
}

// What a reaper thread learns of a child it waits for.
struct ChildOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    // The status waitpid reported; unknown when the child was reaped by
    // somebody else, which leaves us none the wiser.
    bool known = false;
    int status = 0;
};

// Starts the program with the arguments, with no input, in a session of its
// own (so a signal meant for us does not reach the mail program it starts),
// and has a thread of its own wait for it, so that it never lingers as a
// zombie whether or not anybody still asks. Null when it cannot be started.
std::shared_ptr<ChildOutcome> spawnWatched(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded << argument.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return nullptr;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return nullptr;

    auto outcome = std::make_shared<ChildOutcome>();
    try {
        std::thread([pid, outcome] {
            int status = 0;
            pid_t ended;
            do
                ended = waitpid(pid, &status, 0);
            while (ended < 0 && errno == EINTR);
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->ended = true;
            outcome->known = ended == pid;
            outcome->status = status;
            outcome->changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to wait with: the program runs on, its answer unknown.
        outcome->ended = true;
    }
    return outcome;
}

} // namespace

QString MailHandoff::recipient(const QString &name, const QString &address)
{
    const QString trimmedAddress = address.trimmed();
    if (!isPlainAddress(trimmedAddress))
        return QString();
    const QString trimmedName = name.trimmed();
    if (hasControlCharacters(trimmedName))
        return QString();
    const QString shownName = displayNameText(trimmedName);
    const QString text = shownName.isEmpty()
                             ? trimmedAddress
                             : shownName + QStringLiteral(" <") + trimmedAddress + QLatin1Char('>');
    if (text.startsWith(QLatin1Char('-')) || hasControlCharacters(text))
        return QString();
    return text;
}

QStringList MailHandoff::arguments(const Message &message)
{
    QStringList args{QStringLiteral("--utf8")};
    // xdg-email refuses an empty subject rather than leaving it out.
    const QString subject = singleLine(message.subject);
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    const QString body = bodyText(message.body);
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    if (!message.attachmentPath.isEmpty())
        args << QStringLiteral("--attach") << message.attachmentPath;
    // The recipient comes last, after every option.
    const QString to = recipient(message.recipientName, message.recipientAddress);
    if (!to.isNull())
        args << to;
    return args;
}

bool MailHandoff::openMessage(const Message &message, int waitMilliseconds)
{
    if (!isAttachablePath(message.attachmentPath))
        return false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return false;
    const std::shared_ptr<ChildOutcome> outcome = spawnWatched(program, arguments(message));
    if (!outcome)
        return false;

    // xdg-email answers within moments when it finds no mail program; one it
    // is still running after the wait has started a mail program that holds
    // the message and keeps xdg-email until it closes.
    const QDeadlineTimer deadline(waitMilliseconds);
    QCoreApplication *application = QCoreApplication::instance();
    const bool onMainThread = application && QThread::currentThread() == application->thread();
    std::unique_lock<std::mutex> lock(outcome->mutex);
    while (!outcome->ended && !deadline.hasExpired()) {
        const auto slice =
            std::chrono::milliseconds(deadline.isForever() ? 20 : std::clamp<qint64>(deadline.remainingTime(), 0, 20));
        if (outcome->changed.wait_for(lock, slice, [&outcome] { return outcome->ended; }))
            break;
        if (onMainThread) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    if (!outcome->ended || !outcome->known)
        return true;
    return WIFEXITED(outcome->status) && WEXITSTATUS(outcome->status) == 0;
}

} // namespace platform
