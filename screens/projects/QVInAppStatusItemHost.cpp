#include "screens/projects/QVInAppStatusItemHost.h"

#include "kit/ZVActionList.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMProjectView.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVStatusMenuView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace {

// The controller's operations as row actions; the controller is the target.
ZVAction::Selector controllerCall(const char *name, std::function<void(QVStatusMenuController *, QObject *)> call)
{
    return ZVAction::Selector{QByteArray(name), [call](QObject *target, QObject *sender) {
                                  if (auto *controller = qobject_cast<QVStatusMenuController *>(target))
                                      call(controller, sender);
                                  return true;
                              }};
}

} // namespace

QVInAppStatusItemHost::QVInAppStatusItemHost(QVStatusMenuController *controller, bool showWindow)
    : m_controller(controller), m_menu(std::make_unique<platform::Menu>())
{
    const QRectF content(0, 0, QVStatusMenuView::ViewWidth, QVStatusMenuView::ViewHeight);
    m_window = std::make_unique<platform::Window>(content, platform::Window::Borderless |
                                                               platform::Window::NonactivatingPanel);
    m_window->setKind(platform::Window::Kind::Floating);
    m_view = new QVStatusMenuView(content);
    m_view->setMenuOpener([this] { popUpMenu(); });
    m_window->setContentView(m_view);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_window->setFrameOrigin(QPointF(area.right() - content.width() - 8, area.top() + 4));
    }
    connect(m_menu.get(), &platform::Menu::menuDidClose, this, [this] {
        // After the pick the menu delivers: a row may still be telling its
        // click list.
        QTimer::singleShot(0, this, [this] {
            if (m_controller && m_controller->isMenuOpen())
                m_controller->menuDidClose();
            m_menu->removeAllItems();
            m_view->setHighlighted(false);
        });
    });
    mainTimerChanged();
    if (showWindow)
        m_window->orderFront();
}

QVInAppStatusItemHost::~QVInAppStatusItemHost()
{
    m_menu->removeAllItems();
}

void QVInAppStatusItemHost::mainTimerChanged()
{
    if (m_controller)
        m_view->setTimer(m_controller->shownMainTimer());
}

void QVInAppStatusItemHost::menuChanged()
{
    fillMenu();
}

void QVInAppStatusItemHost::cancelTracking()
{
    // The project submenus are popups of their own.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    m_menu->cancelTracking();
}

void QVInAppStatusItemHost::popUpMenu()
{
    if (!m_controller)
        return;
    m_controller->menuWillOpen();
    m_view->setHighlighted(true);
    m_menu->popUpMenuPositioningItem(nullptr, QPointF(0, m_view->frame().height()), m_view);
}

void QVInAppStatusItemHost::fillMenu()
{
    m_menu->removeAllItems();
    if (!m_controller)
        return;
    QVStatusMenuController *controller = m_controller;
    const QList<QVStatusMenuController::Row> rows = controller->rows();
    for (const QVStatusMenuController::Row &row : rows) {
        auto *item = new platform::MenuItem();
        switch (row.kind) {
        case QVStatusMenuController::Row::NewTimer:
        case QVStatusMenuController::Row::AddProjectFirst: {
            auto *view = new QVSMItemView(QRectF(0, 0, 260, 22));
            view->setText(platform::localized(row.kind == QVStatusMenuController::Row::NewTimer
                                                  ? QStringLiteral("New Timer")
                                                  : QStringLiteral("First of All, You Should Add a Project")));
            view->setDisabled(!row.enabled);
            if (row.kind == QVStatusMenuController::Row::NewTimer)
                view->mouseClickActions()->addTarget(
                    controller, controllerCall("addNewTimer:", [](QVStatusMenuController *c, QObject *sender) {
                        c->addNewTimer(sender);
                    }));
            else
                item->setState(0);
            item->setView(view);
            break;
        }
        case QVStatusMenuController::Row::Timer: {
            auto *view = new QVSMTimerView(QRectF(0, 0, 260, 38), row.timer);
            view->mouseClickActions()->addTarget(
                controller, controllerCall("timerClicked:", [](QVStatusMenuController *c, QObject *sender) {
                    if (auto *clicked = qobject_cast<QVSMTimerView *>(sender))
                        c->timerClicked(clicked->timer());
                }));
            view->setLast(row.last);
            item->setView(view);
            break;
        }
        case QVStatusMenuController::Row::Project: {
            auto *view = new QVSMProjectView(QRectF(0, 0, 260, 22));
            view->setProject(row.project);
            view->setMenu(std::make_unique<platform::Menu>());
            view->setLast(row.last);
            item->setView(view);
            break;
        }
        }
        m_menu->addItem(item);
    }
    m_menu->update();
}
