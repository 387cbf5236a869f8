/*
 * Draws one sidebar row from the values set on the cell beforehand and works out where its text
 * goes. textFrame() takes the text's natural height from cellSize() and centres it in the row;
 * drawWithFrame() puts the text there and the other parts at fixed offsets from the row's edges.
 * The overdue marker and the count badge use the same space at the right edge, and both lie
 * outside the text frame as long as the badge is narrow.
 */
#include "app/QVGroupsCell.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/Color.h"

#include <cmath>

using platform::Color;
using platform::Image;

QVGroupsCell::QVGroupsCell() : m_font(ZVFonts::myriadProRegularWithSize(12)) {}

QSizeF QVGroupsCell::cellSize() const
{
    return QSizeF(std::ceil(m_font.widthOfString(m_stringValue)) + 4, std::ceil(m_font.lineHeight()));
}

QRectF QVGroupsCell::textFrameForHeight(const QRectF &cellFrame, double cellHeight)
{
    // Half the spare height, rounded, less one point: in a 22-point row a text 15 points high
    // gives 3.5, rounded to 4, less 1 is 3, so it starts 3 points down and gets 22 - 6 = 16
    // points. A text higher than the row makes the offset negative, and the frame then reaches
    // beyond the row.
    const float off = std::roundf(float((cellFrame.height() - cellHeight) / 2)) - 1;
    return QRectF(cellFrame.x() + 22, cellFrame.y() + off, cellFrame.width() - 52, cellFrame.height() - 2 * off);
}

QRectF QVGroupsCell::textFrame(const QRectF &cellFrame) const
{
    return textFrameForHeight(cellFrame, cellSize().height());
}

int QVGroupsCell::badgeWidthForCount(qint64 count)
{
    if (count <= 0)
        return 0;
    const double textWidth = ZVFonts::helveticaWithSize(11).widthOfString(ZVConvert::stringFromInt(count));
    return int(std::roundf(float(textWidth + 16)));
}

void QVGroupsCell::drawWithFrame(const QRectF &cellFrame, platform::View *view, bool highlighted, bool key) const
{
    const double x = cellFrame.x();
    const double y = cellFrame.y();
    const double w = cellFrame.width();
    const double h = cellFrame.height();

    // The row's own text.
    const Color textColor = highlighted ? Color::white() : Color::deviceRGB(0.2314, 0.2314, 0.2314, 1);
    if (!m_stringValue.isEmpty())
        ZVGraphics::drawText(m_stringValue, textFrame(cellFrame), m_font, 0, textColor, Color(), 0);

    // Tested for null, not for empty: the controller clears the title with a null string.
    if (!m_titleText.isNull())
        ZVGraphics::drawText(m_titleText, QRectF(x - 6, y + 2, w, h), m_font, 0,
                             key ? Color::deviceRGB(0.3843, 0.4392, 0.4980, 1)
                                 : Color::deviceRGB(0.3137, 0.3137, 0.3137, 1),
                             Color::white(), 1);

    if (m_icon) {
        // Centred on a fixed height, whatever the row's.
        const QSizeF size = m_icon.size();
        // An icon 16 points high gets (22 - 16) / 2 = 3 points above it.
        ZVGraphics::draw(m_icon,
                         QRectF(x + double(m_iconXDiff) + 2, y + std::roundf(float((22 - size.height()) * 0.5)),
                                size.width(), size.height()),
                         true);
    }

    if (m_overdue) {
        const char *name = key ? (highlighted ? "overdueNotificationSelected.png" : "overdueNotification.png")
                               : (highlighted ? "overdueNotificationSelectedInactive.png"
                                              : "overdueNotificationInactive.png");
        const Image marker = Image::named(QString::fromLatin1(name));
        if (marker)
            ZVGraphics::draw(marker, QPointF(x + w - 27, y + 2), true);
    }

    if (m_count > 0) {
        const platform::Font badgeFont = ZVFonts::helveticaWithSize(11);
        const int badgeWidth = badgeWidthForCount(m_count);
        // The badge follows the document the user works in, as the dock does.
        bool currentKey = false;
        if (QVDocument *document = QVGlobal::currentDocument())
            currentKey = document->mainWindow() && document->mainWindow()->isKeyWindow();
        // The selection goes before the window's state: a selected row uses the "Selected" images
        // in any window, and only the colour of the number differs.
        const char *suffix = highlighted ? "Selected" : (currentKey ? "" : "Inactive");
        auto part = [suffix](const char *base) {
            return Image::named(QStringLiteral("%1%2.png").arg(QString::fromLatin1(base), QString::fromLatin1(suffix)));
        };
        const Image badge = ZVGraphics::imageFromLeftImage(part("numberLeft"), part("numberMiddle"),
                                                           part("numberRight"), badgeWidth, true);
        // The badge grows leftwards from 7 points inside the right edge. Up to 23 points wide it
        // stays clear of the text frame, which ends 30 points short of that edge.
        const double badgeX = x + w - 7 - badgeWidth;
        if (badge && view)
            ZVGraphics::draw(badge, view, QPointF(badgeX, y + 3));
        const Color countColor = !highlighted ? Color::white()
                                 : key        ? Color::deviceRGB(0.6314, 0.6863, 0.7843, 1)
                                              : Color::deviceRGB(0.6667, 0.6667, 0.6667, 1);
        ZVGraphics::drawText(ZVConvert::stringFromInt(m_count), QRectF(badgeX, y, badgeWidth, h), badgeFont, 2,
                             countColor, Color(), 0);
    }
}
