/*
 * Puts together the whole menu bar from Menu and MenuItem objects and finds one of its submenus
 * again later. Small helpers append to a given menu, so the order of the calls in build() is the
 * order the user sees. A command is an action name with a target, and a null target leaves the
 * receiver to the responder chain. Tags tie the finished tree to other code: titles are localized
 * and cannot serve for a lookup, so openRecentMenu() goes down by the tags build() has set.
 */
#include "app/QVMainMenu.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "kit/QVEditCommands.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

namespace {

using platform::localized;
using platform::Menu;
using platform::MenuItem;

// Appends one command. The case of `key` counts: "s" is Save and "S" is Save As, so changing a
// letter's case can make two commands collide. An empty key leaves the command without a shortcut,
// and tag 0 means that nothing looks the item up.
MenuItem *add(Menu *menu, const QString &title, const char *action, const QString &key, platform::Responder *target,
              int tag = 0)
{
    auto *item = new MenuItem(localized(title), QByteArray(action), key);
    item->setTarget(target);
    item->setTag(tag);
    menu->addItem(item);
    return item;
}

// The tag goes on the item that holds the submenu, not on the submenu, so a lookup takes two
// steps: itemWithTag(), then submenu(). The submenu comes back empty for the caller to fill.
Menu *addSubmenu(Menu *menu, const QString &title, int tag)
{
    auto *submenu = new Menu(localized(title));
    auto *item = new MenuItem(localized(title));
    item->setTag(tag);
    item->setSubmenu(submenu);
    menu->addItem(item);
    return submenu;
}

void separator(Menu *menu)
{
    menu->addItem(MenuItem::separatorItem());
}

} // namespace

// `application` may be null: the Open Recent and Window hookups are then skipped, while Close and
// Quit are still added, with a null target. `delegate` is only stored as a target here, never
// called.
std::unique_ptr<platform::Menu> QVMainMenu::build(QVApplication *application, QVApplicationDelegate *delegate)
{
    using Tag = QVApplicationDelegate::MenuTag;
    auto main = std::make_unique<Menu>(QStringLiteral("Billwright"));

    Menu *file = addSubmenu(main.get(), QStringLiteral("File"), FileTag);
    add(file, QStringLiteral("New"), "newDocument:", QStringLiteral("n"), delegate);
    add(file, QStringLiteral("Open…"), "openDocument:", QStringLiteral("o"), delegate);
    // The application is the context of the connection below, so the handler is dropped when
    // either it or the menu is destroyed.
    Menu *recent = addSubmenu(file, QStringLiteral("Open Recent"), OpenRecentTag);
    if (application) {
        QObject::connect(recent, &Menu::menuWillOpen, application, [application](Menu *menu) {
            application->menuWillOpen(menu);
        });
        // Filled once now, so that the menu is right before it first opens.
        application->menuWillOpen(recent);
    }
    separator(file);
    add(file, QStringLiteral("Close"), "closeKeyWindow:", QStringLiteral("w"), application);
    add(file, QStringLiteral("Save"), "saveAction:", QStringLiteral("s"), delegate, Tag::SaveTag);
    add(file, QStringLiteral("Save As…"), "saveAsAction:", QStringLiteral("S"), delegate, Tag::SaveAsTag);
    separator(file);
    add(file, QStringLiteral("Page Setup…"), "printClicked:", QStringLiteral("P"), delegate, Tag::PageSetupTag);
    add(file, QStringLiteral("Print…"), "printAction:", QStringLiteral("p"), delegate, Tag::PrintTag);
    separator(file);
    Menu *import = addSubmenu(file, QStringLiteral("Import"), ImportTag);
    add(import, QStringLiteral("Farthel 3 Data…"), "importFarthel3:", QString(), delegate, Tag::ImportFarthel3SubmenuTag);
    add(import, QStringLiteral("Clients from Address Book…"), "importClients:", QString(), delegate, Tag::ImportClientsTag);
    separator(file);
    add(file, QStringLiteral("Quit"), "terminate:", QStringLiteral("q"), application);

    // Undo and Redo keep tag 0; the commands after them carry tags from QVEditCommands.
    Menu *edit = addSubmenu(main.get(), QStringLiteral("Edit"), EditTag);
    add(edit, QStringLiteral("Undo"), "undo:", QStringLiteral("z"), nullptr);
    add(edit, QStringLiteral("Redo"), "redo:", QStringLiteral("Z"), nullptr);
    separator(edit);
    // The lists enable these by their tags.
    add(edit, QStringLiteral("Cut"), "cut:", QStringLiteral("x"), nullptr, QVEditCommands::CutTag);
    add(edit, QStringLiteral("Copy"), "copy:", QStringLiteral("c"), nullptr, QVEditCommands::CopyTag);
    add(edit, QStringLiteral("Paste"), "paste:", QStringLiteral("v"), nullptr, QVEditCommands::PasteTag);
    add(edit, QStringLiteral("Delete"), "delete:", QString(), nullptr, QVEditCommands::DeleteTag);
    add(edit, QStringLiteral("Select All"), "selectAll:", QStringLiteral("a"), nullptr, QVEditCommands::SelectAllTag);
    separator(edit);
    // Find shares DocumentTag with Close Document in the Window menu: the tag marks a group of
    // items, not a single one.
    add(edit, QStringLiteral("Find"), "find:", QStringLiteral("f"), delegate, Tag::DocumentTag);
    separator(edit);
    add(edit, QStringLiteral("Preferences…"), "showPreferences:", QStringLiteral(","), delegate, Tag::PreferencesTag);

    Menu *window = addSubmenu(main.get(), QStringLiteral("Window"), WindowTag);
    add(window, QStringLiteral("Minimize"), "performMiniaturize:", QStringLiteral("m"), delegate);
    // The capital "W" keeps this apart from Close in the File menu, which has "w" and goes to the
    // application.
    add(window, QStringLiteral("Close Document"), "actionClose:", QStringLiteral("W"), delegate, Tag::DocumentTag);
    // The open windows follow, listed by the application as the menu opens.
    if (application)
        application->setWindowsMenu(window);

    Menu *help = addSubmenu(main.get(), QStringLiteral("Help"), HelpTag);
    add(help, QStringLiteral("Send Feedback…"), "sendFeedback:", QString(), delegate);
    add(help, QStringLiteral("Welcome to Billwright"), "showWelcome:", QString(), delegate);
    separator(help);
    add(help, QStringLiteral("About Billwright"), "orderFrontAboutPanel:", QString(), delegate);
    return main;
}

// Goes down two levels, from FileTag (1) to OpenRecentTag (2102). A null menu, a missing item or
// an item without a submenu gives null, so callers must check the result.
platform::Menu *QVMainMenu::openRecentMenu(platform::Menu *mainMenu)
{
    if (!mainMenu)
        return nullptr;
    MenuItem *fileItem = mainMenu->itemWithTag(FileTag);
    Menu *file = fileItem ? fileItem->submenu() : nullptr;
    MenuItem *recent = file ? file->itemWithTag(OpenRecentTag) : nullptr;
    return recent ? recent->submenu() : nullptr;
}
