#include "app/QVShell.h"

#include "app/QVMainMenu.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"

#include <QStandardPaths>

QVShell::QVShell()
{
    // Before any font is asked for: the bundled fonts are then added as one
    // folder, which the font cache serves without reading each file again.
    ZVFonts::initializeFonts();
    // The pixels of the artwork's icons are kept from one run to the next.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        platform::Image::setRenderedPixelsFolder(cache + QStringLiteral("/pictures"));
    m_application.setDelegate(&m_delegate);
    m_application.setDocumentController(&m_documentController);
    m_mainMenu = QVMainMenu::build(&m_application, &m_delegate);
    m_application.setMainMenu(m_mainMenu.get());
}

QVShell::~QVShell()
{
    m_application.setMainMenu(nullptr);
}
