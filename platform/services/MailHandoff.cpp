#include "platform/services/MailHandoff.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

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
            || c == QLatin1Char(',') || c == QLatin1Char(';'))
            return false;
    }
    return true;
}

// A display name as a quoted string whenever it holds anything a mail
// program could read as address syntax (or it begins with "-").
QString displayNameText(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool needsQuotes = name.startsWith(QLatin1Char('-'));
    for (const QChar c : name)
        needsQuotes = needsQuotes || specials.contains(c);
    if (!needsQuotes)
        return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Control characters have no place in a subject line.
QString singleLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (hasControlCharacters(QString(c)))
            c = QLatin1Char(' ');
    }
    return line.trimmed();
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
    const QString text = trimmedName.isEmpty()
                             ? trimmedAddress
                             : displayNameText(trimmedName) + QStringLiteral(" <") + trimmedAddress + QLatin1Char('>');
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
    if (!message.attachmentPath.isEmpty())
        args << QStringLiteral("--attach") << message.attachmentPath;
    // The recipient comes last, after every option.
    const QString to = recipient(message.recipientName, message.recipientAddress);
    if (!to.isNull())
        args << to;
    return args;
}

bool MailHandoff::openMessage(const Message &message)
{
    const QFileInfo attachment(message.attachmentPath);
    if (message.attachmentPath.isEmpty() || !attachment.isAbsolute() || !attachment.isFile())
        return false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments(message));
}

} // namespace platform
