#pragma once

#include <QPointer>

#include "kit/QVInfoTopView.h"

class QVBlueDatePicker;
class QVBluePopUp;
class QVGrayLabel;
class QVReportsController;

// The criteria bar of the reports screen: the report type, a named period
// and the first and last day of the report, in one centred row whose fields
// widen with the screen. Every change asks the reports screen to show the
// chosen report again.
class QVReportsTopView : public QVInfoTopView {
    Q_OBJECT
public:
    explicit QVReportsTopView(const QRectF &frame = QRectF());
    ~QVReportsTopView() override;

    QVReportsController *reportsController() const { return m_reportsController; }
    void setReportsController(QVReportsController *controller) { m_reportsController = controller; }

    QVGrayLabel *typeLabel() const { return m_typeLabel; }
    QVGrayLabel *timeLabel() const { return m_timeLabel; }
    QVGrayLabel *fromLabel() const { return m_fromLabel; }
    QVGrayLabel *toLabel() const { return m_toLabel; }
    QVBluePopUp *reportType() const { return m_reportType; }
    QVBluePopUp *timePeriod() const { return m_timePeriod; }
    // The first day of the report.
    QVBlueDatePicker *dateFrom() const { return m_dateFrom; }
    // The last day of the report (the whole day belongs to it).
    QVBlueDatePicker *dateTo() const { return m_dateTo; }

    // The tag of the type or period chosen; -1 for none.
    int selectedReportType() const;
    int selectedTimePeriod() const;

    void doResize(double factor);
    void adjustPositions();
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;
    void drawRect(const QRectF &dirtyRect) override;

    void reportChanged(QObject *sender);
    void timePeriodChanged(QObject *sender);
    void dateFromChanged(QObject *sender);
    void dateToChanged(QObject *sender);

private:
    QVReportsController *m_reportsController = nullptr;
    QVGrayLabel *m_typeLabel = nullptr;
    QVGrayLabel *m_timeLabel = nullptr;
    QVGrayLabel *m_fromLabel = nullptr;
    QVGrayLabel *m_toLabel = nullptr;
    QVBluePopUp *m_reportType = nullptr;
    QVBluePopUp *m_timePeriod = nullptr;
    QVBlueDatePicker *m_dateFrom = nullptr;
    QVBlueDatePicker *m_dateTo = nullptr;
};
