#pragma once

#include <QMap>
#include <QPointer>
#include <QString>

#include "platform/foundation/Decimal.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceScreenGridView.h"

class QVCurrency;
class QVRecurringController;
class QVRecurringGridViewItem;
class QVRecurringInvoice;

// The grid mode of the recurring-invoices screen: one card per recurring
// invoice, in the order the controller hands them over (by next date). The
// grid narrows them by the bottom bar's search, writes the header line (the
// count, or the selection with its total in the default currency), opens
// one selected card with Return or Enter and makes its next invoice with
// Space, passes the edit commands to the controller and takes dropped
// recurring invoices (from elsewhere) and invoices.
class QVRecurringGridView : public QVInvoiceScreenGridView {
    Q_OBJECT
public:
    explicit QVRecurringGridView(const QRectF &frame = QRectF());
    ~QVRecurringGridView() override;

    static QString reuseIdentifier() { return QStringLiteral("RecurringGridItem"); }

    void awakeFromNib() override;
    void reload() override;

    // The header line for the current lists and selection.
    QString headerLine() const override;
    // " s of t selected (total total)" for a selection, "t invoices" without;
    // the note follows the total inside the parentheses (what it left out).
    static QString headerLine(int selected, int total, const QString &formattedTotal,
                              const QString &note = QString());
    // The sum of the totals in the currency, each converted at its stored
    // rate and added with the currency's rounding. A recurring invoice in a
    // currency without a rate to it stays out of the sum and is counted, by
    // its currency's code, in `leftOut` when given.
    static platform::Decimal sumInCurrency(const QList<QVRecurringInvoice *> &invoices, QVCurrency *currency,
                                           QMap<QString, int> *leftOut = nullptr);

    void keyDown(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    std::optional<QStringList> searchCategories() const override;

    // Drops: recurring invoices (not from this grid) and invoices.
    unsigned getDragOperation(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited() override {}
    bool prepareForDragOperation(const platform::DraggingInfo &) const { return true; }
    bool wantsPeriodicDraggingUpdates() const { return false; }
    // True only when the drop made recurring invoices.
    bool performDragOperation(const platform::DraggingInfo &info) override;

    QList<QVRecurringInvoice *> selectedInvoices() const;
    QList<QVRecurringInvoice *> displayedInvoices() const;
    // The card of a grid index, made when asked and the index is shown.
    QVRecurringGridViewItem *cardForIndex(int index, bool makeIfNecessary);

protected:
    QVInvoiceScreenController *screenController() const override;

private:
    QVRecurringController *controller() const;
    unsigned dropOperation(const platform::DraggingInfo &info) const;
};
