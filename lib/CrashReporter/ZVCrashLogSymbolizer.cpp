/*
 * Turns a raw crash dump into a text log written beside it. Data runs one way: parseDump fills a
 * Dump, placedFrames places its addresses with the dump's own memory map, nameFunctions adds
 * names, and logText formats the result. symbolizeDump drives these steps for one file,
 * symbolizePendingDumps for a folder, and no state is kept between calls. Naming must follow
 * placing, because it looks up the offsets that placing computes. Module files are read as they
 * are on disk now, so the names fit only while those files are the ones that crashed.
 */
#include "lib/CrashReporter/ZVCrashLogSymbolizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <memory>

#include "lib/CrashReporter/ZVCrashLogWriter.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"

namespace {

// Applied to starting and to finishing separately, for each module, so one module can hold the
// caller for about 40 seconds.
constexpr int AddressLineTimeoutMilliseconds = 20000;
// Equals the writer's limit for the top of the stack. The top and the deep list are capped
// separately, and addresses beyond the cap are dropped.
constexpr int MaxReadFrames = 128;

// Takes 1 to 16 hex digits, with or without 0x, so the value fits 64 bits. A failed conversion may
// still store 0, so the value counts only when this returns true.
bool readHex(const QByteArray &line, quint64 *value)
{
    QByteArray text = line.trimmed();
    if (text.startsWith("0x"))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 16)
        return false;
    bool ok = false;
    *value = text.toULongLong(&ok, 16);
    return ok;
}

// Where a module's own numbering of addresses starts: an executable that is
// not position-independent uses the addresses of the process itself.
struct ModuleLayout {
    bool absolute = false;
    // Link address of the first loadable segment, rounded down to its alignment. It stays 0 when
    // the file cannot be read, which makes offsets count from the load base.
    quint64 firstLoadAddress = 0;
};

// Every failure returns a usable layout rather than an error, so a module whose file is gone still
// gets an offset.
ModuleLayout moduleLayout(const QString &path)
{
    ModuleLayout layout;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return layout;
    const QByteArray head = file.read(sizeof(Elf64_Ehdr));
    if (head.size() < qsizetype(sizeof(Elf64_Ehdr)) || std::memcmp(head.constData(), ELFMAG, SELFMAG) != 0
        || head.at(EI_CLASS) != ELFCLASS64)
        return layout;
    Elf64_Ehdr header;
    // Copied out because the bytes of a QByteArray carry no alignment promise for the struct.
    std::memcpy(&header, head.constData(), sizeof(header));
    if (header.e_type == ET_EXEC) {
        layout.absolute = true;
        return layout;
    }
    // The loop reads entries back to back, so their size must equal the struct's; the limit of 256
    // bounds the reading for a damaged header.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 256
        || !file.seek(qint64(header.e_phoff)))
        return layout;
    for (int i = 0; i < header.e_phnum; ++i) {
        const QByteArray entry = file.read(sizeof(Elf64_Phdr));
        if (entry.size() < qsizetype(sizeof(Elf64_Phdr)))
            break;
        Elf64_Phdr program;
        std::memcpy(&program, entry.constData(), sizeof(program));
        if (program.p_type == PT_LOAD) {
            // An alignment of 0 or 1 means none in ELF; using 1 also keeps the modulo below from
            // dividing by zero. With p_vaddr 0x201040 and alignment 0x1000 the result is 0x201000.
            const quint64 alignment = program.p_align > 1 ? program.p_align : 1;
            layout.firstLoadAddress = program.p_vaddr - program.p_vaddr % alignment;
            break;
        }
    }
    return layout;
}

// Linux adds this mark to a mapping whose file was unlinked while in use. Without it the path can
// match a file now at the same place.
QString withoutDeletedMark(const QString &path)
{
    static const QString deleted = QStringLiteral(" (deleted)");
    return path.endsWith(deleted) ? path.left(path.size() - deleted.size()) : path;
}

QString demangled(const QString &name)
{
    const QByteArray mangled = name.toUtf8();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. A name it
    // rejects is returned as it came.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? QString::fromUtf8(text.get()) : name;
}

// The width counts digits without the prefix: 0x1a with width 4 gives "0x001a".
QString hex(quint64 value, int width = 0)
{
    return QStringLiteral("0x%1").arg(value, width, 16, QLatin1Char('0'));
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// addr2line's "file:line (discriminator n)" as "file:line", nothing when it
// knows neither.
QString locationText(const QString &line)
{
    QString text = line.trimmed();
    const qsizetype discriminator = text.indexOf(QStringLiteral(" (discriminator"));
    if (discriminator >= 0)
        text.truncate(discriminator);
    if (text.isEmpty() || text.startsWith(QStringLiteral("??")))
        return QString();
    // The last colon is the one before the line number, as directories may hold colons too.
    // "/src/a.cpp:12 (discriminator 3)" ends as "a.cpp:12", while a line of "?" or "0" counts as
    // unknown.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || text.mid(colon + 1) == QLatin1String("?") || text.mid(colon + 1) == QLatin1String("0"))
        return QString();
    return QFileInfo(text.left(colon)).fileName() + text.mid(colon);
}

} // namespace

std::optional<ZVCrashLogSymbolizer::Dump> ZVCrashLogSymbolizer::parseDump(const QByteArray &data)
{
    const QByteArray magic = QByteArray(ZVCrashLogWriter::RawDumpMagic) + '\n';
    if (!data.startsWith(magic))
        return std::nullopt;
    Dump dump;
    enum class Section { Header, Frames, Maps } section = Section::Header;
    qsizetype position = magic.size();
    while (position < data.size()) {
        qsizetype end = data.indexOf('\n', position);
        // The last line may lack its newline when the writer was interrupted; header values and
        // addresses on such a line are dropped, since a shortened number would still parse.
        const bool complete = end >= 0;
        if (!complete)
            end = data.size();
        const QByteArray line = data.mid(position, end - position);
        // The whole remainder goes to parseMaps at once, so nothing after the maps is read as
        // another section.
        if (section == Section::Maps) {
            dump.maps = parseMaps(data.mid(position));
            break;
        }
        position = end + 1;
        // The section marks are tested before the header split, which would otherwise take them
        // for keys with an empty value.
        if (line == "frames:") {
            section = Section::Frames;
            continue;
        }
        if (line == "maps:") {
            section = Section::Maps;
            continue;
        }
        if (section == Section::Frames) {
            // From this mark on, addresses go to deepFrames. For a stack of 10000 frames the
            // writer stores depths 0 to 127, then "deep: 9968" and the last 32. A start below the
            // number of frames already read would overlap them and is ignored.
            if (line.startsWith("deep: ") && complete) {
                bool ok = false;
                const qsizetype start = line.mid(6).toLongLong(&ok);
                if (ok && start >= dump.frames.size())
                    dump.deepStart = start;
                continue;
            }
            QList<quint64> &frames = dump.deepStart >= 0 ? dump.deepFrames : dump.frames;
            quint64 address = 0;
            // A line cut short by the end of the file is no address.
            if (complete && frames.size() < MaxReadFrames && readHex(line, &address))
                frames.append(address);
            continue;
        }
        // Only the first colon splits, so a value may contain colons itself. Unknown keys fall
        // through the chain below without effect.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !complete)
            continue;
        const QByteArray key = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool ok = false;
        quint64 number = 0;
        if (key == "version") {
            dump.version = QString::fromUtf8(value);
        } else if (key == "build") {
            dump.buildKind = QString::fromUtf8(value);
        } else if (key == "host") {
            dump.host = QString::fromUtf8(value);
        } else if (key == "time") {
            const qint64 seconds = value.toLongLong(&ok);
            if (ok)
                dump.date = QDateTime::fromSecsSinceEpoch(seconds);
        } else if (key == "pid") {
            dump.pid = value.toLongLong(&ok);
        } else if (key == "signal") {
            dump.signal = value.toInt(&ok);
        } else if (key == "code") {
            const int code = value.toInt(&ok);
            if (ok)
                dump.code = code;
        } else if (key == "address") {
            // Read into a local first, so the optional stays empty when the text is no address.
            if (readHex(value, &number))
                dump.faultAddress = number;
        } else if (key == "pc") {
            if (readHex(value, &number))
                dump.pc = number;
        } else if (key == "cause") {
            dump.terminate = value == "terminate";
        } else if (key == "exception") {
            dump.exceptionType = QString::fromUtf8(value);
        }
    }
    return dump;
}

QList<ZVCrashLogSymbolizer::Mapping> ZVCrashLogSymbolizer::parseMaps(const QByteArray &text)
{
    // "start-end perms offset dev inode path", the path possibly with spaces.
    QList<Mapping> maps;
    for (const QByteArray &line : text.split('\n')) {
        // Collapsing the spaces is good enough for the fixed columns, but would damage a path with
        // several spaces in a row; the path is therefore cut from the raw line further down.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const qsizetype dash = fields.at(0).indexOf('-');
        Mapping mapping;
        // Lines with unreadable numbers or an empty range are skipped, so each stored mapping has
        // start below end.
        if (dash <= 0 || !readHex(fields.at(0).left(dash), &mapping.start)
            || !readHex(fields.at(0).mid(dash + 1), &mapping.end) || !readHex(fields.at(2), &mapping.fileOffset)
            || mapping.end <= mapping.start)
            continue;
        if (fields.size() > 5) {
            // The path is everything after the fifth field, spaces kept.
            qsizetype at = 0;
            const QByteArray trimmed = line.trimmed();
            // Each round steps over one field and the spaces after it, so after five rounds the
            // position is at the path. In "1000-3000 r-xp 00002000 08:01 131 /opt/my app" that
            // leaves "/opt/my app".
            for (int field = 0; field < 5 && at >= 0; ++field) {
                at = trimmed.indexOf(' ', at);
                while (at >= 0 && at < trimmed.size() && trimmed.at(at) == ' ')
                    ++at;
            }
            if (at > 0)
                mapping.path = withoutDeletedMark(QString::fromUtf8(trimmed.mid(at)));
        }
        maps.append(mapping);
    }
    return maps;
}

ZVCrashLogSymbolizer::Frame ZVCrashLogSymbolizer::place(quint64 address, const QList<Mapping> &maps)
{
    Frame frame;
    frame.address = address;
    frame.offset = address;
    const Mapping *found = nullptr;
    for (const Mapping &mapping : maps) {
        // The end is exclusive, so an address on the border of two adjacent mappings belongs to
        // the later one.
        if (mapping.start <= address && address < mapping.end) {
            found = &mapping;
            break;
        }
    }
    // Unmapped or anonymous memory has no file to count from; the offset stays the raw address.
    if (!found || found->path.isEmpty()) {
        frame.module = QStringLiteral("???");
        return frame;
    }
    frame.module = found->path;
    // A named region such as "[vdso]" has no file on disk, so the offset counts from the start of
    // the region.
    if (!found->path.startsWith(QLatin1Char('/'))) {
        frame.offset = address - found->start;
        return frame;
    }
    // The module's first mapping is where its file begins in memory.
    const Mapping *first = found;
    for (const Mapping &mapping : maps) {
        if (mapping.path == found->path && mapping.fileOffset < first->fileOffset)
            first = &mapping;
    }
    // Subtracting the file offset gives the load base even if the lowest mapping is not at offset
    // 0. With start 0x7f0000001000 and file offset 0x1000 the base is 0x7f0000000000; address
    // 0x7f0000001234 then becomes 0x1234, or 0x201234 when the module is linked at 0x200000.
    const quint64 base = first->start - first->fileOffset;
    const ModuleLayout layout = moduleLayout(found->path);
    frame.offset = layout.absolute ? address : address - base + layout.firstLoadAddress;
    return frame;
}

QList<ZVCrashLogSymbolizer::Frame> ZVCrashLogSymbolizer::placedFrames(const Dump &dump)
{
    // The first frames are the handler's own; the crash starts at the
    // instruction that faulted.
    qsizetype first = 0;
    if (dump.pc) {
        // An exact match is needed. If the instruction is not among the frames, none are skipped
        // and the handler's frames stay in the log.
        const qsizetype at = dump.frames.indexOf(*dump.pc);
        if (at >= 0)
            first = at;
    }
    QList<Frame> frames;
    for (qsizetype i = first; i < dump.frames.size(); ++i) {
        frames.append(place(dump.frames.at(i), dump.maps));
        frames.last().index = i - first;
    }
    for (qsizetype i = 0; i < dump.deepFrames.size(); ++i) {
        frames.append(place(dump.deepFrames.at(i), dump.maps));
        // deepStart counts from the top of the dump, handler frames included, so the skipped ones
        // come off here too: 9968 with 3 skipped gives depth 9965.
        frames.last().index = dump.deepStart + i - first;
    }
    return frames;
}

void ZVCrashLogSymbolizer::nameFunctions(QList<Frame> &frames)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    if (program.isEmpty())
        return;
    // Grouped so that addr2line starts once per module, with all of its addresses, instead of once
    // per frame.
    QHash<QString, QList<qsizetype>> byModule;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QString &module = frames.at(i).module;
        if (module.startsWith(QLatin1Char('/')) && QFileInfo(module).isFile())
            byModule[module].append(i);
    }
    for (auto it = byModule.cbegin(); it != byModule.cend(); ++it) {
        // With -f each address yields two output lines, the function and then the location; -C
        // demangles the function.
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"), it.key()};
        for (const qsizetype index : it.value()) {
            // A return address points after its call, possibly into the
            // next line or function; the first frame is the faulting
            // instruction itself.
            const quint64 offset = frames.at(index).offset;
            arguments << hex(frames.at(index).index > 0 && offset > 0 ? offset - 1 : offset);
        }
        QProcess addressLines;
        addressLines.setProcessChannelMode(QProcess::SeparateChannels);
        addressLines.setStandardInputFile(QProcess::nullDevice());
        addressLines.start(program, arguments, QIODevice::ReadOnly);
        if (!addressLines.waitForStarted(AddressLineTimeoutMilliseconds))
            continue;
        if (!addressLines.waitForFinished(AddressLineTimeoutMilliseconds)) {
            addressLines.kill();
            // Gives the killed process a second to end before the next module is tried.
            addressLines.waitForFinished(1000);
            continue;
        }
        const QStringList lines = QString::fromUtf8(addressLines.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Too few lines would pair names with the wrong frames, so the whole module stays unnamed
        // instead.
        if (lines.size() < 2 * it.value().size())
            continue;
        for (qsizetype k = 0; k < it.value().size(); ++k) {
            Frame &frame = frames[it.value().at(k)];
            const QString function = lines.at(2 * k).trimmed();
            if (!function.isEmpty() && function != QLatin1String("??"))
                frame.function = function;
            frame.location = locationText(lines.at(2 * k + 1));
        }
    }
}

// The named cases are the signals the writer handles. Any other number is shown as it is, such as
// "signal 0" for a dump cut off before its signal line.
QString ZVCrashLogSymbolizer::signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGILL:
        return QStringLiteral("SIGILL");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

QString ZVCrashLogSymbolizer::logText(const Dump &dump, const QList<Frame> &frames, const QString &applicationName)
{
    QString text;
    auto line = [&text](const QString &name, const QString &value) {
        // The colon is added before padding, so values line up at column 17: "Process:" gets nine
        // spaces.
        text += padded(name + QLatin1Char(':'), 17) + value + QLatin1Char('\n');
    };
    line(QStringLiteral("Process"), QStringLiteral("%1 [%2]").arg(applicationName).arg(dump.pid));
    line(QStringLiteral("Version"), QStringLiteral("%1 (%2)").arg(dump.version, dump.buildKind));
    line(QStringLiteral("Date/Time"), dump.date.isValid()
                                          ? dump.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"))
                                          : QString());
    line(QStringLiteral("Host"), dump.host);
    QString signal = signalName(dump.signal);
    if (dump.code)
        signal += QStringLiteral(" (code %1)").arg(*dump.code);
    line(QStringLiteral("Signal"), signal);
    if (dump.faultAddress)
        line(QStringLiteral("Fault address"), hex(*dump.faultAddress));
    if (dump.terminate) {
        // The writer stores the type's mangled name, because demangling allocates memory;
        // "St13runtime_error" is shown as std::runtime_error.
        line(QStringLiteral("Cause"), dump.exceptionType.isEmpty()
                                          ? QStringLiteral("std::terminate")
                                          : QStringLiteral("std::terminate (uncaught %1)").arg(demangled(dump.exceptionType)));
    }
    text += QStringLiteral("\nCrashed thread:\n");
    QStringList modules;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const Frame &frame = frames.at(i);
        // Depths jump where the deep part of the stack begins. From 124 to 9965 the line reports
        // 9840 frames left out.
        if (i > 0 && frame.index > frames.at(i - 1).index + 1)
            text += QStringLiteral("... %1 frames left out\n").arg(frame.index - frames.at(i - 1).index - 1);
        const QString moduleName =
            frame.module.startsWith(QLatin1Char('/')) ? QFileInfo(frame.module).fileName() : frame.module;
        // Frames show only a file name, so the full path is kept for the list at the end, once per
        // module in order of first appearance.
        if (frame.module.startsWith(QLatin1Char('/')) && !modules.contains(frame.module))
            modules.append(frame.module);
        QString entry = padded(QString::number(frame.index), 4) + padded(moduleName, 32) + QStringLiteral(" + ") + hex(frame.offset);
        if (!frame.function.isEmpty())
            entry += QLatin1Char(' ') + frame.function;
        if (!frame.location.isEmpty())
            entry += QStringLiteral(" (") + frame.location + QLatin1Char(')');
        text += entry + QLatin1Char('\n');
    }
    text += QStringLiteral("\nModules:\n");
    for (const QString &module : modules)
        text += module + QLatin1Char('\n');
    return text;
}

QString ZVCrashLogSymbolizer::symbolizeDump(const QString &dumpPath, const QString &applicationName)
{
    QFile file(dumpPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxDumpSize)
        return QString();
    // The read is bounded as well, so a file that grew after the size check still cannot exceed
    // the limit.
    const std::optional<Dump> dump = parseDump(file.read(MaxDumpSize));
    file.close();
    if (!dump)
        return QString();
    QList<Frame> frames = placedFrames(*dump);
    nameFunctions(frames);
    const QString text = logText(*dump, frames, applicationName);

    // A dump without a readable time is dated by its own last modification, as the log's name
    // needs a date.
    const QDateTime date = dump->date.isValid() ? dump->date : QFileInfo(dumpPath).lastModified();
    QString host = dump->host;
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.-]{1,64}$"));
    // The host becomes part of a file name; a slash in it would change the folder, so only plain
    // names pass.
    if (!plainHost.match(host).hasMatch())
        host = QStringLiteral("localhost");
    const QDir folder = QFileInfo(dumpPath).dir();
    QString path;
    for (int serial = 0; serial < 1000; ++serial) {
        const QString candidate = folder.filePath(ZVCrashReportParser::crashLogName(applicationName, date, host, serial));
        // exists() follows links and is false for a dangling one, so links are tested separately
        // and their names passed over.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return QString();
    // Text goes to a temporary file that takes the final name at commit, so a failed write leaves
    // no partial log.
    QSaveFile log(path);
    if (!log.open(QIODevice::WriteOnly))
        return QString();
    // Narrowed to the owner before any text is written.
    log.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    log.write(text.toUtf8());
    if (!log.commit())
        return QString();
    // The finder dates a log by its crash, not by this launch.
    QFile written(path);
    // Opened for reading and writing because setting the time needs an open file, and this mode
    // does not truncate. A failure here leaves the log valid, only with a later date.
    if (date.isValid() && written.open(QIODevice::ReadWrite))
        written.setFileTime(date, QFileDevice::FileModificationTime);
    // Removed last: every earlier return leaves the dump in place for another try.
    QFile::remove(dumpPath);
    return path;
}

QStringList ZVCrashLogSymbolizer::symbolizePendingDumps(const QString &folder, const QString &applicationName)
{
    const QString suffix = QLatin1String(ZVCrashLogWriter::RawDumpSuffix);
    // The names begin with the crash time in seconds, so sorting by name puts them in time order
    // while the numbers have equally many digits.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("pending-*") + suffix}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    QStringList logs;
    for (const QFileInfo &entry : entries) {
        const QString log = symbolizeDump(entry.absoluteFilePath(), applicationName);
        // A null path marks a dump that gave no log; it is passed over and the remaining dumps are
        // still handled.
        if (!log.isNull())
            logs.append(log);
    }
    return logs;
}
