#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;

namespace platform {

class Window;

// A message for the user with up to a few buttons, the system's way: the
// first button added is the default one (Return) and stands at the trailing
// end, a button titled "Cancel" answers Escape, "Don't Save" stands apart.
// Runs application-modal (runModal) or as a sheet on a window, which blocks
// only that window.
//
// The answer is the button's place: FirstButtonReturn for the first button
// added, then one more for each later one. Without buttons an "OK" button is
// added.
class Alert : public QObject {
    Q_OBJECT
public:
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    enum Response { FirstButtonReturn = 1000, SecondButtonReturn = 1001, ThirdButtonReturn = 1002 };
    using Completion = std::function<void(int response)>;
    // Tests answer alerts without showing them: the handler gets the alert
    // and returns the response.
    using Responder = std::function<int(const Alert &)>;

    explicit Alert(QObject *parent = nullptr);
    ~Alert() override;

    // An alert for a failure: the text as message, an OK button.
    static Alert *alertWithMessage(const QString &message, const QString &informative = QString());

    QString messageText() const { return m_messageText; }
    void setMessageText(const QString &text) { m_messageText = text; }
    QString informativeText() const { return m_informativeText; }
    void setInformativeText(const QString &text) { m_informativeText = text; }
    Style alertStyle() const { return m_style; }
    void setAlertStyle(Style style) { m_style = style; }
    // Returns the button's response.
    int addButtonWithTitle(const QString &title);
    QStringList buttonTitles() const { return m_buttons; }

    int runModal();
    // Without a window the alert runs modally and then calls the completion.
    void beginSheetModalForWindow(Window *window, Completion completion);

    static void setResponderForTesting(Responder responder);
    // The alerts shown (or answered by the test responder) so far.
    static int shownCount();

private:
    QMessageBox *makeBox(QWidget *parent);
    int responseFor(QMessageBox *box, QObject *clicked) const;

    QString m_messageText;
    QString m_informativeText;
    Style m_style = Warning;
    QStringList m_buttons;
};

} // namespace platform
