#include "kit/ZVDatePicker.h"

#include <QPointer>
#include <algorithm>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Event.h"

using platform::Event;

namespace {

bool isPatternLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Literal text for the editor's format: punctuation and spaces as they are;
// text with letters or quotes in the editor's quoting, which is ICU's (quotes
// around it, a quote inside doubled).
QString literalText(const QString &text)
{
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](QChar c) { return c.isLetter() || c == QLatin1Char('\''); });
    if (plain)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

ZVDatePicker::ZVDatePicker(const QRectF &frame)
    : DatePicker(frame),
      m_becomeActiveActions(std::make_unique<ZVActionList>()),
      m_resignActiveActions(std::make_unique<ZVActionList>()),
      m_enterPressedActions(std::make_unique<ZVActionList>()),
      m_escPressedActions(std::make_unique<ZVActionList>()),
      m_mouseDownActions(std::make_unique<ZVActionList>())
{
    // The date's format is the platform's: the user's locale decides the
    // order of the parts and what stands between them.
    const QString format = shortDateDisplayFormat(platform::Locale::currentName());
    if (!format.isEmpty())
        setDisplayFormat(format);
}

ZVDatePicker::~ZVDatePicker() = default;

QString ZVDatePicker::shortDateDisplayFormat(const QString &localeName)
{
    platform::DateFormatter formatter(platform::DateFormatter::Style::Short, platform::DateFormatter::Style::None);
    formatter.setLocaleName(localeName);
    return displayFormatFromPattern(formatter.pattern());
}

QString ZVDatePicker::displayFormatFromPattern(const QString &pattern)
{
    QString format;
    QString literal;
    bool dropFollowing = false;
    auto flushLiteral = [&] {
        if (dropFollowing)
            literal.clear();
        dropFollowing = false;
        if (!literal.isEmpty())
            format += literalText(literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // '' is a quote; otherwise the text up to the closing quote.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                literal += c;
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += pattern.at(i++);
            }
            continue;
        }
        if (!isPatternLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        qsizetype count = 0;
        while (i < pattern.size() && pattern.at(i) == c) {
            ++count;
            ++i;
        }
        QString field;
        switch (c.unicode()) {
        case 'y':
        case 'u':
            field = QStringLiteral("yyyy");
            break;
        case 'M':
        case 'L':
            field = count == 1 ? QStringLiteral("M") : count == 2 ? QStringLiteral("MM")
                  : count == 3 ? QStringLiteral("MMM") : QStringLiteral("MMMM");
            break;
        case 'd':
            field = count == 1 ? QStringLiteral("d") : QStringLiteral("dd");
            break;
        default:
            break;
        }
        if (field.isEmpty()) {
            // A field the editor cannot show (an era, a weekday) goes with
            // the text that led up to it; at the start, with the text that
            // follows it instead.
            literal.clear();
            if (format.isEmpty())
                dropFollowing = true;
            continue;
        }
        flushLiteral();
        format += field;
    }
    // Text after the last part stays (a trailing dot); spaces alone do not.
    if (!literal.trimmed().isEmpty())
        flushLiteral();
    return format.trimmed();
}

void ZVDatePicker::keyDown(const Event &event)
{
    QPointer<ZVDatePicker> self(this);
    if (event.keyCode() == Event::KeyEscape)
        m_escPressedActions->inform(this);
    else if (event.keyCode() == Event::KeyReturn || event.keyCode() == Event::KeyEnter)
        m_enterPressedActions->inform(this);
    if (self)
        DatePicker::keyDown(event);
}

void ZVDatePicker::mouseDown(const Event &event)
{
    QPointer<ZVDatePicker> self(this);
    m_mouseDownActions->inform(this);
    if (self)
        DatePicker::mouseDown(event);
}

bool ZVDatePicker::resignFirstResponder()
{
    update();
    const bool accepted = DatePicker::resignFirstResponder();
    if (accepted)
        m_resignActiveActions->inform(this);
    return accepted;
}

void ZVDatePicker::animateHide()
{
    animator().setAlphaValue(0);
}

void ZVDatePicker::animateUnhide()
{
    animator().setAlphaValue(1);
}

bool ZVDatePicker::becomeFirstResponder()
{
    const bool accepted = DatePicker::becomeFirstResponder();
    if (accepted)
        m_becomeActiveActions->inform(this);
    return accepted;
}
