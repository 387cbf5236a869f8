#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "controls/QVWhitePopUpTableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class QVHistory;

namespace platform {
class TrackingArea;
}

// The rows of the history list: a record's date, the text of its type and, in
// the row under the mouse, a delete button. No selection bar; it is its own
// data source and delegate.
class QVHistoryPopUpTableView : public QVWhitePopUpTableView,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit QVHistoryPopUpTableView(const QRectF &frame = QRectF());
    ~QVHistoryPopUpTableView() override;

    QList<QVHistory *> historyRecords() const { return m_historyRecords; }
    void setHistoryRecords(const QList<QVHistory *> &records);
    // Reloads the rows with nothing selected.
    void reload();
    // The width the columns need for the longest texts.
    double autosizePopUpWidth();

    // The row under the mouse; -1 when none.
    int mouseOverRow() const { return m_mouseOverRow; }
    void setMouseOverRow(int row);
    // The shown text of a column's cell ("date", "info" or "delete").
    QString textForColumn(const QString &identifier, int row) const;
    // Whether the row's text is a link (a project's invoice-created record).
    bool isInvoiceLink(int row) const;

    // Called after a click on a row, with the row.
    void setClickAction(std::function<void(int row, QPointF location)> action) { m_clickAction = std::move(action); }

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;

    void mouseDown(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void updateTrackingAreas() override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void refreshRow(int row);

    QList<QVHistory *> m_historyRecords;
    int m_mouseOverRow = -1;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
    std::function<void(int, QPointF)> m_clickAction;
};
