/*
 * Makes or deletes a recurring invoice's calendar event and registers a step that does the
 * opposite. Each step registers its own reverse when it runs, so undo and redo can alternate
 * without end. A deletion, for example, registers a create step; undoing it makes the event and
 * registers a delete step for redo.
 */
#include "screens/recurring/QVRecurringEventUndo.h"

#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"

namespace {

platform::UndoManager *undoManagerOf(QVRecurringInvoice *invoice)
{
    platform::Context *context = invoice ? invoice->managedObjectContext() : nullptr;
    return context ? context->undoManager() : nullptr;
}

} // namespace

void QVRecurringEventUndo::registerStep(platform::UndoManager *undo, QVRecurringInvoice *invoice, bool create)
{
    if (!undo || !undo->isUndoRegistrationEnabled())
        return;
    undo->registerUndo(invoice, [undo, invoice, create] {
        // Undo runs this while the invoice lives: after it came back, or
        // before it goes again.
        if (!invoice->managedObjectContext())
            return;
        if (create) {
            // An invoice that already carries an event identifier keeps its event, so running the
            // step does not make a second one.
            if (invoice->eventUID().isEmpty())
                invoice->createICalEvent();
        } else {
            invoice->deleteICalEvent();
        }
        registerStep(undo, invoice, !create);
    });
}

void QVRecurringEventUndo::removeEventBeforeDeletion(QVRecurringInvoice *invoice)
{
    if (!invoice || !invoice->managedObjectContext())
        return;
    invoice->deleteICalEvent();
    registerStep(undoManagerOf(invoice), invoice, true);
}

void QVRecurringEventUndo::createEventAfterInsertion(QVRecurringInvoice *invoice)
{
    if (!invoice || !invoice->managedObjectContext())
        return;
    if (invoice->eventUID().isEmpty())
        invoice->createICalEvent();
    registerStep(undoManagerOf(invoice), invoice, false);
}
