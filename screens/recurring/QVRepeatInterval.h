#pragma once

#include <QString>
#include <QStringList>

// The frequency of a recurring invoice (1 daily to 9 annually), with the
// titles the header's menu, the cards and the table show.
class QVRepeatInterval {
public:
    QVRepeatInterval() = delete;

    static constexpr qint64 First = 1;
    static constexpr qint64 Last = 9;
    static constexpr qint64 Monthly = 5;

    // The English titles of the frequencies 1 to 9, in menu order.
    static const QStringList &englishTitles();
    // The localized title of a frequency; empty outside 1 to 9.
    static QString title(qint64 interval);
};
