#pragma once

#include <QList>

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

    // Every editor at or below the widget within its window: the windows
    // inside it (sheets, pop-overs, child windows) are theirs to ask.
    static QList<InPlaceEditor *> editorsIn(const QWidget *root);

protected:
    static void postTypingDidChange(QObject *view);
};

} // namespace platform
