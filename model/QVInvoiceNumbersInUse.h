#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace platform {
class Context;
class EntityDescription;
class ManagedObject;
} // namespace platform

class QVInvoice;

// The invoice numbers the invoices of a context bear (recurring invoices
// not counted), for the number a new invoice is given, and whether the
// context holds more than one invoice. Asking every invoice at each new
// one grows with the document; this is known instead from the file's rows,
// read once on another thread as the context is taken, and from the
// invoices that changed since, which the context names (see
// Context::objectsChangedSince). Where neither can be told (no store, the
// reading not begun when first asked, a rollback, more changes than the
// context keeps) the invoices are asked once here, and the changes kept
// from then on. It proposes only: what other writers hold is
// the save's to keep apart (QVInvoiceNumbers::keepApartInFile).
class QVInvoiceNumbersInUse {
public:
    // Starts reading the numbers of the context's file.
    explicit QVInvoiceNumbersInUse(platform::Context *context);
    ~QVInvoiceNumbersInUse();
    QVInvoiceNumbersInUse(const QVInvoiceNumbersInUse &) = delete;
    QVInvoiceNumbersInUse &operator=(const QVInvoiceNumbersInUse &) = delete;

    platform::Context *context() const { return m_context; }
    // Whether an invoice other than `besides` bears the number.
    bool isTaken(const QString &number, const QVInvoice *besides);
    // How many invoices the context holds, counted no further than `limit`.
    qsizetype countUpTo(qsizetype limit);

    // For tests: runs on the asking thread with how many invoices each
    // bringing up to date asked for their number.
    static void setInvoicesAskedHookForTesting(std::function<void(qsizetype)> hook);
    // For tests: runs on the reading thread as a reading of a file's
    // numbers ends, with whether it read them.
    static void setFileReadHookForTesting(std::function<void(bool read)> hook);

private:
    struct Reading;

    void bringUpToDate();
    bool takeReading();
    void askEveryInvoice();
    // The object's number from now on (none for a deleted or recurring
    // invoice, or an object that is none); 1 for an invoice asked, else 0.
    int note(const platform::ManagedObject *object);

    platform::Context *m_context = nullptr;
    const platform::EntityDescription *m_invoiceEntity = nullptr;
    // Whether what is kept holds for the context at m_serial.
    bool m_current = false;
    quint64 m_serial = 0;
    // The keys of the rows of the file that bore each number when it was
    // read (those without one under a null string); an object of one of
    // them that changed since counts by what it bears now.
    QHash<QString, QList<qint64>> m_rowsOfNumber;
    // The invoices noted since, with the numbers they bear now, and those
    // of them still in the document.
    QHash<const platform::ManagedObject *, QString> m_numberOf;
    QHash<QString, QSet<const platform::ManagedObject *>> m_bearers;
    QSet<const platform::ManagedObject *> m_alive;
    std::shared_ptr<Reading> m_reading;
};
