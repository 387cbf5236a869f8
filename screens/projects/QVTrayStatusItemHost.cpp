#include "screens/projects/QVTrayStatusItemHost.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVTimersPool.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

QIcon iconNamed(const QString &name)
{
    const QImage image = platform::Image::named(name).toQImage();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Old actions go on a later pass: one of them may be the action being
// triggered right now.
void dropActions(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (action->parent() == menu)
            action->deleteLater();
        if (QMenu *submenu = action->menu(); submenu && submenu->parent() == menu)
            submenu->deleteLater();
    }
}

// A timer as an action keeps it: the document that holds it may close while
// the tray still shows the action, and the timer goes with the document.
std::function<QVTimer *()> keptTimer(QVTimer *timer)
{
    QPointer<QVDocument> document = QVGlobal::documentByContext(timer->managedObjectContext());
    const bool hadDocument = !document.isNull();
    return [timer, document, hadDocument]() -> QVTimer * {
        if (hadDocument && !document)
            return nullptr;
        return timer;
    };
}

} // namespace

QVTrayStatusItemHost::QVTrayStatusItemHost(QVStatusMenuController *controller)
    : m_controller(controller), m_menu(std::make_unique<QMenu>())
{
    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_controller)
            m_controller->menuWillOpen();
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] {
        // The rows stay until the next opening: a pick is delivered after
        // the menu has hidden.
        if (m_controller && m_controller->isMenuOpen())
            QTimer::singleShot(0, this, [this] {
                if (m_controller)
                    m_controller->menuDidClose();
            });
    });
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A click opens the menu under the item, as the item of the
        // application's own window does; its first row starts or stops the
        // main timer. A middle click does that at once.
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
        else if (reason == QSystemTrayIcon::MiddleClick && m_controller)
            m_controller->toggleMainTimer();
    });
    // Trays that copy the menu (StatusNotifierItem) may never say that it
    // opens: the menu follows the pool as well.
    platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
    for (const char *name : {"QVTimerDidStartCountingTime", "QVTimerDidEndCountingTime", "QVTimersPoolTimerAdded",
                             "QVTimersPoolBecomeEmpty"})
        centre.addObserver(this, QString::fromLatin1(name), nullptr,
                           [this](const platform::Notification &) { scheduleRebuild(); });
    rebuildMenu();
    mainTimerChanged();
    m_icon->show();
}

QVTrayStatusItemHost::~QVTrayStatusItemHost()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_icon->hide();
}

void QVTrayStatusItemHost::mainTimerChanged()
{
    QVTimer *timer = m_controller ? m_controller->shownMainTimer() : nullptr;
    const bool running = timer && QVTimersPool::sharedInstance()->timerIsActive(timer);
    m_icon->setIcon(iconNamed(running ? QStringLiteral("statusBarTimerPauseButton.png")
                                      : QStringLiteral("statusBarTimerPlayButton.png")));
    m_icon->setToolTip(m_controller ? m_controller->toolTip() : QString());
    scheduleRebuild();
}

void QVTrayStatusItemHost::menuChanged()
{
    rebuildMenu();
}

void QVTrayStatusItemHost::cancelTracking()
{
    m_menu->hide();
}

void QVTrayStatusItemHost::popUpMenu()
{
    if (!m_controller || m_menu->isVisible())
        return;
    // The rows are rebuilt as it opens (aboutToShow). Under the icon where the tray says where it is, else at the pointer
    // that clicked it.
    const QRect icon = m_icon->geometry();
    const QPoint at = icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : QCursor::pos();
    m_menu->popup(at);
}

void QVTrayStatusItemHost::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildScheduled = false;
        if (!m_controller || m_menu->isVisible())
            return;
        // Rebuilding the rows of a closed menu asks the same questions as
        // an opening, and drops them again.
        m_controller->reload();
        m_controller->menuDidClose();
    });
}

void QVTrayStatusItemHost::rebuildMenu()
{
    if (m_rebuilding || !m_controller)
        return;
    m_rebuilding = true;
    dropActions(m_menu.get());
    QVStatusMenuController *controller = m_controller;
    QVTimersPool *pool = QVTimersPool::sharedInstance();

    if (QVTimer *main = controller->shownMainTimer()) {
        const bool running = pool->timerIsActive(main);
        const QString title =
            QStringLiteral("%1 %2 (%3)")
                .arg(platform::localized(running ? QStringLiteral("Stop") : QStringLiteral("Start")),
                     QVStatusMenuController::timerDescription(main),
                     QVStatusMenuController::timeText(main->secondsIntegerValue(), true));
        QAction *toggle = m_menu->addAction(platform::Menu::qtText(title));
        connect(toggle, &QAction::triggered, controller, [controller] { controller->toggleMainTimer(); });
        m_menu->addSeparator();
    }

    for (const QVStatusMenuController::Row &row : controller->rows()) {
        switch (row.kind) {
        case QVStatusMenuController::Row::NewTimer: {
            QAction *action = m_menu->addAction(platform::localized(QStringLiteral("New Timer")));
            action->setEnabled(row.enabled);
            connect(action, &QAction::triggered, controller, [controller] { controller->addNewTimer(); });
            break;
        }
        case QVStatusMenuController::Row::AddProjectFirst:
        case QVStatusMenuController::Row::DocumentLocked: {
            QAction *action = m_menu->addAction(QVStatusMenuController::noticeText(row.kind));
            action->setEnabled(false);
            break;
        }
        case QVStatusMenuController::Row::Timer: {
            QVTimer *timer = row.timer;
            const QString title = QStringLiteral("%1 \u2014 %2 (%3)")
                                      .arg(QVStatusMenuController::timerDescription(timer),
                                           QVStatusMenuController::projectText(timer->project()),
                                           QVStatusMenuController::timeText(timer->secondsIntegerValue(), false));
            QAction *action = m_menu->addAction(platform::Menu::qtText(title));
            action->setCheckable(true);
            action->setChecked(pool->timerIsActive(timer));
            connect(action, &QAction::triggered, controller,
                    [controller, kept = keptTimer(timer)] { controller->toggleTimer(kept()); });
            break;
        }
        case QVStatusMenuController::Row::Project: {
            QVProject *project = row.project;
            auto *submenu = new QMenu(platform::Menu::qtText(QVStatusMenuController::projectText(project)), m_menu.get());
            fillProjectMenu(submenu, project);
            m_menu->addMenu(submenu);
            break;
        }
        }
    }
    m_rebuilding = false;
}

void QVTrayStatusItemHost::fillProjectMenu(QMenu *submenu, QVProject *project)
{
    QVStatusMenuController *controller = m_controller;
    QVTimersPool *pool = QVTimersPool::sharedInstance();
    for (QVTimer *timer : project->activeProjectTimers()) {
        const QString title = QStringLiteral("%1 (%2)").arg(
            QVStatusMenuController::timerDescription(timer),
            QVStatusMenuController::timeText(timer->secondsIntegerValue(), false));
        QAction *action = submenu->addAction(platform::Menu::qtText(title));
        action->setCheckable(true);
        action->setChecked(pool->timerIsActive(timer));
        connect(action, &QAction::triggered, controller,
                [controller, kept = keptTimer(timer)] { controller->timerClicked(kept()); });
    }
}
