/*
 * Times stretches of code with nested stopwatches and logs the results. Starting puts the current
 * instant on one shared stack, and end() takes the newest, logs the seconds since then and drops
 * it, so starts and ends must pair up like brackets.
 */
#include "kit/ZVDebug.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <QHash>
#include <QList>

namespace {

struct Stopwatches {
    QList<platform::Date> stack;       // newest last
    QHash<double, QString> titles;     // by start time
    bool printEnabled = true;
};

Stopwatches &stopwatches()
{
    static Stopwatches instance;
    return instance;
}

} // namespace

platform::Date ZVDebug::doStart()
{
    const platform::Date now = platform::Clock::now();
    stopwatches().stack.append(now);
    return now;
}

void ZVDebug::start()
{
    doStart();
}

void ZVDebug::startWithTitle(const QString &title)
{
    const platform::Date started = doStart();
    // The start time in seconds ties the title to its stack entry; end() derives the same key from
    // that entry.
    stopwatches().titles.insert(started.secondsSinceEpoch(), title);
}

void ZVDebug::end()
{
    Stopwatches &s = stopwatches();
    if (s.stack.isEmpty()) {
        printMessage(QStringLiteral("Timers stack is empty"));
        return;
    }
    const platform::Date started = s.stack.last();
    const double seconds = platform::Clock::now().secondsSince(started);
    const auto title = s.titles.constFind(started.secondsSinceEpoch());
    // Both values go into one arg() call, so a title that contains "%2" is not filled in by
    // mistake.
    if (title != s.titles.constEnd())
        printMessage(QStringLiteral("[%1] Time: %2").arg(*title, QString::asprintf("%f", seconds)));
    else
        printMessage(QStringLiteral("Time: %1").arg(QString::asprintf("%f", seconds)));
    s.titles.remove(started.secondsSinceEpoch());
    s.stack.removeAll(started);
}

int ZVDebug::runningCount()
{
    return int(stopwatches().stack.size());
}

bool ZVDebug::printEnabled()
{
    return stopwatches().printEnabled;
}

void ZVDebug::setPrintEnabled()
{
    stopwatches().printEnabled = true;
}

void ZVDebug::setPrintDisabled()
{
    stopwatches().printEnabled = false;
}

void ZVDebug::printMessage(const QString &message)
{
    // The switch silences output only; stopwatches still start and end() still removes them.
    if (stopwatches().printEnabled)
        platform::log(platform::LogLevel::Debug, QStringLiteral("[ZVDebug] ") + message);
}
