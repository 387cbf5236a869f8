#pragma once

#include "platform/foundation/Date.h"

#include <QString>
#include <optional>

namespace platform {

// Dates as text and back, over ICU's date formats, in the Gregorian calendar
// of a locale and a time zone (the user's, as they are when the formatter is
// made, unless set otherwise).
//
// A formatter either follows the locale's conventions for a date style and a
// time style, or a fixed Unicode pattern ("yyyy-MM-dd HH:mm:ss ZZZZ"); a
// pattern, when set, wins over the styles. Make one where you need it: it is
// a small value, and the ICU formats behind it are prepared once per thread
// and configuration and shared by every formatter alike, so a formatter per
// call costs little. Separate instances may be used on separate threads.
class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    DateFormatter(); // both styles None: formats as the empty text
    DateFormatter(Style dateStyle, Style timeStyle);
    explicit DateFormatter(const QString &pattern);

    Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style) { m_dateStyle = style; }
    Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style) { m_timeStyle = style; }

    // The fixed pattern; empty when the styles decide.
    QString fixedPattern() const { return m_pattern; }
    void setPattern(const QString &pattern) { m_pattern = pattern; }
    // The pattern in effect: the fixed one, or the locale's for the styles.
    QString pattern() const;

    QString localeName() const { return m_localeName; }
    void setLocaleName(const QString &name) { m_localeName = name; }
    QString timeZoneId() const { return m_timeZoneId; }
    void setTimeZoneId(const QString &id) { m_timeZoneId = id; }

    // A strict formatter (the default) reads only text that fits its pattern
    // exactly; a lenient one accepts loose spacing, out-of-range numbers
    // rolled over and other near misses.
    bool isLenient() const { return m_lenient; }
    void setLenient(bool lenient) { m_lenient = lenient; }

    // The date as text; the empty text when both styles are None and no
    // pattern is set, or when the date is no number.
    QString string(Date date) const;

    // The date the whole text stands for; absent when the text, all of it,
    // does not read with this formatter.
    std::optional<Date> date(const QString &text) const;

    // Shorthand: the date in the user's locale and time zone with the styles.
    static QString string(Date date, Style dateStyle, Style timeStyle);

    // The platform's fixed description of a date, independent of the
    // locale: "yyyy-MM-dd HH:mm:ss +hhmm" in the user's time zone, such as
    // "2026-03-15 14:30:00 +0100".
    static QString fixedDescription(Date date);
    // Reads a fixed description back (any offset, not only the user's);
    // absent for anything else.
    static std::optional<Date> dateFromFixedDescription(const QString &text);

private:
    QString m_localeName;
    QString m_timeZoneId;
    QString m_pattern;
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    bool m_lenient = false;
};

} // namespace platform
