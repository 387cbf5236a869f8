#pragma once

namespace platform {
class Context;
}
class QVDatabase;

// Switches undo registration off for its lifetime, for writes that must never
// become an undo step (thumbnails, order numbers, palette clicks, hiding an
// element). Through the document's data access when the context belongs to
// a document, which marks the document as changed when registration comes
// back on; else straight on the context's undo manager.
class FHUndoSuspension {
public:
    explicit FHUndoSuspension(platform::Context *context);
    ~FHUndoSuspension();
    FHUndoSuspension(const FHUndoSuspension &) = delete;
    FHUndoSuspension &operator=(const FHUndoSuspension &) = delete;

private:
    platform::Context *m_context = nullptr;
    QVDatabase *m_database = nullptr;
    bool m_suspended = false;
};
