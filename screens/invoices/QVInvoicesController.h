#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

class QVInvoice;
class QVProject;
class QVClient;

namespace platform {
class Window;
class MenuItem;
}

// The invoices screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVInvoicesController : public QVController {
    Q_OBJECT
public:
    static QVInvoicesController *controllerWithNib();
    ~QVInvoicesController() override;

    // The one selected invoice of the tab shown; null when none or several.
    QVInvoice *selectedInvoice() const { return m_selectedInvoice; }
    void setSelectedInvoice(QVInvoice *invoice) { m_selectedInvoice = invoice; }
    void selectInvoices(const QList<QVInvoice *> &invoices);
    void actionNewInvoice(QObject *sender);
    // Prints the selected invoice through the current document.
    void actionPrint(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;
    bool isInTemplateEditor() const { return false; }
    void goBackFromTemplateEditor();
    // The screen's Add Payment window; null while it is not made.
    platform::Window *addPaymentWindow() const { return nullptr; }
    void cacheReload();
    void setProject(QVProject *project);
    void setClient(QVClient *client);
    // Dropped recurring invoices: one ordinary invoice with a fresh number per
    // recurring invoice; the new invoices (none for data that holds no list).
    QList<QVInvoice *> createInvoiceFromRecurringData(const QByteArray &data);

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVInvoicesController(QObject *parent = nullptr);

    QVInvoice *m_selectedInvoice = nullptr;
    QVariantMap m_state;
};
