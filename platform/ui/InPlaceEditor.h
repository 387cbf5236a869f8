#pragma once

#include <QList>
#include <QString>
#include <optional>

class QObject;
class QWidget;

namespace platform {

// Whatever edits text in place under the user's hands (a field, a text view,
// a text of a template's page) says what a save needs of it. A save comes at
// any moment: it takes what is typed, and the typing goes on as it was.
class InPlaceEditor {
public:
    // Posted, with the editor's view as sender, whenever its typing changes:
    // whether the file holds what it shows may have changed with it.
    static const char *const typingDidChangeNotification;

    virtual ~InPlaceEditor();

    // What is typed goes where the end of the editing would send it, and the
    // editing goes on: the text, the caret and the selection stay exactly as
    // they were. Text the editor cannot read yet (half an amount) stays
    // typed and untold.
    virtual void commitEditingInPlace() = 0;
    // Whether the editor holds typing that has not gone where its end sends it.
    virtual bool hasUncommittedEditing() const = 0;
    // After commitEditingInPlace for a save the user asked for: typing that
    // it left untold because it waits for the end of the typing (a value to
    // ask about) says why, where the user looks, and answers true. A save
    // never passes over typing without a word.
    virtual bool tellWhyTypingWaits() { return false; }

    // What the user is typing in the editor: the text, what the editor
    // showed as the typing began, the selection (anchor and caret) and
    // whether a save told the text already. None while nothing is typed.
    struct Typing {
        QString text;
        QString shownAtStart;
        int anchor = 0;
        int caret = 0;
        bool told = false;
        // Keys were typed since the session began or a save told it: the
        // text is the user's to write, not only what the editor showed.
        bool begun = false;
        // Typed over another program's change of the value: what the
        // typing tells is typed over it (Context::beginTypedOverChange).
        bool overChange = false;
    };
    virtual std::optional<Typing> typing() const { return std::nullopt; }
    // An editor made again, or filled again, in place of the one the user
    // typed in (a screen filled anew after another program's commit) goes
    // on with the typing, text, caret and selection, when it shows the same
    // value (as the typing began, or as typed): the next key lands where
    // the user looks. False when it shows another value (it stands for
    // another object now, say), unless the caller knows it stands for the
    // same value (`sameValue`): the value shown then changed under the
    // typing, which goes on typed over that change, to be told at the save.
    virtual bool takeOverTyping(const Typing &, bool sameValue = false)
    {
        (void)sameValue;
        return false;
    }

    // For as long as one lives, the user has chosen to let go of what is
    // typed (a revert to the file's version): text the editors are given
    // replaces their typing, which no longer claims anything.
    class LettingGoOfTyping {
    public:
        LettingGoOfTyping() { ++s_lettingGo; }
        ~LettingGoOfTyping() { --s_lettingGo; }
        LettingGoOfTyping(const LettingGoOfTyping &) = delete;
        LettingGoOfTyping &operator=(const LettingGoOfTyping &) = delete;
    };
    static bool isLettingGoOfTyping() { return s_lettingGo > 0; }

    // Every editor at or below the widget within its window: the windows
    // inside it (sheets, pop-overs, child windows) are theirs to ask.
    static QList<InPlaceEditor *> editorsIn(const QWidget *root);

protected:
    static void postTypingDidChange(QObject *view);

private:
    // Open LettingGoOfTyping scopes (main thread only).
    static inline int s_lettingGo = 0;
};

} // namespace platform
