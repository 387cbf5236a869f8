#pragma once

#include <QPointer>

#include "platform/ui/Window.h"

class QCheckBox;
class QPushButton;
class QWidget;
class QVApplicationDelegate;

namespace platform {
class DocumentController;
class MenuBarView;
}

// The window that greets the user: make a new document, open the sample or
// an existing one, import Farthel's data, or close it; and a check box that
// keeps it from showing at start. Its buttons send the delegate's welcome
// actions; the check box shows the inverse of "showWelcomeWindow". The import
// button is enabled exactly when the main menu's import item is.
class QVWelcomeWindow : public platform::Window {
    Q_OBJECT
public:
    explicit QVWelcomeWindow(QVApplicationDelegate *delegate);
    ~QVWelcomeWindow() override;

    // The "do not show at start" check box (the delegate's welcomeShowButton).
    QCheckBox *welcomeShowButton() const { return m_showButton; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *sampleButton() const { return m_sampleButton; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    platform::MenuBarView *menuBarView() const { return m_menuBar; }

    // Sets the check box from the setting.
    void syncShowButton();
    // Enables the import button as the delegate enables the import item. Run
    // whenever the window shows or comes to the front and whenever the open
    // documents change.
    void validateImportButton();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layoutContent();
    void watchDocumentController();

    QPointer<QVApplicationDelegate> m_delegate;
    platform::MenuBarView *m_menuBar = nullptr;
    QWidget *m_body = nullptr;
    QCheckBox *m_showButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_sampleButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPointer<platform::DocumentController> m_watchedController;
    QMetaObject::Connection m_documentsConnection;
};
