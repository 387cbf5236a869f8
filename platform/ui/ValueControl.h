#pragma once

class QWidget;

namespace platform {

// The mark every control carries that writes a value of the document when
// the user clicks or picks in it (a check box, a pop-up, a menu button of a
// field, a kind chooser), whatever class it grew from: what walks the
// windows for the controls that edit (and the checks that none of them
// writes what it only showed) finds them by it, so that a new one joins by
// itself once it is marked. Text fields and text areas are found as
// in-place editors instead.
class ValueControl {
public:
    enum class Kind {
        None,
        // A click opens a menu (or a calendar) whose pick is the value.
        Picker,
        // A click itself changes the value (a check box, a toggle).
        Toggle,
    };

    static void mark(QWidget *control, Kind kind);
    static Kind kindOf(const QWidget *control);
};

} // namespace platform
