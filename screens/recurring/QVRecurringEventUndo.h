#pragma once

class QVRecurringInvoice;

namespace platform {
class UndoManager;
}

// Keeps a recurring invoice's calendar event in step with the invoice's own
// life through undo and redo: whatever undo brings back or takes away, the
// event follows. Registered in the same undo group as the change it follows.
class QVRecurringEventUndo {
public:
    QVRecurringEventUndo() = delete;

    // The invoice goes (deleted, cut): its event is removed now, and undo
    // makes it again once the invoice is back. Call before the deletion.
    static void removeEventBeforeDeletion(QVRecurringInvoice *invoice);
    // The invoice was just made (created, pasted, dropped): it gets its own
    // event now, and undo removes that event before the invoice goes.
    static void createEventAfterInsertion(QVRecurringInvoice *invoice);

private:
    // Registers the step that, run by undo or redo, makes (or removes) the
    // event and registers its own opposite.
    static void registerStep(platform::UndoManager *undo, QVRecurringInvoice *invoice, bool create);
};
