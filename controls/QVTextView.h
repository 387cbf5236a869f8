#pragma once

#include <QMetaObject>
#include <QSizeF>
#include <QString>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVTextView.h"
#include "platform/graphics/Color.h"

// The multi-line editing surface of the application's own text fields and the
// read-only message of the confirmation window.
//
// It reports focus changes, frame changes, text changes and the end of editing
// through action lists, keeps a copy of its plain text, draws its text with an
// optional shadow, fits its own height to its text, and can stop following its
// own frame changes while an owner moves it. Its owner configures font,
// colours, resizability and minimum size; the view itself sets none of them.
class QVTextView : public ZVTextView {
    Q_OBJECT
public:
    explicit QVTextView(const QRectF &frame = QRectF());
    ~QVTextView() override;

    // Frame following: while on, a change of the frame informs
    // frameDidChangeActions when the view is in a window.
    void enableFrameUpdating();
    void disableFrameUpdating();
    bool isFrameUpdatingEnabled() const { return bool(m_frameConnection); }
    void frameDidChange();

    // Fits the height to the text: a silent collapse to zero, then sizeToFit
    // with frame following on.
    void autoheight();
    // Fits the frame to the text within the minimum and maximum size, along the
    // axes the view may grow in; the top edge stays.
    void sizeToFit();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void sendEndEditingAction(QObject *sender);
    // The end of what was typed since the view became first responder (or
    // since the last time), told as the text system tells it; the caret
    // stays.
    void commitEditingInPlace() override;
    // Typing not told yet, or typing kept over a value the window took
    // meanwhile (another program's change of it) with no key since.
    bool hasUncommittedEditing() const override { return m_editing || m_keptOverChange; }
    // The typing of the view with the keyboard, and the same typing taken
    // over by the view filled again in its place (see InPlaceEditor).
    std::optional<Typing> typing() const override;
    bool takeOverTyping(const Typing &typing, bool sameValue = false) override;
    // While an end is told: whether it ends typing (the text may read as
    // it did before), so that what its listeners set is the user's value.
    bool endsTyping() const { return m_endingTyping; }
    bool shouldDrawInsertionPoint() const { return m_isFirstResponder; }

    // The last text set here or typed (null until either happens).
    QString text() const { return m_text; }
    // Shows the text (empty for null) and fits the height; informs no list.
    // While the user types in the view (a save that told the typing
    // included), text set by the application's own work (a refresh, a
    // follow of another program's commit) leaves the typing, its caret and
    // selection as they are: the value under it changed, so what the typing
    // tells from then on is typed over that change, and the save says so
    // (Context::beginTypedOverChange) rather than merge the two.
    void setText(const QString &text);
    // Whether the value under the typing changed while the user typed (see
    // setText), until the view lets go of the keyboard.
    bool typedOverChange() const { return m_typedOverChange; }

    void updateTextAttributes();
    platform::Color color() const { return textColor(); }
    void setColor(const platform::Color &color) { setTextColor(color); }
    platform::Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const platform::Color &color);
    double yShadowOffset() const { return m_yShadowOffset; }
    void setYShadowOffset(double offset);

    // Nothing can be dropped on the view.
    int dragOperationForDraggingInfo() const { return 0; }

    // Sizing, as the owner sets it up (fixed width, growing downwards, no
    // minimum unless given).
    bool isVerticallyResizable() const { return m_verticallyResizable; }
    void setVerticallyResizable(bool on) { m_verticallyResizable = on; }
    bool isHorizontallyResizable() const { return m_horizontallyResizable; }
    void setHorizontallyResizable(bool on) { m_horizontallyResizable = on; }
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size) { m_minSize = size; }
    QSizeF maxSize() const { return m_maxSize; }
    void setMaxSize(const QSizeF &size) { m_maxSize = size; }
    // The height the text takes at the current width.
    double textHeight() const;
    // The height sizeToFit() would give the view for the text at the width,
    // leaving the view as it is: lists lay out rows they have not made yet.
    double heightFittingText(const QString &text, double width) const;

    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }
    ZVActionList *resignResponderActions() const { return m_resignResponderActions.get(); }
    ZVActionList *frameDidChangeActions() const { return m_frameDidChangeActions.get(); }
    ZVActionList *textChangedActions() const { return m_textChangedActions.get(); }
    ZVActionList *endEditingActions() const { return m_endEditingActions.get(); }

    void textDidChange() override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void setCaretShown(bool shown);
    // Tells the end of a session the user typed in.
    void endTyping();
    // Whether text set by code is to leave the user's typing as it is.
    bool keepsTypingAgainst(const QString &given) const;

    bool m_isFirstResponder = false;
    // Typed into since it became first responder: its resigning ends an
    // editing session, which the text system announces on its own.
    bool m_editing = false;
    bool m_endingTyping = false;
    // A save told what was typed since the view became first responder:
    // the typing is the user's still, and goes on.
    bool m_told = false;
    // What the view showed under the typing: as it began, or as the window
    // last set it while the typing stayed.
    QString m_shownUnderTyping;
    // The value under the typing changed while the user typed.
    bool m_typedOverChange = false;
    // The typing was kept over such a change and has not been told since.
    bool m_keptOverChange = false;
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
    std::unique_ptr<ZVActionList> m_resignResponderActions;
    std::unique_ptr<ZVActionList> m_frameDidChangeActions;
    std::unique_ptr<ZVActionList> m_textChangedActions;
    std::unique_ptr<ZVActionList> m_endEditingActions;
    QString m_text;
    platform::Color m_shadowColor;
    double m_yShadowOffset = 0;
    // The shadow as last applied to the text (it stays when the colour is cleared).
    platform::Color m_appliedShadowColor;
    double m_appliedShadowOffset = 0;
    bool m_verticallyResizable = true;
    bool m_horizontallyResizable = false;
    QSizeF m_minSize{0, 0};
    QSizeF m_maxSize{1e7, 1e7};
    // The height of one line in the font named by the key (see heightFittingText).
    mutable QString m_oneLineFont;
    mutable double m_oneLineHeight = 0;
    QMetaObject::Connection m_frameConnection;
};
