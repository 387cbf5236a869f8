#pragma once

#include <QList>
#include <functional>

#include "controls/QVWhitePopUpTableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class QVClient;

// The rows of the client chooser: one per client handed in, by its shown
// name, and always a last row "Create New Client". It is its own data source
// and delegate.
class QVClientsPopUpTableView : public QVWhitePopUpTableView,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit QVClientsPopUpTableView(const QRectF &frame = QRectF());
    ~QVClientsPopUpTableView() override;

    QList<QVClient *> clients() const { return m_clients; }
    // Stores the clients and shows them, with nothing selected.
    void setClients(const QList<QVClient *> &clients);
    void reload();
    const QList<QVClient *> &tableViewItems() const { return m_tableViewItems; }
    // The text of a row (the create row's past the clients).
    QString textForRow(int row) const;

    // Called after a click chose a row.
    void setClickAction(std::function<void()> action) { m_clickAction = std::move(action); }

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void mouseDown(const platform::Event &event) override;

private:
    QList<QVClient *> m_clients;
    QList<QVClient *> m_tableViewItems;
    std::function<void()> m_clickAction;
};
