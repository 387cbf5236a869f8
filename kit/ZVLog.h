#pragma once

#include <QString>

class QWidget;

namespace platform {
class Image;
}

// Developer aids, not called by the application itself: named start times, a
// time-stamped text file and a picture on the user's desktop, and the view
// tree written to the system log (platform::log, at debug level, so
// `journalctl -t billwright` shows it).
//
// The desktop is the XDG desktop folder (QStandardPaths::DesktopLocation,
// usually ~/Desktop); nothing is written when it does not exist. The files
// are made readable by their owner only: what a developer logs is theirs.
class ZVLog {
public:
    ZVLog() = delete;

    // Records the current time under the name (a null name counts as ""),
    // replacing an earlier start of the same name.
    static void startTimeLoggingWithName(const QString &name);
    // Forgets the start recorded under the name; nothing is written.
    static void stopTimeLoggingWithName(const QString &name);
    // Whether a start is recorded under the name.
    static bool isTimeLoggingWithName(const QString &name);

    // The text file "<application name>.txt" on the desktop.
    static QString desktopLogPath();
    // The picture file "debug.tiff" on the desktop.
    static QString desktopImagePath();

    // Appends "[yyyy-MM-dd HH:mm:ss] message\n" (local time, UTF-8) to the
    // desktop text file, making the file first when it is missing.
    static void desktopDebug(const QString &message);
    // Replaces the desktop picture with the image as TIFF, atomically; nothing
    // for an absent image.
    static void desktopImageDebug(const platform::Image &image);

    // One line for the view and then, depth first, for each subview at one
    // level deeper: the level's tabs, "<Class>", the address, the frame,
    // "[HIDDEN]" or "[NOT HIDDEN]" and the sizing flags. Nothing for no view.
    static void dumpViewsFor(const QWidget *view, int level);
    static void dumpViewsFor(const QWidget *view);
    // The flags text of a sizing mask: "[" and "]" round ".NSViewWidthSizable."
    // and the others set, in bit order, run together.
    static QString sizingFlagsText(unsigned mask);
};
