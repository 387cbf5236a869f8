/*
 * Turns undo registration off in the constructor and back on in the destructor, through the same
 * object both times. The constructor takes the document's database when that works on the given
 * context, else the context's undo manager; if it found neither, the destructor does nothing.
 */
#include "templates/FHUndoSuspension.h"

#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"

FHUndoSuspension::FHUndoSuspension(platform::Context *context) : m_context(context)
{
    if (!context)
        return;
    QVDocumentService *document = QVModelServices::documentByContext(context);
    QVDatabase *database = document ? document->database() : nullptr;
    // The database counts only if it works on this very context; otherwise its switch would act on
    // some other context's changes.
    if (database && database->context() == context) {
        m_database = database;
        database->disableUndoRegistration();
        m_suspended = true;
    } else if (platform::UndoManager *undo = context->undoManager()) {
        undo->disableUndoRegistration();
        m_suspended = true;
    }
}

FHUndoSuspension::~FHUndoSuspension()
{
    if (!m_suspended)
        return;
    if (m_database) {
        m_database->enableUndoRegistration();
        return;
    }
    // Changes are recorded when they are processed: process them while
    // registration is still off.
    m_context->processPendingChanges();
    if (platform::UndoManager *undo = m_context->undoManager())
        undo->enableUndoRegistration();
}
