/*
 * Picks by tag the single test a command needs, so at most one of the two callbacks runs and Paste
 * asks the general pasteboard instead.
 */
#include "screens/projects/QVEditMenuCheck.h"

#include "screens/projects/QVProjectsController.h"

bool QVEditMenuCheck::validate(int tag, const std::function<bool()> &hasSelection, const QString &pasteType,
                               const std::function<bool()> &hasItems)
{
    switch (tag) {
    case 13:
    case 14:
    case 17:
        return hasSelection();
    case 15:
        return QVProjectsController::generalPasteboardHasType(pasteType);
    case 18:
        return hasItems();
    default:
        return true;
    }
}
