#include "screens/invoices/QVInvoiceGridViewTitle.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "screens/invoices/QVInvoiceArtwork.h"

using platform::Color;

QVInvoiceGridViewTitle::QVInvoiceGridViewTitle(const QRectF &frame) : View(frame) {}

QVInvoiceGridViewTitle::~QVInvoiceGridViewTitle() = default;

void QVInvoiceGridViewTitle::setText(const QString &text)
{
    m_text = text;
    update();
    emit textSet(text);
}

void QVInvoiceGridViewTitle::drawRect(const QRectF &)
{
    const platform::Image background = QVInvoiceArtwork::imageNamed(QStringLiteral("selectionBackground.png"));
    if (background.isValid())
        ZVGraphics::draw(background, bounds(), true);
    if (m_text.isNull())
        return;
    // A line longer than the strip is cut short inside a margin, not against
    // the strip's edges.
    constexpr qreal Margin = 10;
    ZVGraphics::drawText(m_text, bounds().adjusted(Margin, 0, -Margin, 0), ZVFonts::helveticaWithSize(12), 2,
                         Color::deviceRGB(1, 1, 1, 1),
                         Color::deviceRGB(0, 0, 0, 0.35), 1.0f);
}
