#pragma once

#include <memory>

class QVApplication;
class QVApplicationDelegate;

namespace platform {
class Menu;
}

// Builds the application's main menu: File, Edit, Window and Help. Edit and
// Window are the top-level items tagged 3 and 4, between which a document
// places the action menu of the screen it shows. The items whose enabling
// depends on the document carry the delegate's tags.
class QVMainMenu {
public:
    enum TopLevelTag { FileTag = 1, EditTag = 3, WindowTag = 4, HelpTag = 5 };
    // The Open Recent item in the File menu.
    static constexpr int OpenRecentTag = 2102;
    static constexpr int ImportTag = 2110;

    QVMainMenu() = delete;

    // Commands go to the application or the delegate; the edit commands go
    // along the responder chain. The Open Recent submenu is refilled by the
    // application each time it opens.
    static std::unique_ptr<platform::Menu> build(QVApplication *application, QVApplicationDelegate *delegate);
    // The Open Recent submenu of a main menu made by build().
    static platform::Menu *openRecentMenu(platform::Menu *mainMenu);
};
