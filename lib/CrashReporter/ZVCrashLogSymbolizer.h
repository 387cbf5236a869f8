#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Turns the raw dumps that ZVCrashLogWriter left in the crash folder into
// readable logs, at the next launch, where reading files and starting
// programs is safe again.
//
// Each return address of a dump is placed in its module through the copy of
// /proc/self/maps the dump holds (modules are loaded at random places, so the
// address alone names nothing), as the address inside the module's file that
// its symbols use; addr2line, when present, names the function and, where the
// module has line information, the source line. Without addr2line the frames
// stay module + offset. The log is named after the application and the time
// of the crash ("Billwright_2024-03-15-142233_host.crash"), holds the version,
// the build kind, the date, the signal and the frames, and gets the time of
// the crash as its modification time; the dump is removed once the log is
// written.
class ZVCrashLogSymbolizer {
public:
    ZVCrashLogSymbolizer() = delete;

    // A file-backed (or named) region of the crashed process.
    struct Mapping {
        quint64 start = 0;
        quint64 end = 0;
        quint64 fileOffset = 0;
        QString path;
    };
    // One frame placed in its module.
    struct Frame {
        quint64 address = 0;
        QString module;   // the module's path, or a name like "[vdso]"
        quint64 offset = 0; // the address in the module's own numbering
        QString function; // empty when unknown
        QString location; // "file.cpp:12", empty when unknown
        // The frame's depth counted from the crash.
        qsizetype index = 0;
    };
    // What a dump says.
    struct Dump {
        QString version;
        QString buildKind;
        QString host;
        QDateTime date;
        qint64 pid = 0;
        int signal = 0;
        std::optional<int> code;
        std::optional<quint64> faultAddress;
        std::optional<quint64> pc;
        bool terminate = false;
        QString exceptionType;
        QList<quint64> frames;
        // Of a stack too deep to write whole, the frames nearest its start,
        // the first of them at this depth.
        qsizetype deepStart = -1;
        QList<quint64> deepFrames;
        QList<Mapping> maps;
    };

    // Dumps larger than this are not ours to read.
    static constexpr qint64 MaxDumpSize = 16 * 1024 * 1024;

    // Every dump of the folder becomes a log of the application; returns the
    // paths of the logs written, oldest dump first.
    static QStringList symbolizePendingDumps(const QString &folder, const QString &applicationName);
    // One dump: the log's path, or a null text when the file is no dump of
    // ours or the log cannot be written (the dump then stays).
    static QString symbolizeDump(const QString &dumpPath, const QString &applicationName);

    // Reading a dump; nothing when it does not begin with the writer's
    // first line. A dump cut short gives what it holds.
    static std::optional<Dump> parseDump(const QByteArray &data);
    static QList<Mapping> parseMaps(const QByteArray &text);
    // The frames from the crashing instruction on (the handler's own frames
    // left out), each placed in its module.
    static QList<Frame> placedFrames(const Dump &dump);
    static Frame place(quint64 address, const QList<Mapping> &maps);
    // Names functions and lines with addr2line where it can be found.
    static void nameFunctions(QList<Frame> &frames);
    // The text of the log.
    static QString logText(const Dump &dump, const QList<Frame> &frames, const QString &applicationName);
    static QString signalName(int signal);
};
