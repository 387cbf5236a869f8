#pragma once

#include <QString>

// Names of currencies as the currency list shows them.
class QVCurrencyNames {
public:
    QVCurrencyNames() = delete;

    // The English name of an ISO code ("US Dollar" for "USD"); the code
    // itself when it is not three characters or has no name.
    static QString englishName(const QString &code);
};
