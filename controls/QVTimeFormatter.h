#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

#include "platform/foundation/Formatter.h"

// The one conversion between a duration in whole seconds and the text that
// shows it: hours and two-digit minutes with a colon between them ("1:30" is
// an hour and a half), the seconds below a minute dropped. A typed bare
// number means minutes. Every time field of the application carries one.
//
// Reading never fails: text that is not a time reads as far as it goes (the
// integer scanning skips leading white space, takes a sign and the digits up
// to the first other character). A reading above the longest duration anyone
// can mean, or below zero, becomes that longest duration, so that a timer
// that goes on counting from it never runs out of integers.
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
    // Text to seconds as a qint64; always succeeds, never sets an error text.
    bool getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const override;
    // An edit may stand when its text passes isTimeStringValid; nothing is
    // rewritten or handed back.
    bool isPartialStringValidationEnabled() const override { return true; }
    bool isPartialStringValid(ProposedEdit *proposed, const QString &originalString, Range originalSelection,
                              QString *errorDescription) const override;

    // Digits, at most one colon, then at most two digits, the first of them 0
    // to 5 when there are two: "", "45", "12:", ":", "1:5", "1:05", "100:59".
    static bool isTimeStringValid(const QString &text);
    // The seconds a text reads as (see the class comment).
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
