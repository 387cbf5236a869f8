#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"
#include "screens/reports/QVPrinting.h"

class ZVLabel;

// The heading of a printed report: its name and its period, 150 points high.
// The report view puts it at the top of its list only while it prints.
class QVReportsPrintingTopView : public platform::View, public ZVGridListItem, public QVPrinting {
    Q_OBJECT
public:
    explicit QVReportsPrintingTopView(const QRectF &frame = QRectF());
    ~QVReportsPrintingTopView() override;

    bool isFlipped() const override { return true; }
    void sizeToFit() override;
    void drawRect(const QRectF &) override {}
    void updateLabelsFrames();

    ZVLabel *reportNameLabel() const { return m_reportNameLabel; }
    ZVLabel *reportDateLabel() const { return m_reportDateLabel; }

    // Takes the report's name and period from the reports screen of the
    // heading's document.
    void beforePrinting() override;
    void afterPrinting() override {}

private:
    ZVLabel *m_reportNameLabel = nullptr;
    ZVLabel *m_reportDateLabel = nullptr;
};
