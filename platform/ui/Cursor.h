#pragma once

#include <QCursor>

namespace platform {

// The cursors the kit sets through cursor rectangles. Qt has a cursor for
// resizing both ways only; the one-way resize cursors (a column that can only
// grow or only shrink) are drawn here.
class Cursor {
public:
    static QCursor arrow();
    static QCursor pointingHand();
    static QCursor iBeam();
    static QCursor resizeLeftRight();
    static QCursor resizeLeft();
    static QCursor resizeRight();
    static QCursor closedHand();
    static QCursor openHand();
};

} // namespace platform
