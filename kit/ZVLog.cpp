/*
 * Keeps named start times in memory, writes text and a picture to files on the desktop, and logs a
 * tree of views line by line. The start times live in one table for the whole process and are gone
 * when it ends. The file methods report no failure: when a file cannot be opened they return
 * without writing. The tree walk calls itself for each view below, one level deeper, and builds
 * each line with the text helpers here.
 */
#include "kit/ZVLog.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QHash<QString, platform::Date> &startTimes()
{
    static QHash<QString, platform::Date> times;
    return times;
}

QString nameOrEmpty(const QString &name)
{
    // A null and an empty name share one entry.
    return name.isNull() ? QString(QLatin1String("")) : name;
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    // The name becomes the log file's name; if it were empty, the file would be called just
    // ".txt".
    return name.isEmpty() ? QStringLiteral("Billwright") : name;
}

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The dynamic C++ class of the view, as a developer reads it.
QString classNameOf(const QWidget *view)
{
    // Applied to the object and not the pointer, typeid gives the class the view really has. The
    // view must not be null, or typeid throws.
    const char *mangled = typeid(*view).name();
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. If it
    // fails, the mangled name is shown instead.
    std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && plain ? plain.get() : mangled);
}

// A rectangle as the other platform wrote one: {{x, y}, {width, height}}.
QString rectText(const QRectF &rect)
{
    // Up to 15 significant digits without trailing zeros, as in {{0, 10.5}, {200, 24}}.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x(), 0, 'g', 15)
        .arg(rect.y(), 0, 'g', 15)
        .arg(rect.width(), 0, 'g', 15)
        .arg(rect.height(), 0, 'g', 15);
}

} // namespace

void ZVLog::startTimeLoggingWithName(const QString &name)
{
    startTimes().insert(nameOrEmpty(name), platform::Clock::now());
}

void ZVLog::stopTimeLoggingWithName(const QString &name)
{
    startTimes().remove(nameOrEmpty(name));
}

bool ZVLog::isTimeLoggingWithName(const QString &name)
{
    return startTimes().contains(nameOrEmpty(name));
}

QString ZVLog::desktopLogPath()
{
    return QDir(desktopFolder()).filePath(applicationName() + QStringLiteral(".txt"));
}

QString ZVLog::desktopImagePath()
{
    return QDir(desktopFolder()).filePath(QStringLiteral("debug.tiff"));
}

void ZVLog::desktopDebug(const QString &message)
{
    QFile file(desktopLogPath());
    // Asked before opening, because opening makes the file. Only a new file gets its permissions
    // set; one already there keeps its own.
    const bool existed = file.exists();
    // Append mode makes a missing file; a folder that is not there is not made.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (!existed)
        file.setPermissions(OwnerOnly);
    // In the system's default time zone, with Western digits whatever the locale.
    platform::DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    formatter.setLocaleName(QStringLiteral("en_US_POSIX"));
    const QString stamp = formatter.string(platform::Clock::now());
    file.write((QLatin1Char('[') + stamp + QStringLiteral("] ")).toUtf8());
    file.write(message.toUtf8());
    file.write("\n");
    file.close();
}

void ZVLog::desktopImageDebug(const platform::Image &image)
{
    if (image.isNull())
        return;
    const QByteArray tiff = image.tiffData();
    // QSaveFile writes to a temporary file, so the earlier picture stays in place until the
    // commit.
    QSaveFile file(desktopImagePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before the picture is written, so that the data goes into a file already narrowed to its
    // owner.
    file.setPermissions(OwnerOnly);
    file.write(tiff);
    // After a failed write the commit does not replace the earlier picture.
    file.commit();
}

QString ZVLog::sizingFlagsText(unsigned mask)
{
    // The order of this table is the order of the names in the text. Width and height sizable
    // together give "[.NSViewWidthSizable..NSViewHeightSizable.]", no flags give "[]", and bits
    // not listed here are ignored.
    static const std::pair<unsigned, const char *> flags[] = {
        {platform::View::MinXMargin, ".NSViewMinXMargin."},      {platform::View::WidthSizable, ".NSViewWidthSizable."},
        {platform::View::MaxXMargin, ".NSViewMaxXMargin."},      {platform::View::MinYMargin, ".NSViewMinYMargin."},
        {platform::View::HeightSizable, ".NSViewHeightSizable."}, {platform::View::MaxYMargin, ".NSViewMaxYMargin."},
    };
    QString text = QStringLiteral("[");
    for (const auto &[bit, name] : flags) {
        if (mask & bit)
            text += QLatin1String(name);
    }
    return text + QLatin1Char(']');
}

void ZVLog::dumpViewsFor(const QWidget *view, int level)
{
    if (!view)
        return;
    // A platform view answers with its own frame, hidden state and sizing mask. A plain widget has
    // no mask, so its flags read "[]".
    const auto *kitView = qobject_cast<const platform::View *>(view);
    const QRectF frame = kitView ? kitView->frame() : QRectF(view->geometry());
    const bool hidden = kitView ? kitView->isHidden() : view->isHidden();
    const unsigned mask = kitView ? kitView->autoresizingMask() : 0;
    // A negative level is written without tabs.
    const QString indent(std::max(level, 0), QLatin1Char('\t'));
    // The texts go in through one call of arg, which fills the places in a single pass, so a
    // percent sign in one of them is not taken for a place.
    platform::log(platform::LogLevel::Debug,
                  QStringLiteral("%1<%2> %3 %4 [%5] %6")
                      .arg(indent, classNameOf(view), QString::asprintf("%p", static_cast<const void *>(view)),
                           rectText(frame), hidden ? QStringLiteral("HIDDEN") : QStringLiteral("NOT HIDDEN"),
                           sizingFlagsText(mask)));
    // Platform views are followed through their subviews and stop there; going on to the loop
    // below could list the same views twice.
    if (kitView) {
        for (const platform::View *subview : kitView->subviews())
            dumpViewsFor(subview, level + 1);
        return;
    }
    for (const QObject *child : view->children()) {
        // An object's children may also be layouts, timers and the like; only widgets get a line.
        if (const auto *widget = qobject_cast<const QWidget *>(child))
            dumpViewsFor(widget, level + 1);
    }
}

void ZVLog::dumpViewsFor(const QWidget *view)
{
    if (view)
        dumpViewsFor(view, 0);
}
