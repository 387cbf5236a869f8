/*
 * Turns a frequency number into a title by using it, less First, as an index into a fixed list
 * whose English entries are also the lookup keys for localization.
 */
#include "screens/recurring/QVRepeatInterval.h"

#include "platform/foundation/StringTable.h"

const QStringList &QVRepeatInterval::englishTitles()
{
    static const QStringList titles{QStringLiteral("Daily"),     QStringLiteral("Weekly"),
                                    QStringLiteral("Two Weeks"), QStringLiteral("Four Weeks"),
                                    QStringLiteral("Monthly"),   QStringLiteral("Two Months"),
                                    QStringLiteral("Quarterly"), QStringLiteral("Six Months"),
                                    QStringLiteral("Annually")};
    return titles;
}

QString QVRepeatInterval::title(qint64 interval)
{
    // Guards the index: 5 reads at(4), "Monthly", while 0 or 10 would fall outside the list.
    if (interval < First || interval > Last)
        return QString();
    return platform::localized(englishTitles().at(int(interval - First)));
}
