#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "platform/foundation/Formatter.h"

// The one conversion between a duration in whole seconds and the text that
// shows it: hours and two-digit minutes with a colon between them ("1:30" is
// an hour and a half), the seconds below a minute dropped. Every time field
// of the application carries one.
//
// What people type reads as a duration (secondsFromTypedString): hours and
// minutes ("1:30", "1:", ":30"); a bare whole number, which means minutes
// ("90"); a decimal number, which means hours, with a point or a comma
// ("2.5" and "2,5" are 2:30, to the nearest minute); and hours and minutes
// with their units ("2h", "1.5 h", "90m", "90 min", "1h 30m"). Anything else
// does not read, and a field refuses it; a field shows what it read in the
// formatter's own writing as soon as editing ends.
//
// secondsFromString never fails: text that is no duration reads as far as it
// goes (the integer scanning skips leading white space, takes a sign and the
// digits up to the first other character). A reading above the longest
// duration anyone can mean, or below zero, becomes that longest duration, so
// that a timer that goes on counting from it never runs out of integers.
class QVTimeFormatter : public platform::Formatter {
public:
    // The longest duration a typed text gives: 100,000 hours, in seconds.
    static constexpr int64_t maximumSeconds = int64_t(100000) * 3600;

    QVTimeFormatter() = default;

    bool hoursLeadingZero() const { return m_hoursLeadingZero; }
    void setHoursLeadingZero(bool on) { m_hoursLeadingZero = on; }

    // Seconds to "h:mm" (or "hh:mm" with the leading zero); anything that
    // gives no integer counts as 0.
    QString stringForObjectValue(const QVariant &value) const override;
    // Typed text to seconds as a qint64; fails for text that is no duration.
    bool getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const override;
    // "90" typed shows as "1:30" once editing ends.
    bool normalizesEditedText() const override { return true; }
    // An edit may stand when its text passes isTimeStringValid; nothing is
    // rewritten or handed back.
    bool isPartialStringValidationEnabled() const override { return true; }
    bool isPartialStringValid(ProposedEdit *proposed, const QString &originalString, Range originalSelection,
                              QString *errorDescription) const override;

    // What may stand in a field while a duration is typed: the beginning of
    // any typed duration (see the class comment), such as "", "45", "12:",
    // "1:05", "2.", "2,5", "1h", "1h 3", "90 mi". After a colon at most two
    // digits, the first of them 0 to 5 when there are two.
    static bool isTimeStringValid(const QString &text);
    // The seconds typed text means; none when it is no duration.
    static std::optional<int64_t> secondsFromTypedString(const QString &text);
    // The seconds a text reads as: its typed meaning, else as far as it
    // goes (see the class comment).
    static int64_t secondsFromString(const QString &text);
    // The integer at the start of a text, as the other platform's string
    // scanning reads it, held at the ends of the 64-bit range.
    static int64_t scanInteger(const QString &text);
    // The integer a value answers (a number truncated towards zero, a text
    // scanned as above); 0 for anything else.
    static int64_t integerFromValue(const QVariant &value);

private:
    bool m_hoursLeadingZero = false;
};
