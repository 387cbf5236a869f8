/*
 * Puts a small tooltip-styled label under a widget and takes it down again. theNote() holds the
 * current note; showUnder() dismisses it before building, placing and timing a new one. The timer
 * and the event filter, installed on the whole application, both end in dismiss() too.
 */
#include "platform/ui/RefusalNote.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {

// The QPointer turns null by itself when the note is destroyed, so later calls find no note
// instead of a dangling pointer.
QPointer<RefusalNote> &theNote()
{
    static QPointer<RefusalNote> note;
    return note;
}

} // namespace

RefusalNote::RefusalNote() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("RefusalNote"));
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setMargin(4);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setWordWrap(false);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RefusalNote::dismiss);
    qApp->installEventFilter(this);
}

void RefusalNote::showUnder(QWidget *anchor, const QString &text)
{
    dismiss();
    if (!anchor || text.isEmpty() || !qApp)
        return;
    auto *note = new RefusalNote;
    theNote() = note;
    note->setText(text);
    note->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
    // Kept on the anchor's screen.
    if (QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps clamp's bounds in order when the note is wider than the screen: with
        // room from 0 to 99 and a width of 150 both bounds are 0, and the left edge wins.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - note->width())));
        if (at.y() + note->height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - note->height() - 2);
    }
    note->move(at);
    note->show();
    note->m_timer.start(kShownFor);
}

RefusalNote *RefusalNote::shown()
{
    RefusalNote *note = theNote().data();
    return note && note->isVisible() ? note : nullptr;
}

void RefusalNote::dismiss()
{
    if (RefusalNote *note = theNote().data()) {
        // Cleared before hiding, so a nested call finds nothing to dismiss. Deletion is deferred
        // because the note's own timer or event filter may be running.
        theNote() = nullptr;
        qApp->removeEventFilter(note);
        note->hide();
        note->deleteLater();
    }
}

bool RefusalNote::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (theNote() == this)
            dismiss();
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace platform
