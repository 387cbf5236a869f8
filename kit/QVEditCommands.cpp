/*
 * Passes a list's edit commands on to a controller and offers two of them in context menus. The
 * controller is looked up at each command, so it may change or be missing after forward has run.
 */
#include "kit/QVEditCommands.h"

#include "platform/foundation/StringTable.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Responder.h"

const QList<QByteArray> &QVEditCommands::actions()
{
    static const QList<QByteArray> names = {"cut:", "copy:", "paste:", "delete:", "selectAll:"};
    return names;
}

void QVEditCommands::forward(platform::Responder *list, std::function<platform::Responder *()> controller)
{
    if (!list || !controller)
        return;
    for (const QByteArray &action : actions()) {
        // Both captures are copies, because the handler outlives this call and its loop variable.
        list->registerAction(action, [controller, action](QObject *sender) {
            platform::Responder *target = controller();
            if (target && target->respondsToAction(action))
                target->performAction(action, sender);
        });
    }
}

void QVEditCommands::addToContextMenu(platform::Menu *menu)
{
    if (!menu)
        return;
    // An empty menu gets no separator, which would otherwise be its first entry.
    if (menu->numberOfItems() > 0)
        menu->addItem(platform::MenuItem::separatorItem());
    // No target: the list under the mouse validates and takes them.
    platform::MenuItem *copy = menu->addItemWithTitle(platform::localized(QStringLiteral("Copy")), "copy:");
    copy->setTag(CopyTag);
    platform::MenuItem *paste = menu->addItemWithTitle(platform::localized(QStringLiteral("Paste")), "paste:");
    paste->setTag(PasteTag);
}
