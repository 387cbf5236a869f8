#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <utility>

#include "app/QVSearchable.h"
#include "kit/QVGridView.h"
#include "kit/QVGridViewItem.h"
#include "platform/store/StoreValues.h"

class QVInvoiceGridViewTitle;
class QVInvoiceScreenCard;
class QVInvoiceScreenController;
class QMimeData;

// The grid mode the invoices and the recurring screens share: one card per
// invoice in the order the screen's controller hands them over, narrowed by
// the bottom bar's search, the header line written into the strip above the
// cards, the edit commands passed to the controller. Which cards, which
// header line and what drops do is the subclass's.
class QVInvoiceScreenGridView : public QVGridView, public QVSearchable {
    Q_OBJECT
public:
    ~QVInvoiceScreenGridView() override;

    // Writes the header line into the strip (not while the grid is in no window).
    Q_INVOKABLE void updateTitle();
    // The header line for the current lists and selection.
    virtual QString headerLine() const = 0;

    // The cards give up their invoices before the rows are asked for again,
    // so that a card kept for reuse holds no invoice that may go away.
    void reloadData() override;
    // The invoices of the cards about to be made in one reading, not one each.
    void willMakeViewsForRows(const std::vector<int> &rows) override;
    // The cards on hand reread their texts; rows, lists and selection stay.
    void cacheReload();

    platform::Menu *menuForEvent(const platform::Event &event) override;
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);
    using QVGridView::selectAll;

    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;

    void doSearch(QVStatusBarSearchButton *sender) override;

    QVInvoiceGridViewTitle *title() const { return m_title.data(); }
    void setTitle(QVInvoiceGridViewTitle *title) { m_title = title; }

protected:
    // The grid's cells are reused under the name and hold cards of the class.
    QVInvoiceScreenGridView(const QRectF &frame, const QString &reuseName, QVGridViewItem::ViewClass cardClass);
    // Follows its document's exchange rates: the header's sums are converted
    // with them.
    void viewDidMoveToWindow() override;

    virtual QVInvoiceScreenController *screenController() const = 0;
    // The invoice of a cell (live or archived) and, in `index`, its place
    // among all of them; null, and `index` unchanged, for an empty cell.
    platform::ManagedObject *invoiceAt(int row, int position, int *index) const;
    // The invoices of the kind among the entries, in their order.
    template <class Invoice>
    static QList<Invoice *> invoicesOf(const QVariantList &entries)
    {
        QList<Invoice *> invoices;
        invoices.reserve(entries.size());
        for (const QVariant &entry : entries) {
            if (auto *invoice = dynamic_cast<Invoice *>(platform::StoreValues::toObject(entry)))
                invoices.append(invoice);
        }
        return invoices;
    }
    // Whether dragged data carries the type.
    static bool carriesType(const QMimeData *data, const QString &type);
    // The kinds of sum a header line shows, each kept as last shown.
    enum class ShownSum { Selected, Live, Archived };
    // A sum of the header line, as `work` formats it with its note, of the
    // invoices `summed` in the currency of `code`: worked out while the
    // stored totals are one state of the document. While the totals of an
    // operation are written in part, they mix two states: the sum last
    // shown of the same invoices stands, and any other is shown as being
    // worked out, until the last of them is written.
    std::pair<QString, QString> shownSum(ShownSum kind, const QVariantList &summed, const QString &code,
                                         const std::function<QString(QString *note)> &work) const;
    // The card of a grid index, made when asked and the index is shown.
    QVInvoiceScreenCard *cardAtIndex(int index, bool makeIfNecessary);

private:
    QString m_reuseName;
    QVGridViewItem::ViewClass m_cardClass;
    QPointer<QVInvoiceGridViewTitle> m_title;
    QPointer<QObject> m_ratesDocument;
    struct KeptSum {
        bool valid = false;
        QVariantList summed;
        QString code;
        QString text;
        QString note;
    };
    mutable KeptSum m_keptSums[3];
};
