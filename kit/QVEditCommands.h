#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

namespace platform {
class Menu;
class Responder;
} // namespace platform

// The Edit menu's commands on what a list shows: Cut, Copy, Paste, Delete
// and Select All. The main menu's items carry the tags below, by which every
// list enables them (a selection for cut, copy and delete, its own copy type
// on the clipboard for paste, something listed for select all). A list takes
// the commands along the responder chain and hands them to its screen's
// controller, which carries them out on the list's selection.
class QVEditCommands {
public:
    enum Tag { CutTag = 13, CopyTag = 14, PasteTag = 15, DeleteTag = 17, SelectAllTag = 18 };

    QVEditCommands() = delete;

    // "cut:", "copy:", "paste:", "delete:" and "selectAll:".
    static const QList<QByteArray> &actions();
    // Makes the list answer the five commands: each goes, with its sender, to
    // the responder `controller` gives at that moment, when that one answers
    // it. The list validates the items itself.
    static void forward(platform::Responder *list, std::function<platform::Responder *()> controller);
    // Adds Copy and Paste to a list's context menu, after a separator; they
    // go along the chain of the view the menu is shown for.
    static void addToContextMenu(platform::Menu *menu);
};
