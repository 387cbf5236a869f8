#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

class QVSmallScrollView;
class QVTextView;

// The blue multi-line field: a text view in a small scroll view inside a
// blue box. The area follows its text's height between a least and a
// greatest height; past the greatest it stops growing and the text scrolls.
// Every fitting is reported through textAreaHeightChanged, so that the owner
// can lay its header out again. A click below the text puts the focus into
// the text view.
class QVBlueTextAreaWithScroll : public platform::View {
    Q_OBJECT
public:
    static QSizeF fieldInset() { return QSizeF(3, 3); }
    static QSizeF focusRingInset() { return QSizeF(4, 4); }
    // No limit: the largest single-precision number, as the greatest height
    // starts out.
    static constexpr double noLimit = 3.4028234663852886e+38;

    explicit QVBlueTextAreaWithScroll(const QRectF &frame = QRectF());
    ~QVBlueTextAreaWithScroll() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return false; }

    // Stored and redrawn; the box is drawn whatever it says.
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool show);
    // Used by the next fitting.
    double maxHeight() const { return m_maxHeight; }
    void setMaxHeight(double height) { m_maxHeight = height; }
    double minHeight() const { return m_minHeight; }
    void setMinHeight(double height) { m_minHeight = height; }

    QVSmallScrollView *scrollView() const { return m_scrollView; }
    QVTextView *field() const { return m_field; }
    ZVActionList *textAreaHeightChanged() const { return m_textAreaHeightChanged.get(); }

    // Fits the area's height to the text view's, within the bounds.
    void fieldFrameChanged(QObject *sender);

    void resetCursorRects() override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

protected:
    // Tab and Shift-Tab in the text move the keyboard on, as in every notes
    // area (QVTextArea::moveKeyboardOnTab).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollToCaret();

    QVSmallScrollView *m_scrollView = nullptr;
    QVTextView *m_field = nullptr;
    bool m_showBorder = true;
    double m_maxHeight = noLimit;
    double m_minHeight = 0;
    std::unique_ptr<ZVActionList> m_textAreaHeightChanged;
};
