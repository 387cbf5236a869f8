#pragma once

#include <QPointer>

#include "platform/ui/View.h"
#include "screens/clients/QVClientViewItem.h"

class QVAddItemView;
class QVClient;
class QVClientViewItem;
class QVMinusButton;
class ZVLabel;

// The strip of commands at the right end of a client row: "Invoices" and
// "Projects" show the other screens narrowed to the row's client (the
// sidebar keeps its selection), the plus links "Invoice" and "Project" make
// one for the client, and the minus button deletes the client at once (the
// user undoes it like any change). A link is drawn semibold when the client
// has invoices of its own, or projects. A new row shows none of it.
class QVClientViewItemLinks : public platform::View {
    Q_OBJECT
public:
    explicit QVClientViewItemLinks(const QRectF &frame = QRectF());
    ~QVClientViewItemLinks() override;

    bool isFlipped() const override { return true; }
    QVClientViewItem *clientItem() const { return m_clientItem.data(); }
    void setClientItem(QVClientViewItem *item);

    QVAddItemView *addProjectItem() const { return m_addProjectItem; }
    QVAddItemView *addInvoiceItem() const { return m_addInvoiceItem; }
    ZVLabel *invoicesLabel() const { return m_invoicesLabel; }
    ZVLabel *projectsLabel() const { return m_projectsLabel; }
    QVMinusButton *minusButton() const { return m_minusButton; }

    void showInvoices(QObject *sender);
    void showProjects(QObject *sender);
    void addInvoice(QObject *sender);
    void addProject(QObject *sender);
    void deleteClicked(QObject *sender);

    void drawRect(const QRectF &dirtyRect) override;

private:
    QVClient *client() const;

    QPointer<QVClientViewItem> m_clientItem;
    QVMinusButton *m_minusButton = nullptr;
    QVAddItemView *m_addProjectItem = nullptr;
    QVAddItemView *m_addInvoiceItem = nullptr;
    ZVLabel *m_invoicesLabel = nullptr;
    ZVLabel *m_projectsLabel = nullptr;
};
