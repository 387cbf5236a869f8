#include "platform/services/MailHandoff.h"

#include "platform/services/DesktopProgram.h"

#include <QFile>
#include <QFileInfo>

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
    return DesktopProgram::run(QStringLiteral("xdg-email"), arguments(message), waitMilliseconds);
}

} // namespace platform
