#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoiceSearchKeys.h"

class QVInvoice;

namespace platform {
class Context;
}

// The search of one invoices list (the table or the grid) keystroke after
// keystroke: it keeps each invoice's search texts, and the last result of
// each of the list's parts (live and archived), so that a phrase that grows
// looks only among what the shorter phrase found, as long as the list and
// the invoices' texts stayed the same.
//
// The texts of a list are laid out position by position in one folded text,
// so a keystroke looks through it in one pass, and the clients' names once
// per client rather than once per invoice. They can be read ahead, a few
// invoices at a time (prepare), while the user has not typed yet.
class QVInvoiceListSearch {
public:
    enum Part { Live = 0, Archived = 1 };

    // The invoices of the part that match, in their order; the very list
    // given when all of them match.
    QList<QVInvoice *> filter(Part part, const QVInvoiceSearch &search, const QList<QVInvoice *> &invoices);
    QVariantList filter(Part part, const QVInvoiceSearch &search, const QVariantList &invoices);

    // Reads the texts of up to `count` more invoices of the list ahead of
    // its next search; true when nothing is left to read (or nothing can be
    // kept for the list now).
    bool prepare(Part part, const QList<QVInvoice *> &invoices, qsizetype count);
    bool prepare(Part part, const QVariantList &invoices, qsizetype count);

private:
    // The texts of a list, position by position: row r's number is
    // texts[fields[2r], fields[2r+1]), its purchase order runs up to
    // fields[2r+2]; a text that is none is empty (a phrase is never empty).
    struct Table {
        QList<QVInvoice *> invoices;
        platform::Context *context = nullptr;
        quint64 generation = 0;
        qsizetype rows = 0;
        QString texts;
        QList<qsizetype> fields;
        // Row by row, the row's client name's place in `names`; -1 for none.
        QList<qint32> clients;
        QList<QString> names;
        // A name's place in `names` by the address of its characters: a
        // client's name, kept once, is shared by all its invoices.
        QHash<const QChar *, qint32> nameIndex;
    };

    // The positions in `invoices` of those that match.
    QList<qsizetype> positionsFound(Part part, const QVInvoiceSearch &search, const QList<QVInvoice *> &invoices);

    // The invoices held by a list of values, converted once per list: a list
    // that is still shared with the one converted last holds the same values.
    QList<QVInvoice *> objectsOf(Part part, const QVariantList &invoices);
    // Converts up to `count` more of the list's values (the list kept from
    // now on, if it is another); true when all of them are converted.
    bool convertObjects(Part part, const QVariantList &invoices, qsizetype count);
    // How many values a step of reading `count` texts ahead converts, per text.
    static constexpr qsizetype ObjectsConvertedPerStep = 16;

    static platform::Context *contextOf(const QList<QVInvoice *> &invoices);
    // Brings the part's table to the list and the kept texts as they are,
    // reading up to `count` more rows; false when nothing can be kept for
    // the list (changes unreported, or invoices of another context).
    bool fill(Part part, const QList<QVInvoice *> &invoices, platform::Context *context, qsizetype count);
    // Per row, whether the table's texts hold the search's folded phrase.
    QList<quint8> rowsFound(const Table &table, const QVInvoiceSearch &search) const;

    struct Last {
        bool valid = false;
        QList<QVInvoice *> invoices;
        QVariantList values;
        QList<QVInvoice *> valueObjects;
        QString phrase;
        qint64 category = 0;
        quint64 generation = 0;
        QList<qsizetype> found;
        Table table;
    };
    QVInvoiceSearchKeys m_keys;
    Last m_last[2];
};
