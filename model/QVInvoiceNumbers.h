#pragma once

#include <QList>
#include <QString>

namespace platform {
class Connection;
class Context;
class StoreError;
} // namespace platform

class QVPreferences;

// An invoice number is a legal reference: no two invoices of a document
// share one, whichever copies of the program, or other programs, add
// invoices at the same moment. What the others took is known only inside
// the write of a save (see Context::setCheckBeforeWriting); this is the
// check each save of a document runs there.
class QVInvoiceNumbers {
public:
    struct Renumbered {
        QString from;
        QString to;
    };
    // Each invoice new in this save whose number another invoice of the
    // file already holds gets the next number free in the file and in the
    // context; the counter of `preferences` is kept past every number the
    // file holds or this save hands out, and never goes back behind the
    // file's. The numbers changed are added to `renumbered`. No undo step
    // is registered: the number is the one the invoice had to get.
    static bool keepApartInFile(platform::Context *context, QVPreferences *preferences, platform::Connection &file,
                                QList<Renumbered> *renumbered, platform::StoreError *error);
};
