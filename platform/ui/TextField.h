#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Shadow.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Control.h"
#include "platform/ui/InPlaceEditor.h"

class QLineEdit;

namespace platform {

class Formatter;
class TextFieldDelegate;

// A one-line text field that edits in place.
//
// The other platform edits every field of a window through one shared field
// editor and tells the field's delegate what happens; here each field hosts
// its own QLineEdit (the editor) and gives the same hooks:
//
// - An editing session starts when the editor gets the focus (the whole text
//   is selected unless a click placed the caret) and ends on Return, Tab,
//   Shift-Tab, focus loss or abortEditing(). Switching windows keeps it.
// - "Begin editing" comes with the first change the user makes in a session,
//   "text changed" with every one, "end editing" when the session ends
//   (also when nothing changed, as there). Return first offers the command
//   "insertNewline:", then ends the session, sends the action and starts a
//   new session with the text selected; Tab and Shift-Tab offer "insertTab:"
//   and "insertBacktab:", end the session and move along the key-view loop.
//   Esc offers "cancelOperation:" and is otherwise swallowed.
// - A field with a formatter takes only text its formatter reads: when a
//   session the user typed in ends with other text, the field beeps, puts
//   back the text from the session's start and says "refused editing"
//   instead of "end editing" (Return then sends no action; Tab still moves
//   on). A formatter that asks for it has the text it read shown in its
//   own writing at the end of the session. A refused partial edit beeps
//   and says why in a note under the field. A value the formatter finds
//   unusual (questionForObjectValue) is asked about as the session ends;
//   the user's no is a refusal without a note.
// - Every insertion the user makes (typed keys, input-method commits, paste,
//   drop) and every deletion asks shouldChangeTextInRange first; a refusal
//   drops the whole change. Middle-button pasting is not offered.
// - Keys and clicks in the editor go through the responder chain (monitors,
//   key equivalents, the field's own keyDown/mouseDown) before the editor
//   sees them: a subclass that does not pass an event to the base class
//   keeps it from the editor.
// - While no session runs, the field draws its styled text (or its
//   placeholder when the text is empty) itself, shadow included; during a
//   session the editor draws, with the editor shadow when one is set.
class TextField : public Control, public InPlaceEditor {
    Q_OBJECT
public:
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range &) const = default;
    };
    enum class TextMovement { Other = 0, Return = 0x10, Tab = 0x11, Backtab = 0x12, Cancel = 0x17 };

    explicit TextField(const QRectF &frame = QRectF());
    ~TextField() override;

    // The text; during a session, the editor's.
    QString stringValue() const;
    virtual void setStringValue(const QString &text);
    StyledText attributedStringValue() const { return m_value; }
    virtual void setAttributedStringValue(const StyledText &text);
    QString placeholderString() const { return m_placeholder.string(); }
    virtual void setPlaceholderString(const QString &text);
    StyledText placeholderAttributedString() const { return m_placeholder; }
    void setPlaceholderAttributedString(const StyledText &text);

    // Font and colour apply to the editor and to the whole styled text.
    Font font() const { return m_font; }
    void setFont(const Font &font);
    // The value as it is drawn while no session runs: in the field's look,
    // made smaller when a value its formatter reads (a number) would not
    // fit the field's width otherwise, so that no digit is cut (down to
    // MinimumShrunkPointSize). A session edits in the field's font and
    // scrolls its text.
    StyledText valueShown() const;
    // Where the text goes in the field (flipped coordinates of the field).
    QRectF textRect() const;
    Font fontShown() const;
    static constexpr double MinimumShrunkPointSize = 1;
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);
    // Stored only: styled text is never edited here.
    bool allowsEditingTextAttributes() const { return m_allowsEditingTextAttributes; }
    void setAllowsEditingTextAttributes(bool on) { m_allowsEditingTextAttributes = on; }
    void setEnabled(bool enabled) override;

    // A formatter judges the user's edits (partial-string validation) and
    // turns the text into a value and back.
    std::shared_ptr<const Formatter> formatter() const { return m_formatter; }
    void setFormatter(std::shared_ptr<const Formatter> formatter);
    QVariant objectValue() const;
    void setObjectValue(const QVariant &value);

    // Editing.
    bool isEditing() const { return m_session; }
    // The editor while a session runs; null otherwise.
    QLineEdit *currentEditor() const;
    // Makes the field first responder with its whole text selected.
    void selectText();
    // Whether the running session holds text its end has not told yet.
    bool hasEditedText() const;
    // Whether the user typed in the session whose end was told last (the
    // text may read as it did before): what its listeners write from it is
    // the user's value, to be set as typed (see Context::beginTypedValues).
    bool endedWithTyping() const { return m_endedWithTyping; }
    // Whether the value under the typing changed while the user typed
    // (another program's change taken by the window): until the next
    // session, what the field's typing sets is typed over that change
    // (see Context::beginTypedOverChange).
    bool typedOverChange() const { return m_typedOverChange; }
    // Whether the last session ended with nothing to tell (the application's
    // own work ended it, nothing typed since a save told the typing): no
    // "end editing" goes out for it, from the field or a subclass.
    bool endWithheld() const { return m_endWithheld; }
    // What the running session typed becomes the field's value and its end
    // is told as when the keyboard leaves the field; the session then goes
    // on, unless a listener took the keyboard meanwhile, with the text as
    // typed, its caret and selection, whatever writing a listener gave the
    // same value back in: the field's own writing (an amount as money)
    // shows when the editing ends. Text its formatter cannot read yet stays
    // typed and untold, and so does a value it would ask about (the question
    // comes as the editing ends). Nothing happens without a session.
    void commitEditingInPlace() override;
    bool hasUncommittedEditing() const override { return hasEditedText(); }
    bool tellWhyTypingWaits() override;
    // What the user is typing in the field (see InPlaceEditor::Typing).
    std::optional<Typing> typing() const override;
    // A field made again in place of the one the user typed in goes on with
    // its typing (see InPlaceEditor::takeOverTyping). Needs a session, or
    // the keyboard of its window (one not active yet: the session starts
    // now).
    bool takeOverTyping(const Typing &typing, bool sameValue = false) override;
    // Throws the session's changes away: the text from the session's start
    // comes back, the session ends without "end editing", and the window
    // becomes first responder. False when no session ran.
    virtual bool abortEditing();
    // The shadow of the editor's text during the session that runs; every
    // session starts without one.
    std::optional<Shadow> editorShadow() const { return m_editorShadow; }
    void setEditorShadow(const std::optional<Shadow> &shadow);

    TextFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate *delegate) { m_delegate = delegate; }

    // The hooks; the defaults tell the delegate.
    virtual void textDidBeginEditing();
    virtual void textDidChange();
    virtual void textDidEndEditing(TextMovement movement);
    // The formatter could not read the text the session ended with; the
    // text from the session's start is back (see above).
    virtual void textDidRefuseEditing(const QString &errorDescription);
    virtual bool doCommandBySelector(const QByteArray &command);
    virtual bool shouldChangeTextInRange(const Range &range, const QString &replacement);

    // Responder.
    bool acceptsFirstResponder() const override;
    // A field the user can type in or select from takes the press itself:
    // it is no piece of background to move a window by, drawn or not.
    bool mouseDownCanMoveWindow() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // The defaults hand the event to the editor (a click places the caret).
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    // The default interprets the key as described above.
    void keyDown(const Event &event) override;
    bool respondsToAction(const QByteArray &action) const override;
    bool performAction(const QByteArray &action, QObject *sender) override;

    void drawRect(const QRectF &dirtyRect) override;
    void setFrame(const QRectF &frame) override;

    // How the last movement ended a session (Other before any).
    TextMovement lastTextMovement() const { return m_lastMovement; }

protected:
    // A session starts (the editor has the focus); subclasses style the editor.
    virtual void editingSessionDidStart();
    // Draws the text (or the placeholder) while no session runs, into the
    // editor's text rectangle in flipped coordinates of the field.
    virtual void drawTextInRect(const QRectF &rect);

private:
    class Editor;
    friend class Editor;
    void startSession();
    // False when the formatter refused the session's text.
    bool endSession(TextMovement movement, bool notify);
    void userEditedText(const QString &text);
    // Asks about a value its formatter finds unusual (once per text); false
    // when the user would rather change it.
    bool confirmValue(const QVariant &value);
    // Whether text set by code while the user types is only the field's
    // value shown again (as typed, in the field's own writing; or as the
    // typing began, when no key or click of the user asked for it), which
    // leaves the typing as it is.
    bool isRefillOfTyping(const QString &given) const;
    // Whether two texts are the same, or read by the formatter as one value.
    bool sameValue(const QString &one, const QString &other) const;
    void interpretKey(QKeyEvent *key, const Event &event);
    bool guardedPaste();
    bool guardedDeletion(QKeyEvent *key);
    // Whether Undo (Redo) is the editor's: only for what this editing session
    // typed, with something left to undo (redo).
    bool ownsTextUndo(bool redo) const;
    void applyEditorLook();
    // The editor's font is the field's only while it edits: outside a session
    // the field draws its text itself, and a line editor given a font lays
    // its text out again and loads the font's glyphs, for nothing.
    void applyEditorFont();
    void layoutEditor();
    Range selectedRange() const;
    TextAttributes baseAttributes() const;

    Editor *m_editor = nullptr;
    StyledText m_value;
    StyledText m_placeholder;
    Font m_font;
    Color m_textColor;
    Color m_backgroundColor;
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreakMode = LineBreakMode::Clip;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_bordered = false;
    bool m_bezeled = true;
    bool m_drawsBackground = true;
    bool m_allowsEditingTextAttributes = false;
    bool m_session = false;
    bool m_begun = false;
    bool m_endedWithTyping = false;
    bool m_endingSession = false;
    // The session's end comes from a save that lets the typing go on.
    bool m_committingInPlace = false;
    // A save told the session's text: its end shows it in the formatter's
    // writing even when nothing was typed since.
    bool m_committedInPlace = false;
    QString m_textAtSessionStart;
    // The value under the session's typing changed while the user typed
    // (the typing stayed): what it tells is typed over that change.
    bool m_typedOverChange = false;
    bool m_endWithheld = false;
    // The last text whose value the user confirmed when asked about it.
    QString m_confirmedText;
    std::optional<Shadow> m_editorShadow;
    std::shared_ptr<const Formatter> m_formatter;
    TextFieldDelegate *m_delegate = nullptr;
    TextMovement m_lastMovement = TextMovement::Other;
};

} // namespace platform
