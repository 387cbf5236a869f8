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

#include <QPointer>

using R = QVItemListColumnRecord;

QVRecurringView::QVRecurringView(const QRectF &frame) : QVInvoiceView(frame)
{
    using Command = void (QVRecurringController::*)(QObject *);
    const std::pair<const char *, Command> commands[] = {
        {"cut:", &QVRecurringController::cut},
        {"copy:", &QVRecurringController::copy},
        {"paste:", &QVRecurringController::paste},
        {"selectAll:", &QVRecurringController::selectAll},
    };
    for (const auto &[action, command] : commands) {
        // Captured through an initialiser: clang before 16 cannot capture a
        // structured binding by name.
        registerAction(action, [this, command = command](QObject *sender) {
            if (QVRecurringController *screen = controller())
                (screen->*command)(sender);
        });
    }
}

QVRecurringView::~QVRecurringView() = default;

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
    if (QVItemListHeaderView *columns = header())
        columns->setPreferencesKey(QStringLiteral("recurringTableSettings"));
    return recurringDefaultColumns();
}

bool QVRecurringView::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    QVDocument *doc = QVGlobal::documentForView(this);
    if (doc && doc->isInVersionsBrowsing())
        return false;
    if (item->tag() == 15)
        return platform::Pasteboard().hasType(QVRecurringController::recurringItemCopyType());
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
    if (invoice())
        reload();
}
