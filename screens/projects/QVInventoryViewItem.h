#pragma once

#include <QVariant>

#include "screens/projects/QVEditableRowItem.h"

class QVInventory;
class QVInventoryTypeSelection;
class QVInventoryView;

// The row editor of the catalogue list: one entry, with Units or Hours
// beside the fields every item row has. The first edit of the list's
// pending new row makes the entry in the document of the list the row
// belongs to.
class QVInventoryViewItem : public QVEditableRowItem {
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

    QVInventoryView *tableView() const;
    void setTableView(QVInventoryView *table);

    void reload() override;
    void save() override;
    void updateKeyViews();

    // Handlers of the fields.
    void select(QObject *sender) override;
    void updateDiscount(QObject *sender = nullptr) override;
    void updatePrice(QObject *sender = nullptr) override;
    void updateTax(QObject *sender = nullptr) override;
    void deleteClicked(QObject *sender);

    void drawRect(const QRectF &dirtyRect) override;

    // The row under the mouse, one for all catalogue lists.
    static QVInventoryViewItem *mouseEnteredView();
    static void resetMouseEnteredViewIfNeeded(QVInventoryViewItem *view);

    QVInventoryTypeSelection *type() const { return m_type; }

protected:
    QPointer<QVEditableRowItem> &enteredRowSlot() const override;
    // Only a row that shows an entry reformats its numbers for editing.
    bool editsPlainNumbers() const override { return m_state == State::Object; }

private:
    // The entry, when the row shows one that still lives in its context.
    QVInventory *liveEntry() const;
    QString currencyCode() const;
    void showAmounts(QVInventory *inventory);

    QVInventoryTypeSelection *m_type = nullptr;
};
