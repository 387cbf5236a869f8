/*
 * Hosts the sample table inside a canvas element and keeps the two in step. The holder view takes
 * the table rectangle and the table starts out filling the holder, so a frame change is applied to
 * the holder. A new element record reaches the table indirectly: it is handed to the base first,
 * then a notification makes the table reload and read the record through its container. Alignment
 * commands are passed on to the table, which applies them to its selected column.
 */
#include "templates/FHDraggableTableViewContainer.h"

#include "templates/FHDraggableTemplateTableView.h"
#include "templates/FHDraggableTemplateTableViewSuperview.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHTemplateNotifications.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

#include <QPointer>

FHDraggableTableViewContainer::FHDraggableTableViewContainer(const QRectF &frame)
    : FHDraggableTableViewContainer(frame, true)
{
}

FHDraggableTableViewContainer::FHDraggableTableViewContainer(const QRectF &frame, bool buildTable)
    : FHDraggableContainer(frame)
{
    if (buildTable)
        initCustomElements(new FHDraggableTemplateTableView());
    // The table is looked up when the action runs, not now, because with buildTable false the
    // subclass adds it later.
    auto align = [this](platform::TextAlignment alignment) {
        if (m_tv)
            m_tv->setAlignment(alignment);
    };
    registerAction("alignLeft:", [align](QObject *) { align(platform::TextAlignment::Left); });
    registerAction("alignRight:", [align](QObject *) { align(platform::TextAlignment::Right); });
    registerAction("alignCenter:", [align](QObject *) { align(platform::TextAlignment::Center); });
    registerAction("alignJustified:", [align](QObject *) { align(platform::TextAlignment::Justified); });
}

int FHDraggableTableViewContainer::elementType() const
{
    return FHInvoiceElementClass::InvoiceItems;
}

void FHDraggableTableViewContainer::initCustomElements(FHDraggableTemplateTableView *table)
{
    const unsigned all = MinXMargin | WidthSizable | MaxXMargin | MinYMargin | HeightSizable | MaxYMargin;
    m_holder = new FHDraggableTemplateTableViewSuperview(getInsideRectNoBorder());
    addSubview(m_holder);
    m_holder->setFrame(getInsideRectNoBorder());
    m_holder->setAutoresizingMask(all);
    m_tv = table;
    // A new table has no columns yet, so this first frame stores no widths; the columns appear at
    // a reload.
    table->setFrame(QRectF(QPointF(0, 0), m_holder->bounds().size()));
    m_holder->addSubview(table);
    table->setAutoresizingMask(all);
}

QRectF FHDraggableTableViewContainer::tableRectFromRect(const QRectF &rect)
{
    const QRectF inner = getInsideRectNoBorderFromRect(getInsideRectFromRect(rect));
    // Leaves 2 points at left and top and 3 at right and bottom: an inner rectangle of 293 by 93
    // at (3, 3) gives 288 by 88 at (5, 5).
    return QRectF(inner.x() + 2, inner.y() + 2, inner.width() - 5, inner.height() - 5);
}

QRectF FHDraggableTableViewContainer::getInsideRectNoBorder() const
{
    return tableRectFromRect(bounds());
}

void FHDraggableTableViewContainer::setElementas(FHInvoiceElementClass *e)
{
    FHDraggableContainer::setElementas(e);
    if (e)
        updateElement(e);
}

void FHDraggableTableViewContainer::updateElement(FHInvoiceElementClass *e)
{
    if (!e)
        return;
    if (e->type() != elementType())
        e->setType(elementType());
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::TableViewNeedsReload,
                                                                       this);
}

void FHDraggableTableViewContainer::frameChanged()
{
    FHDraggableContainer::frameChanged();
    if (m_holder)
        m_holder->setFrame(getInsideRectNoBorder());
}

void FHDraggableTableViewContainer::mouseDown(const platform::Event &event)
{
    // Changing the first responder runs other code that may delete this view, so the base gets the
    // press only if the guard still holds.
    QPointer<FHDraggableTableViewContainer> guard(this);
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    if (guard)
        FHDraggableContainer::mouseDown(event);
}

void FHDraggableTableViewContainer::changeFont(const FontConversion &convert)
{
    FHDraggableContainer::changeFont(convert);
    frameChanged();
    if (m_tv)
        m_tv->reload();
}
