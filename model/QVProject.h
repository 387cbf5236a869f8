#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QVClient;
class QVCurrency;
class QVHistory;
class QVInvoice;
class QVItem;
class QVTimer;

enum QVProjectStatus : qint64 {
    QVProjectStatusDraft = 1,
    QVProjectStatusActive = 2,
    QVProjectStatusClosed = 3,
};

// A piece of work for one client (or none): its chargeable lines, the
// invoices made from it and its history, with the time and price it sums.
class QVProject : public QVObject {
public:
    QVProject();

    QString name() const;
    void setName(const QString &name);
    QString notes() const;
    void setNotes(const QString &notes);
    std::optional<platform::Date> dueDate() const;
    void setDueDate(const std::optional<platform::Date> &dueDate);
    std::optional<qint64> status() const;
    void setStatus(const std::optional<qint64> &status);
    QVClient *client() const;
    void setClient(QVClient *client);
    QList<QVItem *> items() const;
    QList<QVInvoice *> invoices() const;
    QList<QVHistory *> history() const;

    // 2 or 3 as stored, 1 for anything else.
    qint64 projectStatus() const;
    // Stores the value as it is.
    void setProjectStatus(qint64 status);
    // The name, or "(No Name)".
    QString stringValue() const;

    // Seconds of every timer of the project, invoiced or not.
    qint64 projectTime() const;
    // The sum of the line totals in the project's currency.
    platform::Decimal projectPrice() const;
    // The price converted into the currency; unconverted without a rate.
    platform::Decimal projectPriceInCurrency(QVCurrency *currency) const;
    platform::Decimal projectPriceInDefault() const;
    // The due date's day lies before today.
    bool overdue() const;
    // The client's currency, else the document's default currency.
    QVCurrency *currency() const;
    QList<QVItem *> notInvoicedItems() const;
    // The totals of the lines of notInvoicedItems() of every project of the
    // list, in that order: read from the store in one pass while the lines
    // as stored are the lines as the projects' context sees them, rather
    // than every line of every project made an object.
    static QHash<const QVProject *, QList<platform::Decimal>> notInvoicedTotalsOfProjects(const QList<QVProject *> &projects);
    // projectPrice() and projectTime().
    struct Figures {
        platform::Decimal price;
        qint64 seconds = 0;
    };
    // The figures of every project of the list, each as its own functions
    // have them, its lines read as notInvoicedTotalsOfProjects reads them.
    static QHash<const QVProject *, Figures> figuresOfProjects(const QList<QVProject *> &projects);
    // Figures of the context's projects, by their keys, worked out elsewhere
    // (a context of the same store on another thread) for the context as it
    // is now: figuresOfProjects answers with them while it stays so.
    static void adoptFigures(const platform::Context *context, const QHash<qint64, Figures> &byKey);
    // How many times figuresOfProjects read lines on the calling thread.
    static int figureReadsOnThisThread();
    // Timers not yet invoiced, the most recently changed first.
    QList<QVTimer *> activeProjectTimers() const;
    bool hasActiveTimers() const;

    void awakeFromInsert() override;
    QStringList relationshipsToCopy() const override;
    QStringList relationshipsToLink() const override;
    QVariant valueForKey(const QString &key) const override;

private:
    // One line as read from the store.
    struct StoredLine {
        platform::Decimal total;
        qint64 seconds = 0;
    };
    // Hands each line of the projects (with notInvoicedOnly, each line not
    // invoiced) to `each`, project by project in the order of items(); the
    // projects whose lines must be read as objects go into `itself`. False
    // when none could be read from the store.
    static bool readStoredLines(const QList<QVProject *> &projects, bool notInvoicedOnly,
                                const std::function<void(QVProject *, const StoredLine &)> &each,
                                QSet<const QVProject *> &itself);
};
