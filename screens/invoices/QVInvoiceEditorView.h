#pragma once

#include <QPointer>
#include <functional>

#include "screens/invoices/QVInvoiceScreenPage.h"

class QVDocument;
class QVInvoice;
class QVInvoiceAddPaymentWindow;
class QVInvoiceInfoContainerView;
class QVInvoiceInfoTopView;
class QVInvoiceView;
class QVItemListHeaderView;

namespace platform {
class ScrollView;
}

// The invoice page of the invoices screen: the header band at the top, the
// paper sheet below it with the column header and the item list (lines, add
// row, totals row, notes row). The screen opens an invoice with setInvoice
// and reload, and switches the header between its collapsed form (number,
// client and date, read-only) and its expanded form (every field).
//
// The form is read from the geometry: the sheet is 50 points shorter than the
// page collapsed and 97 points shorter expanded.
class QVInvoiceEditorView : public QVInvoiceScreenPage {
    Q_OBJECT
public:
    static constexpr double CollapsedInset = 50;
    static constexpr double ExpandedInset = 97;

    explicit QVInvoiceEditorView(const QRectF &frame = QRectF(0, 0, 900, 700));
    ~QVInvoiceEditorView() override;

    void setFrame(const QRectF &frame) override;

    void setInvoice(QVInvoice *invoice);
    QVInvoice *invoice() const;
    void reload();

    // The header's forms: at once, or with fades (the Info button and a
    // double click in the header's band).
    void collapseInfoTopView() override;
    void expandInfoTopView() override;
    void infoClicked(QObject *sender = nullptr) override;
    bool isExpanded() const;

    QVInvoiceInfoTopView *topView() const { return m_topView; }
    QVInvoiceView *infoView() const { return m_infoView; }

    // A chosen client reloads the screen.
    void setReloadHandler(std::function<void()> handler) { m_reloadScreen = std::move(handler); }

private:
    void applyForm(bool expanded, bool animated);

    QVInvoiceInfoTopView *m_topView = nullptr;
    QVInvoiceView *m_infoView = nullptr;
    std::function<void()> m_reloadScreen;
};
