/*
 * Builds the strip of column titles and paints its rule. addTitle() makes a label that is both a
 * subview and an entry of m_titles; copy() replays those entries into a new strip, so titles
 * placed once can be repeated.
 */
#include "screens/reports/QVReportsViewPrintingTitle.h"

#include <QPainter>

#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace {

platform::Color titleGrey()
{
    return platform::Color::deviceRGB(137 / 255.0, 137 / 255.0, 137 / 255.0, 1);
}

} // namespace

QVReportsViewPrintingTitle::QVReportsViewPrintingTitle(const QRectF &frame) : View(frame) {}

QVReportsViewPrintingTitle::~QVReportsViewPrintingTitle() = default;

void QVReportsViewPrintingTitle::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    // Along the lower edge (the strip's coordinates run upwards).
    context->painter()->fillRect(QRectF(0, 0, bounds().width(), 2), titleGrey().toQColor());
}

void QVReportsViewPrintingTitle::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(40);
    setFrame(f);
}

// The deltas are added to the rect before the label is made, so they count only for titles added
// after they were set.
void QVReportsViewPrintingTitle::addTitle(const QString &title, const QRectF &rect, unsigned long alignment)
{
    auto *label = new ZVLabel(rect.translated(m_deltaX, m_deltaY));
    label->setText(title);
    label->setHorizontalAlignment(alignment);
    label->setFont(ZVFonts::georgiaBoldWithSize(14));
    label->setColor(titleGrey());
    label->setShadowColor(platform::Color());
    m_titles.append(label);
    addSubview(label);
}

void QVReportsViewPrintingTitle::removeAllTitles()
{
    for (ZVLabel *label : std::as_const(m_titles))
        delete label;
    m_titles.clear();
}

std::unique_ptr<QVReportsViewPrintingTitle> QVReportsViewPrintingTitle::copy() const
{
    // The new strip starts with deltas of 0, and the label frames already hold the shift: a title
    // asked for at x 10 with a delta of 3 stands at 13 and is copied to 13, not 16.
    auto strip = std::make_unique<QVReportsViewPrintingTitle>(frame());
    for (ZVLabel *label : m_titles)
        strip->addTitle(label->text(), label->frame(), label->horizontalAlignment());
    return strip;
}
