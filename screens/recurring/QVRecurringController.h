#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

class QVRecurringInvoice;

namespace platform {
class MenuItem;
}

// The recurring screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVRecurringController : public QVController {
    Q_OBJECT
public:
    static QVRecurringController *controllerWithNib();
    ~QVRecurringController() override;

    // The one selected recurring invoice; null when none or several.
    QVRecurringInvoice *selectedInvoice() const { return m_selectedInvoice; }
    void setSelectedInvoice(QVRecurringInvoice *invoice) { m_selectedInvoice = invoice; }
    void selectInvoices(const QList<QVRecurringInvoice *> &invoices);
    // True while the screen shows a recurring invoice in its editor tab.
    bool isEditingInvoice() const { return m_editingInvoice; }
    void setEditingInvoice(bool editing) { m_editingInvoice = editing; }
    void actionNewInvoice(QObject *sender);
    void actionPrint(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;
    void cacheReload();
    // Dropped invoices: one recurring invoice per invoice; the new ones
    // (none for data that holds no list).
    QList<QVRecurringInvoice *> createRecurringInvoiceFromInvoiceData(const QByteArray &data);

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVRecurringController(QObject *parent = nullptr);

    QVRecurringInvoice *m_selectedInvoice = nullptr;
    bool m_editingInvoice = false;
    QVariantMap m_state;
};
