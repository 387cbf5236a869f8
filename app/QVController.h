#pragma once

#include "platform/ui/Responder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class QVDatabase;
class QVDocument;
class QVInvoice;

namespace platform {
class Menu;
class View;
} // namespace platform

// The base of the screen controllers of a document window (invoices,
// recurring invoices, inventory, projects, clients, reports): it knows its
// document (without owning it), owns its view and its action menu, and has
// the four hooks through which the sidebar and the document drive it.
//
// Each screen controller answers its own static controllerWithNib(), which
// builds the screen; the base builds nothing, so a controller that does not
// say how it is built is never made.
class QVController : public QObject, public platform::Responder {
    Q_OBJECT
public:
    static QVController *controllerWithNib() { return nullptr; }

    ~QVController() override;

    QVDocument *document() const;
    void setDocument(QVDocument *document);

    platform::View *view() const;
    platform::Menu *actionMenu() const { return m_actionMenu.get(); }

    // The screen becomes current (the sidebar selected it); subclasses fill
    // the bottom bar and their lists.
    virtual void switchIn() {}
    // The screen stops being current.
    virtual void switchOut() {}
    // Refills the screen from the document's data.
    virtual void reload() {}
    // Empties the views and clears the actions registered on shared controls
    // (the window closes, the document reverts or goes away).
    virtual void clean() {}

    // The screen's part of the main window's restorable state: one entry
    // under the screen's class name in the window's coder.
    virtual void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    virtual void restoreStateWithCoder(const QVariantMap &coder);

protected:
    explicit QVController(QObject *parent = nullptr);
    // The screen's view (owned: deleted with the controller unless a parent
    // widget took it) and action menu.
    void setView(platform::View *view);
    void setActionMenu(std::unique_ptr<platform::Menu> menu);
    // The document's data access (null without a document).
    QVDatabase *database() const;
    // The copy dictionaries a pasteboard or a drag brings: the data as our
    // archive decoder reads it, when it holds a list (entries that are no
    // dictionaries left out); none for anything else. The data may come from
    // any program.
    static std::optional<QList<QVariantMap>> copyDictionariesFromData(const QByteArray &data);
    // The Print command of the invoice screens: the invoice gets the
    // document's first template when it has none, then the current document
    // prints. Nothing without an invoice.
    void printInvoice(QVInvoice *invoice);

private:
    QPointer<QObject> m_document;
    QPointer<platform::View> m_view;
    std::unique_ptr<platform::Menu> m_actionMenu;
};
