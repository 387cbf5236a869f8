#pragma once

#include <QList>
#include <functional>

#include "controls/QVWhitePopUpTableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class QVInventory;

// The table of the items pop-up: one row per catalogue entry with its SKU,
// name and price, each shortened to its column, the price right-aligned in
// the user's currency. It is its own data source and delegate; the rows it
// shows change only at reload, so the entries set in between wait for it.
class QVItemPopUpTableView : public QVWhitePopUpTableView,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit QVItemPopUpTableView(const QRectF &frame = QRectF());
    ~QVItemPopUpTableView() override;

    QList<QVInventory *> items() const { return m_items; }
    void setItems(const QList<QVInventory *> &items) { m_items = items; }
    const QList<QVInventory *> &tableViewItems() const { return m_tableViewItems; }
    // Shows the entries set last, with nothing selected.
    void reload();

    // The text a cell shows for an entry and a column ("sku", "name", "price").
    QString textForColumn(const QString &identifier, int row) const;

    // Called after a click chose a row.
    void setClickAction(std::function<void()> action) { m_clickAction = std::move(action); }

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void mouseDown(const platform::Event &event) override;

private:
    QList<QVInventory *> m_tableViewItems;
    QList<QVInventory *> m_items;
    std::function<void()> m_clickAction;
};
