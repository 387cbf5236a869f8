/*
 * Adapts the invoice line list to the recurring screen. Whatever needs that screen goes through
 * controller(), which looks the document up on each call and returns null when there is none, so
 * callers test the result. The column records are derived from the invoice view's defaults, and
 * menu validation settles some cases itself before it hands the rest to the base class.
 */
#include "screens/recurring/QVRecurringView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/MenuItem.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringTitleView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

using R = QVItemListColumnRecord;

QVRecurringView::QVRecurringView(const QRectF &frame) : QVInvoiceView(frame) {}

QVRecurringView::~QVRecurringView() = default;

platform::Responder *QVRecurringView::screenController() const
{
    return controller();
}

QVRecurringController *QVRecurringView::controller() const
{
    QVDocument *doc = QVGlobal::documentForView(this);
    return doc ? doc->recurringController() : nullptr;
}

QVariantList QVRecurringView::recurringDefaultColumns()
{
    // The invoice lines' records without the added and updated dates, and a
    // narrower least width for the quantity.
    QVariantList records;
    for (const QVariant &entry : QVInvoiceView::defaultColumns()) {
        // toMap() gives a copy, so the width set below stays out of the invoice view's own
        // records.
        QVariantMap record = entry.toMap();
        const QString identifier = record.value(R::Identifier).toString();
        if (identifier == QLatin1String("added") || identifier == QLatin1String("updated"))
            continue;
        if (identifier == QLatin1String("quantity"))
            record.insert(R::MinWidth, 100);
        records.append(record);
    }
    return records;
}

QVariantList QVRecurringView::headerPreferences() const
{
    // Asking for the records also gives the header its settings key; without a header only the
    // records are returned.
    if (QVItemListHeaderView *columns = header())
        columns->setPreferencesKey(QStringLiteral("recurringTableSettings"));
    return recurringDefaultColumns();
}

bool QVRecurringView::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    QVDocument *doc = QVGlobal::documentForView(this);
    // This test comes first so that no item, not even one the base class would allow, is enabled
    // while versions are browsed.
    if (doc && doc->isInVersionsBrowsing())
        return false;
    if (item->tag() == 15)
        return platform::Pasteboard(QGuiApplication::clipboard()->mimeData())
            .hasType(QVRecurringController::recurringItemCopyType());
    return QVInvoiceView::validateMenuItem(item);
}

void QVRecurringView::viewDidMoveToWindow()
{
    QVInvoiceView::viewDidMoveToWindow();
    QVRecurringController *screen = controller();
    if (!screen)
        return;
    if (QVRecurringTitleView *bar = screen->title())
        if (ZVLabel *label = bar->label())
            label->setText(platform::localized(QStringLiteral("Recurring Invoice Info")));
    // The base class has run by now; with no invoice set there is nothing to list.
    if (invoice())
        reload();
}
