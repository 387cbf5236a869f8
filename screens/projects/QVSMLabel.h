#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <QString>
#include <optional>

// The text of a project row in the menu-bar timer menu: the text shortened
// with an ellipsis to the label's width, followed by a grey suffix (the
// document's name) that is never shortened. Mouse events pass through to the
// row beneath.
class QVSMLabel : public platform::View {
    Q_OBJECT
public:
    explicit QVSMLabel(const QRectF &frame = QRectF());
    ~QVSMLabel() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString suffix() const { return m_suffix; }
    // A null text means no suffix.
    void setSuffix(const QString &suffix);
    platform::Color color() const { return m_color; }
    void setColor(const platform::Color &color);
    void resetTextColor() { setColor(platform::Color::deviceWhite(0, 1)); }
    std::optional<platform::Color> shadowColor() const { return m_shadowColor; }
    void setShadowColor(const std::optional<platform::Color> &color) { m_shadowColor = color; }
    platform::Font font() const { return m_font; }
    void setFont(const platform::Font &font);
    double yShadowOffset() const { return m_yShadowOffset; }
    void setYShadowOffset(double offset) { m_yShadowOffset = offset; }
    // 0 left, 1 right, 2 centred.
    unsigned horizontalAlignment() const { return m_horizontalAlignment; }
    void setHorizontalAlignment(unsigned alignment) { m_horizontalAlignment = alignment; }

    // The text as drawn: shortened to the width, then the suffix.
    QString displayedText() const;

private:
    QString m_text = QStringLiteral("");
    QString m_suffix = QStringLiteral("");
    platform::Color m_color;
    std::optional<platform::Color> m_shadowColor;
    platform::Font m_font;
    double m_yShadowOffset = 1;
    unsigned m_horizontalAlignment = 0;
};
