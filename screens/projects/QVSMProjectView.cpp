/*
 * Shows a project's name with an arrow and runs the submenu of its timers. Pointer entry, mouse-up
 * and performPress() all lead to openMenu(); the menu's signals then fill it through
 * menuWillOpen() and empty it through menuDidClose(). m_highlighted keeps the row filled while the
 * submenu is open, even after the pointer has moved into it. The row's height and the label's
 * position both follow m_last.
 */
#include "screens/projects/QVSMProjectView.h"

#include "app/QVGlobal.h"
#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "screens/projects/QVSMLabel.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVStatusMenuController.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

QVSMProjectView::QVSMProjectView(const QRectF &frame)
    : QVSMRowView(QRectF(frame.x(), frame.y(), frame.width(), 22))
{
    m_label = new QVSMLabel(QRectF(42, 3, 190, 16));
    m_label->setFont(ZVFonts::myriadProRegularWithSize(12));
    addSubview(m_label);
    // Not redundant, though m_last is false already: it runs updateFrame(), which takes the height
    // from 22 to 26 and the label's top from 3 to 5. The label must exist by then.
    setLast(false);
}

QVSMProjectView::~QVSMProjectView() = default;

void QVSMProjectView::setProject(QVProject *project)
{
    m_project = project;
    // Only a null name gets the placeholder; an empty one is shown as it is.
    m_label->setText(project && !project->name().isNull() ? project->name()
                                                            : platform::localized(QStringLiteral("(No Name)")));
    QString suffix;
    if (project && QVGlobal::documentsCount() >= 2) {
        // The document's name, as the project text of the menu gives it.
        const QString full = QVStatusMenuController::projectText(project);
        // Counts on the full text beginning with the label's text and keeps what follows. With a
        // name of 4 characters and a full text of 10, the last 6 become the suffix.
        const QString name = m_label->text();
        if (full.size() > name.size())
            suffix = full.mid(name.size());
    }
    m_label->setSuffix(suffix);
}

void QVSMProjectView::setMenu(std::unique_ptr<platform::Menu> menu)
{
    // The row owns the menu, so the one it held before is destroyed here. With null the row can no
    // longer be pressed.
    m_menu = std::move(menu);
    if (!m_menu)
        return;
    connect(m_menu.get(), &platform::Menu::menuWillOpen, this, [this] { menuWillOpen(); });
    // The emptying waits for the next pass of the event loop. With `this` as its context, the
    // delayed call is dropped if the row is gone by then.
    connect(m_menu.get(), &platform::Menu::menuDidClose, this, [this] {
        // After the pick the menu delivers.
        QTimer::singleShot(0, this, [this] { menuDidClose(); });
    });
}

void QVSMProjectView::setLast(bool last)
{
    m_last = last;
    updateFrame();
}

void QVSMProjectView::updateFrame()
{
    QRectF f = frame();
    // The label is 16 high, so its top of 3 in 22 points, or 5 in 26, centres it.
    f.setHeight(m_last ? 22 : 26);
    setFrame(f);
    QRectF l = m_label->frame();
    l.moveTop(m_last ? 3 : 5);
    m_label->setFrame(l);
    setNeedsDisplay();
}

void QVSMProjectView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void QVSMProjectView::reloadMenu()
{
    if (!m_menu)
        return;
    // Emptied before the project is checked, so that a row without a project shows no rows left
    // from an earlier filling.
    m_menu->removeAllItems();
    if (!m_project)
        return;
    QVSMTimerView *last = nullptr;
    bool first = true;
    for (QVTimer *timer : m_project->activeProjectTimers()) {
        auto *row = new QVSMTimerView(QRectF(0, 0, 260, 38), timer);
        // Cleared first, so that the target added next is the list's only action.
        row->mouseClickActions()->clearActions();
        row->mouseClickActions()->addTarget(
            QVStatusMenuController::sharedInstance(),
            ZVAction::Selector{QByteArrayLiteral("timerClicked:"), [](QObject *target, QObject *sender) {
                                   auto *controller = qobject_cast<QVStatusMenuController *>(target);
                                   auto *clicked = qobject_cast<QVSMTimerView *>(sender);
                                   if (controller && clicked)
                                       controller->timerClicked(clicked->timer());
                                   return true;
                               }});
        if (first)
            row->setFirst(true);
        first = false;
        auto *item = new platform::MenuItem();
        item->setView(row);
        m_menu->addItem(item);
        last = row;
    }
    // A single timer's row is both first and last.
    if (last)
        last->setLast(true);
}

void QVSMProjectView::menuWillOpen()
{
    setHighlighted(true);
    reloadMenu();
}

void QVSMProjectView::menuDidClose()
{
    // This runs delayed, and setMenu() may have taken the menu away in the meantime.
    if (m_menu)
        m_menu->removeAllItems();
    setHighlighted(false);
}

void QVSMProjectView::openMenu()
{
    // Entering the row opens the submenu, and the mouse-up of a click then calls this again; a
    // submenu already on screen is left alone.
    if (!m_menu || (m_menu->qMenu() && m_menu->qMenu()->isVisible()))
        return;
    const QPoint at = mapToGlobal(QPoint(int(width()), 0));
    // The row may be destroyed while the menu pops up, so this is checked before any member is
    // read again.
    QPointer<QVSMProjectView> self(this);
    m_menu->popUpMenuPositioningItem(nullptr, QPointF(at), nullptr);
    if (!self)
        return;
    // The submenu opens beside the row, to its right where it fits on the
    // screen, else to its left: pushed back onto the screen from the right
    // edge, it would cover the row the pointer is on. Its size is known once
    // it is filled, as it opens.
    QMenu *shown = m_menu->qMenu();
    QScreen *shownOn = shown ? shown->screen() : nullptr;
    if (!shown || !shown->isVisible() || !shownOn)
        return;
    const QRect row(mapToGlobal(QPoint(0, 0)), size());
    const QRect opened = shown->geometry();
    const QRect area = shownOn->availableGeometry();
    // Say the row spans 1600 to 1859 on a screen 1920 wide and the submenu is 260 wide. Opened at
    // 1860 it would not fit; pushed back to 1660 it covers the row, so it moves to 1340. Its top
    // stays, and without room on the left it is not moved at all.
    if (opened.intersects(row) && row.left() - opened.width() >= area.left())
        shown->move(row.left() - opened.width(), opened.top());
}

QVSMProjectView *QVSMProjectView::mouseEnteredProjectView()
{
    return hoveredRow<QVSMProjectView>();
}

void QVSMProjectView::setMouseEnteredProjectView(QVSMProjectView *row)
{
    // With true, the project row left behind is redrawn as well. The new row needs its own redraw
    // below, since hover() gives it none.
    hover(row, hoveredRow<QVSMProjectView>(), true);
    if (row)
        row->setNeedsDisplay();
}

void QVSMProjectView::resetMouseEnteredProjectView()
{
    resetHovered<QVSMProjectView>();
}

void QVSMProjectView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    const QRectF b = bounds();
    if (mouseIsOver() || m_highlighted)
        painter->fillRect(b, highlightColor());
    // Painted after the fill, so the separator stays visible on a highlighted row.
    painter->fillRect(QRectF(b.x(), b.y(), b.width(), 1), QColor(196, 201, 204));
    const QImage arrow = platform::Image::named(QStringLiteral("statusBarTimerShowMore.png")).toQImage();
    if (!arrow.isNull()) {
        const platform::Image image = platform::Image::named(QStringLiteral("statusBarTimerShowMore.png"));
        // The size is the platform image's, not the QImage's; drawImage scales the pixels into the
        // target. An arrow 8 wide in a row of 260 starts at 242, leaving 10 free on the right.
        const QSizeF size = image.size();
        const QRectF target(b.width() - size.width() - 10, std::round((b.height() - size.height()) / 2), size.width(),
                            size.height());
        painter->drawImage(target, arrow);
    }
}

void QVSMProjectView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    openMenu();
}

void QVSMProjectView::enterEvent(QEnterEvent *)
{
    setMouseEnteredProjectView(this);
    openMenu();
}
