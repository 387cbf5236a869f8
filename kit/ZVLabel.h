#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVGridListItem.h"
#include "kit/ZVView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StyledText.h"

namespace platform {
class TrackingArea;
}

// The kit's drawn one-line text label: a font and colour, an optional shadow
// copy, left, right or centred, shrinking to a smallest size and cutting with
// an ellipsis; other colours while the mouse is over it or presses it; clicks
// reported through clickActions. Every mouse event goes on to the parent
// after the label has handled it.
class ZVLabel : public ZVView, public ZVGridListItem {
    Q_OBJECT
public:
    explicit ZVLabel(const QRectF &frame = QRectF());
    ~ZVLabel() override;

    void addTracking();
    void updateTrackings();

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void sizeToFit() override;
    bool isFlipped() const override { return true; }
    bool canBecomeKeyView() const override { return m_canBecomeKeyView; }
    bool acceptsFirstResponder() const override { return m_canBecomeKeyView; }
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

    // Redraw when changed.
    QString text() const { return m_text; }
    void setText(const QString &text);
    platform::Color color() const { return m_color; }
    void setColor(const platform::Color &color);
    platform::Font font() const { return m_font; }
    void setFont(const platform::Font &font);
    // Renew the tracking area and redraw.
    platform::Color overColor() const { return m_overColor; }
    void setOverColor(const platform::Color &color);
    platform::Color overShadowColor() const { return m_overShadowColor; }
    void setOverShadowColor(const platform::Color &color);
    // Stored only; the next redraw uses them.
    platform::Color pressedColor() const { return m_pressedColor; }
    void setPressedColor(const platform::Color &color) { m_pressedColor = color; }
    platform::Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const platform::Color &color) { m_shadowColor = color; }
    platform::Color pressedShadowColor() const { return m_pressedShadowColor; }
    void setPressedShadowColor(const platform::Color &color) { m_pressedShadowColor = color; }
    long yShadowOffset() const { return m_yShadowOffset; }
    void setYShadowOffset(long offset) { m_yShadowOffset = offset; }
    unsigned long horizontalAlignment() const { return m_horizontalAlignment; }
    void setHorizontalAlignment(unsigned long alignment) { m_horizontalAlignment = alignment; }
    long leftSpacing() const { return m_leftSpacing; }
    void setLeftSpacing(long spacing) { m_leftSpacing = spacing; }
    double autosizeToSize() const { return m_autosizeToSize; }
    void setAutosizeToSize(double size) { m_autosizeToSize = size; }
    // A label showing a number (an amount): cut, its digits would read as
    // another number, so it never ends in an ellipsis. It shrinks down to
    // ZVAmountText::SmallestPointSize and no further; an amount wider than
    // the label at that size has the label grow, away from the edge its
    // text keeps, over whatever stands beside it (which its owner cuts).
    bool showsNumber() const { return m_showsNumber; }
    void setShowsNumber(bool on);
    // The text as it is drawn: in the size it shrank to, and cut only when
    // it is not a number.
    platform::StyledText textShown() const;
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size) { m_minSize = size; }
    void setCanBecomeKeyView(bool on) { m_canBecomeKeyView = on; }
    int tag() const override { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    ZVActionList *clickActions() const { return m_clickActions.get(); }

    // How the kit measures a text in a font (its width and height in points).
    // Tests may install their own measure so that sizes do not depend on the
    // fonts installed; an empty function restores the real one.
    using TextMeasurer = std::function<QSizeF(const QString &, const platform::Font &)>;
    static QSizeF sizeOfText(const QString &text, const platform::Font &font);
    static void setTextMeasurer(TextMeasurer measurer);

protected:
    // Whether the most recent event lies over the label.
    bool mouseIsOver() const;

    bool _gotDown = false;
    bool _isInView = false;

private:
    QRectF textRect() const;
    double smallestSize() const;

    QString m_text;
    platform::Font m_font;
    platform::Color m_color;
    platform::Color m_overColor;
    platform::Color m_pressedColor;
    platform::Color m_shadowColor;
    platform::Color m_overShadowColor;
    platform::Color m_pressedShadowColor;
    long m_yShadowOffset = 1;
    unsigned long m_horizontalAlignment = 0;
    long m_leftSpacing = 0;
    double m_autosizeToSize = 0;
    bool m_showsNumber = false;
    QSizeF m_minSize{0, 0};
    bool m_canBecomeKeyView = false;
    int m_tag = 0;
    std::unique_ptr<ZVActionList> m_clickActions;
};
