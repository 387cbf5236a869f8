#include "controls/QVBlackPopUpMenu.h"

#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVVerticalList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Event.h"
#include "platform/ui/View.h"

const char *const QVBlackPopUpMenu::didHideNotification = "QVBlackPopUpMenuDidHide";

namespace {

void (QVBlackPopUpMenu::*const hideWithSender)(QObject *) = &QVBlackPopUpMenu::hide;

} // namespace

QVBlackPopUpMenu::QVBlackPopUpMenu()
{
    m_popUp = std::make_unique<QVBlackPopUpWindow>(QRectF(0, 0, menuWidth, 164));
    m_popUp->setTarget(this);
    m_popUp->setAction(hideWithSender);
}

QVBlackPopUpMenu::~QVBlackPopUpMenu()
{
    if (m_popUp) {
        m_popUp->setTarget(nullptr);
        m_popUp->hide();
    }
}

double QVBlackPopUpMenu::heightForRows(int rows)
{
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
}

void QVBlackPopUpMenu::hide()
{
    m_popUp->hide();
}

void QVBlackPopUpMenu::hide(QObject *)
{
    m_popUp->hide();
    platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(didHideNotification),
                                                                       this);
}
