/*
 * Builds an alert out of texts and an ordered list of button titles, shows it as a QMessageBox and
 * turns the clicked button back into a number. The position in m_buttons decides both the role a
 * button gets in makeBox and the answer responseFor gives, so the order in which buttons are added
 * matters. runModal waits in the box's own loop, while the sheet path returns at once and answers
 * through the completion. A test responder, when set, answers in place of the box on both paths.
 */
#include "platform/ui/Alert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Kept inside a function so that it is constructed on first use. An empty function means that real
// boxes are shown.
Alert::Responder &testResponder()
{
    static Alert::Responder responder;
    return responder;
}

int g_shown = 0;

// Matches the plain English title as well as the localized one, so a caller may pass either and
// still get the Escape behaviour.
bool isCancelTitle(const QString &title)
{
    return title == QStringLiteral("Cancel") || title == localized(QStringLiteral("Cancel"));
}

bool isDontSaveTitle(const QString &title)
{
    return title.startsWith(QStringLiteral("Don")) || title == localized(QStringLiteral("Don't Save"));
}

} // namespace

Alert::Alert(QObject *parent) : QObject(parent)
{
}

Alert::~Alert() = default;

// The alert has no parent, so whoever calls this owns it. The style stays Warning unless the
// caller changes it.
Alert *Alert::alertWithMessage(const QString &message, const QString &informative)
{
    auto *alert = new Alert;
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    alert->addButtonWithTitle(localized(QStringLiteral("OK")));
    return alert;
}

int Alert::addButtonWithTitle(const QString &title)
{
    // Append first, as the answer is worked out from the new size: the first button gives 1000 + 1
    // - 1 = 1000, a fourth gives 1003, which has no name in Response.
    m_buttons.append(title);
    return FirstButtonReturn + int(m_buttons.size()) - 1;
}

void Alert::setResponderForTesting(Responder responder)
{
    testResponder() = std::move(responder);
}

int Alert::shownCount()
{
    return g_shown;
}

// Makes a fresh box from the current texts and buttons; runModal and the sheet path each delete it
// when it is done. The OK button added for an empty list stays in m_buttons, so responseFor finds
// at least one title.
QMessageBox *Alert::makeBox(QWidget *parent)
{
    if (m_buttons.isEmpty())
        addButtonWithTitle(localized(QStringLiteral("OK")));
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(m_messageText);
    box->setInformativeText(m_informativeText);
    box->setIcon(m_style == Critical ? QMessageBox::Critical
                 : m_style == Informational ? QMessageBox::Information
                                            : QMessageBox::Warning);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString &title = m_buttons[i];
        // Roles give the desktop's button order: the first button is the
        // accepting one, Cancel rejects, Don't Save stands apart.
        QMessageBox::ButtonRole role = i == 0                  ? QMessageBox::AcceptRole
                                       : isCancelTitle(title)  ? QMessageBox::RejectRole
                                       : isDontSaveTitle(title) ? QMessageBox::DestructiveRole
                                                                : QMessageBox::ActionRole;
        QPushButton *button = box->addButton(title, role);
        // The number travels on the button itself, because the box may arrange its buttons in
        // another order than m_buttons.
        button->setProperty("alertResponse", FirstButtonReturn + i);
        if (i == 0)
            box->setDefaultButton(button);
        // Tested apart from the role: a Cancel button added first gets the accepting role above
        // but still answers Escape.
        if (isCancelTitle(title))
            box->setEscapeButton(button);
    }
    if (m_buttons.size() == 1)
        box->setEscapeButton(box->buttons().constFirst());
    return box;
}

int Alert::responseFor(QMessageBox *box, QObject *clicked) const
{
    if (clicked) {
        const QVariant response = clicked->property("alertResponse");
        if (response.isValid())
            return response.toInt();
    }
    // Closed by the window manager: the Cancel button's answer when there is
    // one, else the last button's (never the default action).
    Q_UNUSED(box);
    // For Save, Cancel, Don't Save this gives 1001; for three titles without a Cancel the line
    // after the loop gives 1002.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (isCancelTitle(m_buttons[i]))
            return FirstButtonReturn + i;
    return FirstButtonReturn + int(m_buttons.size()) - 1;
}

int Alert::runModal()
{
    // Counted before the responder is asked, so alerts answered by a test count too.
    ++g_shown;
    if (testResponder()) {
        if (m_buttons.isEmpty())
            addButtonWithTitle(localized(QStringLiteral("OK")));
        return testResponder()(*this);
    }
    const KeyWindowKeeper typedIn;
    QMessageBox *box = makeBox(typedIn.window());
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    const int response = responseFor(box, box->clickedButton());
    delete box;
    return response;
}

void Alert::beginSheetModalForWindow(Window *window, Completion completion)
{
    // Returns before the count below, since runModal already counts this alert. The completion
    // then runs before this method returns.
    if (!window || testResponder()) {
        const int response = runModal();
        if (completion)
            completion(response);
        return;
    }
    ++g_shown;
    QMessageBox *box = makeBox(window);
    box->setWindowModality(Qt::WindowModal);
    // The alert may be destroyed while the sheet is up, so the handler checks this pointer before
    // it uses any member.
    QPointer<Alert> self = this;
    Application *app = Application::existing();
    // existing() does not create an application object just to ask for the key window. The
    // handler's copy of the pointer keeps the keeper alive after this method returns.
    auto typedIn = std::make_shared<KeyWindowKeeper>(app && app->keyWindow() ? app->keyWindow() : window);
    connect(box, &QMessageBox::finished, box, [this, self, box, completion, typedIn]() mutable {
        const int response = self ? responseFor(box, box->clickedButton()) : FirstButtonReturn;
        box->deleteLater();
        // Let go of the keeper before the completion runs, so that a window or further alert
        // opened there comes after it.
        typedIn.reset();
        if (completion)
            completion(response);
    });
    box->open();
}

} // namespace platform
