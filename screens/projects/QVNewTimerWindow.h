#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>

class QVPopUpButton;
class QVPopUpWindow;
class QVPopUpWindowButton;
class QVProject;
class QVTextField;
class ZVLabel;

namespace platform {
class Context;
}

// The small modal panel "New Timer" that the menu-bar timer opens: a
// description, the projects of every open document that are not closed, and
// "Create" and "Cancel". Creating adds a timer line with that description to
// the chosen project, as one undoable "Create Timer", and makes it the
// menu-bar's main timer without starting it. The project picked last is
// remembered per document ("lastProjectID"). One per process, main thread only.
class QVNewTimerWindow : public QObject {
    Q_OBJECT
public:
    static QVNewTimerWindow *sharedInstance();
    // The window once something has asked for it, else null.
    static QVNewTimerWindow *existingInstance();
    ~QVNewTimerWindow() override;

    // Fills the panel and runs it modally; returns when it closes. Without a
    // project to offer, the panel does not appear.
    void show();
    // Hides the panel, empties the projects and ends the modal run.
    void closeWindow(QObject *sender = nullptr);
    // Return in the description or "Create": beeps for an empty description
    // or a pick that is no project; otherwise makes the timer and closes.
    void createTimer(QObject *sender = nullptr);
    // Remembers the picked project in its own document's settings.
    void setDefaultProject(QObject *sender = nullptr);

    // Empties the description and offers the projects; false (and the panel
    // closed) when there is none to offer.
    bool reload();
    // A document's objects move to another context (its file taken again,
    // a revert): the open panel lets go of that context's projects, keeping
    // the picked one by its ID, and offers them again from the new context
    // with the same pick. What is typed stays.
    void contextWillChange(platform::Context *context);
    void contextDidChange(platform::Context *context);
    // Every project of every open document that is not closed, by name.
    QList<QVProject *> projectsInDocuments() const;
    // The current document's remembered project.
    QVProject *lastProject() const;
    // The project the pop-up shows, or null.
    QVProject *selectedProject() const;

    QVPopUpWindow *popUpWindow() const { return m_popUpWindow.get(); }
    QVTextField *nameField() const { return m_nameField; }
    QVPopUpButton *projectNameField() const { return m_projectNameField; }
    QVPopUpWindowButton *saveButton() const { return m_saveButton; }
    QVPopUpWindowButton *cancelButton() const { return m_cancelButton; }
    ZVLabel *titleLabel() const { return m_titleLabel; }
    // How often the panel refused a creation with the system beep.
    int beepCount() const { return m_beeps; }

private:
    QVNewTimerWindow();
    void beep();
    // Offers the projects, picking the one given when it is among them, else
    // the current document's remembered one, else the first.
    bool fillProjects(QVProject *pick);

    std::unique_ptr<QVPopUpWindow> m_popUpWindow;
    ZVLabel *m_titleLabel = nullptr;
    QVTextField *m_nameField = nullptr;
    QVPopUpButton *m_projectNameField = nullptr;
    QVPopUpWindowButton *m_saveButton = nullptr;
    QVPopUpWindowButton *m_cancelButton = nullptr;
    int m_beeps = 0;
    // The pick while its context is replaced.
    QUrl m_keptProject;
};
