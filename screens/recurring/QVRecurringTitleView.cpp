/*
 * Stores the list choice in the preferences and passes it to the recurring screen's controller,
 * which does the switching.
 */
#include "screens/recurring/QVRecurringTitleView.h"

#include "app/QVDocument.h"
#include "model/QVPreferences.h"
#include "screens/recurring/QVRecurringController.h"

QVRecurringTitleView::QVRecurringTitleView(const QRectF &frame) : QVInvoiceScreenTitleView(frame)
{
    // Adds the inherited list controls at construction.
    addListControls();
}

QVRecurringTitleView::~QVRecurringTitleView() = default;

void QVRecurringTitleView::rememberTableMode(QVPreferences *preferences, bool table)
{
    preferences->setTableViewInRecurring(table);
}

void QVRecurringTitleView::switchScreenList(QVDocument *document, bool table)
{
    QVRecurringController *screen = document->recurringController();
    // A document without a recurring controller has no list to switch, so nothing happens.
    if (!screen)
        return;
    if (table)
        screen->switchToTableView();
    else
        screen->switchToGridView();
}
