#pragma once

#include <QByteArray>
#include <QSizeF>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

class QKeyEvent;
class QVTextView;

// The growing multi-line field of the editing screens: a text view in a
// white box with a focus ring drawn from images while the text view has the
// focus. The area changes its own height whenever the text view's height
// changes, so that all of its text shows without scrolling. Tab and
// Shift-Tab move the focus on instead of typing a tab; Return types a new
// line or, when enabled, informs enterPressedActions instead.
class QVTextArea : public platform::View {
    Q_OBJECT
public:
    // The space between the box and the text view, and the band the focus
    // ring takes outside the box, on each side.
    static QSizeF fieldInset() { return QSizeF(3, 3); }
    static QSizeF focusRingInset() { return QSizeF(4, 4); }
    // The room the text keeps from the text view's left edge, as the text
    // system leaves it before every line.
    static constexpr double linePadding = 5;

    // The frame is the box's: the area grows by the focus ring's band on
    // every side and one point in height.
    explicit QVTextArea(const QRectF &frame = QRectF());
    ~QVTextArea() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return false; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    double minHeight() const { return m_minHeight; }
    // The text view's lowest height; the area fits itself at once.
    void setMinHeight(double height);
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool show);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool isEnterActionEnabled() const { return m_enterActionEnabled; }
    void setEnterActionEnabled(bool enabled) { m_enterActionEnabled = enabled; }

    QVTextView *field() const { return m_field; }
    ZVActionList *enterPressedActions() const { return m_enterPressedActions.get(); }

    // The text view's key commands ("insertTab:", "insertBacktab:",
    // "insertNewline:"); true when the area performed the command.
    bool textViewDoCommandBySelector(QVTextView *textView, const QByteArray &command);

    // Every multi-line text of the screens reads its keys through these two.
    // The command a key press in a text view stands for: "insertTab:",
    // "insertBacktab:", "insertNewline:", or none (a key with Control, Alt
    // or Meta is a shortcut, and the editor's own).
    static QByteArray commandForKey(const QKeyEvent *key);
    // Tab and Shift-Tab move the keyboard along the window's loop rather
    // than type a tab, which the notes would keep and draw cut short. Says
    // whether the command was one of them.
    static bool moveKeyboardOnTab(QVTextView *textView, const QByteArray &command);

    void textAreaDidBecomeActive(QObject *sender);
    void textAreaDidBecomeInactive(QObject *sender);
    // Fits the text view to its text and the area to the text view.
    void frameChanged(QObject *sender);

    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;
    // A click in the box around the text puts the focus into the text, the
    // caret after its last character.
    void mouseDown(const platform::Event &event) override;

protected:
    // The text view's editor hands Tab, Shift-Tab and Return to the area
    // first, as a text view asks its delegate for its commands.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_editing = false;
    double m_minHeight = 0;
    bool m_showBorder = false;
    bool m_active = false;
    bool m_enterActionEnabled = false;
    QVTextView *m_field = nullptr;
    std::unique_ptr<ZVActionList> m_enterPressedActions;
};
