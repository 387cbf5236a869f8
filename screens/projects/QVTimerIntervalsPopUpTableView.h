#pragma once

#include "controls/QVWhitePopUpTableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QList>

class QVTimerInterval;

// The rows of the timer-intervals drop-down: per run of a timer the day it
// started, its length as hours, minutes and seconds, and its amount at the
// timer's price. Nothing is editable; it is its own data source and delegate.
class QVTimerIntervalsPopUpTableView : public QVWhitePopUpTableView,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit QVTimerIntervalsPopUpTableView(const QRectF &frame = QRectF());
    ~QVTimerIntervalsPopUpTableView() override;

    QList<QVTimerInterval *> timerIntervals() const { return m_timerIntervals; }
    // Reloads in every case, also for the same list.
    void setTimerIntervals(const QList<QVTimerInterval *> &intervals);
    // The rows anew, with nothing selected.
    void reload();
    // Keeps its origin and width; 100 points high.
    void sizeToFit();
    double frameWidth() const { return m_frameWidth; }

    // The text of a cell ("start", "time" or "price"; empty otherwise).
    QString textForColumn(const QString &identifier, int row) const;

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;

private:
    QList<QVTimerInterval *> m_timerIntervals;
    QList<QVTimerInterval *> m_tableViewItems;
    double m_frameWidth = 0;
};
