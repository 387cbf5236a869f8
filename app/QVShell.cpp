#include "app/QVShell.h"

#include "app/QVMainMenu.h"
#include "platform/ui/Menu.h"

QVShell::QVShell()
{
    m_application.setDelegate(&m_delegate);
    m_application.setDocumentController(&m_documentController);
    m_mainMenu = QVMainMenu::build(&m_application, &m_delegate);
    m_application.setMainMenu(m_mainMenu.get());
}

QVShell::~QVShell()
{
    m_application.setMainMenu(nullptr);
}
