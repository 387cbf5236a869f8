#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariant>

#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVView.h"

class QVDocument;

namespace platform {
class ManagedObject;
}

class QVInventory;
class QVInventoryTypeSelection;
class QVInventoryView;
class QVMinusButton;
class QVTaxField;
class QVTextField;
class ZVLabel;

// The row editor of the catalogue list: one entry in editable fields (SKU,
// description, Units or Hours, tax, discount, rate) with the discount in
// cash and the rate with discount beside them. Each finished edit is saved
// into the entry; the first edit of the list's pending new row makes the
// entry, in the document of the list the row belongs to.
//
// A row shows nothing (cleared), the pending new row (the placeholder), or
// an entry. Only a row that showed an entry before it was given its new one
// starts "edited"; a row given the placeholder starts unedited whatever it
// showed, so that tabbing through a blank row makes nothing.
class QVInventoryViewItem : public ZVView, public QVTableRowViewItemProtocol {
    Q_OBJECT
public:
    explicit QVInventoryViewItem(const QRectF &frame = QRectF());
    ~QVInventoryViewItem() override;

    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }

    // The list's protocol.
    void setRowItem(const QVariant &item, QVTableView *table, int row) override;
    void updateStatus() override;
    void createObject() override;

    // The entry (a ManagedObject in the variant), the placeholder (an invalid
    // variant) or, through clearItem, nothing.
    void setItem(const QVariant &item);
    void clearItem();
    QVInventory *entry() const;
    bool showsPlaceholder() const { return m_state == State::Placeholder; }
    bool showsNothing() const { return m_state == State::Nothing; }
    bool isEdited() const { return m_edited; }

    QVInventoryView *tableView() const;
    void setTableView(QVInventoryView *table);
    qint64 tableIndex() const { return m_tableIndex; }
    void setTableIndex(qint64 index) { m_tableIndex = index; }

    void reload();
    void save();
    void updateKeyViews();

    // Handlers of the fields.
    void wasEdited(QObject *sender);
    void dataChanged(QObject *sender);
    void select(QObject *sender);
    void endEdit(QObject *sender);
    void discountBeginEdit(QObject *sender);
    void priceBeginEdit(QObject *sender);
    void taxBeginEdit(QObject *sender);
    void updateDiscount(QObject *sender = nullptr);
    void updatePrice(QObject *sender = nullptr);
    void updateTax(QObject *sender = nullptr);
    void deleteClicked(QObject *sender);

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    // The row under the mouse, one for all catalogue lists.
    static QVInventoryViewItem *mouseEnteredView();
    static void resetMouseEnteredViewIfNeeded(QVInventoryViewItem *view);

    QVMinusButton *minusButton() const { return m_minusButton; }
    QVTextField *sku() const { return m_sku; }
    QVTextField *name() const { return m_name; }
    QVInventoryTypeSelection *type() const { return m_type; }
    QVTaxField *tax() const { return m_tax; }
    QVTextField *discount() const { return m_discount; }
    QVTextField *price() const { return m_price; }
    ZVLabel *discountInCash() const { return m_discountInCash; }
    ZVLabel *priceWithDiscount() const { return m_priceWithDiscount; }

private:
    enum class State { Nothing, Placeholder, Entry };

    // The document of the list the row belongs to (else of the row's window).
    QVDocument *rowDocument() const;
    // The entry, when the row shows one that still lives in its context.
    QVInventory *liveEntry() const;
    QString currencyCode() const;
    void showAmounts(QVInventory *inventory);
    bool isHighlighted() const;

    State m_state = State::Nothing;
    platform::ManagedObject *m_entry = nullptr;
    bool m_edited = true;
    QPointer<QVInventoryView> m_tableView;
    qint64 m_tableIndex = 0;
    QRectF m_dragImageFrame;

    QVMinusButton *m_minusButton = nullptr;
    QVTextField *m_sku = nullptr;
    QVTextField *m_name = nullptr;
    QVInventoryTypeSelection *m_type = nullptr;
    QVTaxField *m_tax = nullptr;
    QVTextField *m_discount = nullptr;
    QVTextField *m_price = nullptr;
    ZVLabel *m_discountInCash = nullptr;
    ZVLabel *m_priceWithDiscount = nullptr;
};
