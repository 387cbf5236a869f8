#pragma once

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocumentController.h"

#include <memory>

namespace platform {
class Menu;
}

// The process-wide objects of a running application, made and wired in the
// order start-up needs: the application object first, so that it is the
// shared one, then its delegate, the document controller and the main menu.
// One exists for the life of the process, after the QApplication.
class QVShell {
public:
    QVShell();
    ~QVShell();
    QVShell(const QVShell &) = delete;
    QVShell &operator=(const QVShell &) = delete;

    QVApplication &application() { return m_application; }
    QVApplicationDelegate &delegate() { return m_delegate; }
    QVDocumentController &documentController() { return m_documentController; }

private:
    QVApplication m_application;
    QVApplicationDelegate m_delegate;
    QVDocumentController m_documentController;
    std::unique_ptr<platform::Menu> m_mainMenu;
};
