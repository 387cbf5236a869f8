/*
 * Drives a pop-up window whose document view is a list of rows, and adds choice by keyboard while
 * it is visible. The window's action is bound to the hide that takes a sender, which stops the
 * keys and posts the notification. showForView lays out the list, shows the window and only then
 * installs the key monitor; stopKeys removes it on each way out, the destructor included. The
 * highlight is an index into the rows that can be chosen at that key press, not into the whole
 * list.
 */
#include "controls/QVBlackPopUpMenu.h"

#include <QPointer>

#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVVerticalList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/View.h"

const char *const QVBlackPopUpMenu::didHideNotification = "QVBlackPopUpMenuDidHide";

namespace {

// The typed pointer picks one of the two hide overloads; the bare name would be ambiguous.
void (QVBlackPopUpMenu::*const hideWithSender)(QObject *) = &QVBlackPopUpMenu::hide;

} // namespace

QVBlackPopUpMenu::QVBlackPopUpMenu()
{
    // The height is only a start: showForView replaces it with that of the list.
    m_popUp = std::make_unique<QVBlackPopUpWindow>(QRectF(0, 0, menuWidth, 164));
    m_popUp->setTarget(this);
    m_popUp->setAction(hideWithSender);
}

QVBlackPopUpMenu::~QVBlackPopUpMenu()
{
    stopKeys();
    if (m_popUp) {
        // Cleared before hiding, so that the close does not call back into a menu being destroyed.
        m_popUp->setTarget(nullptr);
        m_popUp->hide();
    }
}

double QVBlackPopUpMenu::heightForRows(int rows)
{
    // Three rows of 34 give 14 + 102 + 22 = 138. The margins must match the borders set in
    // showForView.
    return 14 + QVBlackPopUpMenuItem::height() * rows + 22;
}

void QVBlackPopUpMenu::addPopUpMenuItem(QVBlackPopUpMenuItem *item)
{
    if (!item)
        return;
    m_popUp->documentView()->addView(item);
    m_popUp->documentView()->sizeToFit();
}

void QVBlackPopUpMenu::removePopUpMenuItem(QVBlackPopUpMenuItem *item)
{
    if (!item)
        return;
    m_popUp->documentView()->removeView(item);
    m_popUp->documentView()->sizeToFit();
}

void QVBlackPopUpMenu::showForView(platform::View *view)
{
    ZVVerticalList *list = m_popUp->documentView();
    // No row stays highlighted from an earlier showing.
    for (platform::View *row : list->views()) {
        // Hover and keyboard highlight share one flag in the row, so a made-up mouse exit clears
        // both.
        if (auto *item = qobject_cast<QVBlackPopUpMenuItem *>(row))
            item->mouseExited(platform::Event());
    }
    m_popUp->setUpdatesEnabled(false);
    list->setLeftBorder(4);
    list->setRightBorder(4);
    list->setTopBorder(14);
    list->setBottomBorder(22);
    list->sizeToFit();
    QRectF f = m_popUp->frame();
    f.setHeight(list->frame().height());
    m_popUp->setFrame(f);
    m_popUp->showWindowToView(view);
    m_popUp->setUpdatesEnabled(true);
    m_popUp->display();
    m_highlighted = -1;
    // A nonzero id means a monitor is already installed, so showing the menu twice does not handle
    // each key twice. Once the menu is gone the handler lets keys pass.
    if (m_keyMonitor == 0 && m_popUp->isVisible()) {
        QPointer<QVBlackPopUpMenu> self(this);
        m_keyMonitor = platform::EventMonitor::shared()->addLocalMonitor(
            platform::Application::maskForType(platform::Event::KeyDown),
            [self](const platform::Event &event) { return !self || self->keyDown(event); });
    }
}

bool QVBlackPopUpMenu::keyDown(const platform::Event &event)
{
    using platform::Event;
    if (!m_popUp->isVisible())
        return true;
    // Gathered anew for each key, since rows may have been disabled, hidden or removed since the
    // last one.
    QList<QVBlackPopUpMenuItem *> rows;
    for (platform::View *row : m_popUp->documentView()->views()) {
        auto *item = qobject_cast<QVBlackPopUpMenuItem *>(row);
        if (item && !item->disabled() && !item->isHiddenOrHasHiddenAncestor())
            rows.append(item);
    }
    const unsigned short code = event.keyCode();
    if ((code == Event::KeyDownArrow || code == Event::KeyUpArrow) && !rows.isEmpty()) {
        const int count = int(rows.size());
        // With three rows, Up from 0 gives (0 + 2) % 3 = 2 and Down from 2 gives 3 % 3 = 0. Adding
        // count - 1 instead of subtracting 1 keeps the value from going negative. An index past
        // the end starts over like none.
        if (m_highlighted < 0 || m_highlighted >= count)
            m_highlighted = code == Event::KeyDownArrow ? 0 : count - 1;
        else
            m_highlighted = (m_highlighted + (code == Event::KeyDownArrow ? 1 : count - 1)) % count;
        // Going over all the rows also clears a highlight the mouse left on another one.
        for (int i = 0; i < count; ++i)
            rows.at(i)->setHighlighted(i == m_highlighted);
        return false;
    }
    const bool choose = code == Event::KeyReturn || code == Event::KeyEnter || code == Event::KeySpace;
    if (!choose)
        return true;
    // The menu holds the keyboard while it shows: a choice without a
    // highlighted row chooses nothing, and presses nothing behind it.
    if (m_highlighted >= 0 && m_highlighted < rows.size()) {
        // The row's action hides the menu, and may delete it.
        rows.at(m_highlighted)->press();
    }
    // No member is touched after the press, as the menu may no longer exist.
    return false;
}

// Calling this again is harmless: the id is zeroed once its monitor is removed.
void QVBlackPopUpMenu::stopKeys()
{
    if (m_keyMonitor != 0) {
        platform::EventMonitor::shared()->removeMonitor(m_keyMonitor);
        m_keyMonitor = 0;
    }
    m_highlighted = -1;
}

void QVBlackPopUpMenu::hide()
{
    stopKeys();
    m_popUp->hide();
}

void QVBlackPopUpMenu::hide(QObject *)
{
    stopKeys();
    m_popUp->hide();
    // Posted last, when the keys are released and the window has been told to hide.
    platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(didHideNotification),
                                                                       this);
}
