#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace platform {
class View;
}

// The text cell of the sidebar's one column. Besides the row's text it draws
// an optional header title, an icon, an overdue marker and a count badge, and
// it keeps the text (and the in-place editor) between the icon and the badge.
// The sidebar controller resets and sets its values before each row is drawn.
//
// It paints no selection colour of its own: the outline view draws the
// selected row's background.
class QVGroupsCell {
public:
    QVGroupsCell();

    // The row's text (the cell's own value) and its font.
    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &text) { m_stringValue = text; }
    platform::Font font() const { return m_font; }
    void setFont(const platform::Font &font) { m_font = font; }

    QString titleText() const { return m_titleText; }
    void setTitleText(const QString &text) { m_titleText = text; }
    platform::Image icon() const { return m_icon; }
    void setIcon(const platform::Image &icon) { m_icon = icon; }
    qint64 iconXDiff() const { return m_iconXDiff; }
    void setIconXDiff(qint64 diff) { m_iconXDiff = diff; }
    qint64 count() const { return m_count; }
    void setCount(qint64 count) { m_count = count; }
    bool overdue() const { return m_overdue; }
    void setOverdue(bool overdue) { m_overdue = overdue; }

    bool isSelectable() const { return true; }
    bool isEditable() const { return true; }
    // None: the outline view draws the selection.
    bool hasHighlightColor() const { return false; }

    // The natural size of the text in the cell's font.
    QSizeF cellSize() const;
    // Where the text, and the editor while a name is edited, go inside a cell
    // frame: 22 points in from the left, 30 short of the right edge,
    // centred on the natural height.
    QRectF textFrame(const QRectF &cellFrame) const;
    static QRectF textFrameForHeight(const QRectF &cellFrame, double cellHeight);
    // The badge's width for the count (none for 0 or less).
    static int badgeWidthForCount(qint64 count);

    // Draws the row into the view (flipped coordinates). `highlighted`: the
    // row is selected; `key`: the view's window is the key window.
    void drawWithFrame(const QRectF &cellFrame, platform::View *view, bool highlighted, bool key) const;

private:
    QString m_stringValue;
    platform::Font m_font;
    QString m_titleText;
    platform::Image m_icon;
    qint64 m_iconXDiff = 0;
    qint64 m_count = 0;
    bool m_overdue = false;
};
