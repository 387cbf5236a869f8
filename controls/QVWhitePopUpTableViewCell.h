#pragma once

#include <QString>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

// A text cell of the white table: one line of text, cut with an ellipsis,
// drawn 3 points below the top of the cell (where a row's second line of
// smaller text would leave room), in a frame widened by adjustWidthBy.
class QVWhitePopUpTableViewCell : public platform::View {
    Q_OBJECT
public:
    explicit QVWhitePopUpTableViewCell(const QString &text = QString());
    ~QVWhitePopUpTableViewCell() override;

    bool isFlipped() const override { return true; }

    // How far the text is moved down in the cell.
    virtual double textOffset() const { return 3; }

    QString stringValue() const { return m_text; }
    void setStringValue(const QString &text);
    platform::Font font() const { return m_font; }
    void setFont(const platform::Font &font);
    platform::Color textColor() const { return m_textColor; }
    void setTextColor(const platform::Color &color);
    double adjustWidthBy() const { return m_adjustWidthBy; }
    void setAdjustWidthBy(double width);
    // Left by default; a right-aligned text ends at the cell's right inset.
    platform::TextAlignment alignment() const { return m_alignment; }
    void setAlignment(platform::TextAlignment alignment);
    bool isUnderlined() const { return m_underlined; }
    void setUnderlined(bool underlined);
    // Kept with the cell (copied with it) and otherwise without effect.
    bool isLink() const { return m_link; }
    void setLink(bool link) { m_link = link; }

    // A new cell of the same kind with the same text, look and settings.
    virtual QVWhitePopUpTableViewCell *copy() const;

    // The rectangle the text is drawn in.
    QRectF textFrame() const;
    void drawInteriorWithFrame(const QRectF &cellFrame);
    void drawRect(const QRectF &dirtyRect) override;

protected:
    void copySettingsTo(QVWhitePopUpTableViewCell *other) const;

private:
    QString m_text;
    platform::Font m_font;
    platform::Color m_textColor;
    double m_adjustWidthBy = 0;
    bool m_link = false;
    bool m_underlined = false;
    platform::TextAlignment m_alignment = platform::TextAlignment::Left;
};
