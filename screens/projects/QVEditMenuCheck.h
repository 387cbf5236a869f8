#pragma once

#include <QString>
#include <functional>

// Whether a command of the Edit menu applies to a list of the projects
// screens: Cut, Copy and Delete (tags 13, 14 and 17) need a selection, Paste
// (15) the list's copy type on the clipboard, Select All (18) something
// listed; any other item applies. The list's state is read only for the
// command asked about.
class QVEditMenuCheck {
public:
    static bool validate(int tag, const std::function<bool()> &hasSelection, const QString &pasteType,
                         const std::function<bool()> &hasItems);
};
