/*
 * Shows the heading of a printed report as two labels, the name above the period. The constructor
 * leaves the labels without text; beforePrinting() fills them from the reports controller, which
 * it finds through the view's document, so the view must belong to that document by then.
 * sizeToFit() restores the fixed height and stretches the labels.
 */
#include "screens/reports/QVReportsPrintingTopView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "screens/reports/QVReportsController.h"

namespace {

QRectF heightOf150(QRectF frame)
{
    frame.setHeight(150);
    return frame;
}

ZVLabel *headingLabel(const QRectF &frame, int size)
{
    auto *label = new ZVLabel(frame);
    label->setFont(ZVFonts::georgiaWithSize(size));
    label->setColor(platform::Color::deviceRGB(0, 0, 0, 1));
    return label;
}

} // namespace

QVReportsPrintingTopView::QVReportsPrintingTopView(const QRectF &frame) : View(heightOf150(frame))
{
    m_reportNameLabel = headingLabel(QRectF(30, 30, 200, 50), 32);
    addSubview(m_reportNameLabel);
    m_reportDateLabel = headingLabel(QRectF(30, 80, 200, 40), 22);
    addSubview(m_reportDateLabel);
}

QVReportsPrintingTopView::~QVReportsPrintingTopView() = default;

void QVReportsPrintingTopView::updateLabelsFrames()
{
    // The labels start at x 30, so taking off 60 leaves the same margin on the right: a view 600
    // wide gets labels from 30 to 570.
    const double width = bounds().width() - 60;
    for (ZVLabel *label : {m_reportNameLabel, m_reportDateLabel}) {
        QRectF f = label->frame();
        f.setWidth(width);
        label->setFrame(f);
    }
}

void QVReportsPrintingTopView::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(150);
    setFrame(f);
    updateLabelsFrames();
}

void QVReportsPrintingTopView::beforePrinting()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVReportsController *controller = document ? document->reportsController() : nullptr;
    // Without a document or controller the labels keep the text they have.
    if (!controller)
        return;
    m_reportNameLabel->setText(controller->prettyReportName());
    m_reportDateLabel->setText(controller->printedPeriod());
}
