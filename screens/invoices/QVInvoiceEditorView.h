#pragma once

#include <QPointer>
#include <functional>

#include "platform/ui/View.h"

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
class QVInvoiceEditorView : public platform::View {
    Q_OBJECT
public:
    static constexpr double CollapsedInset = 50;
    static constexpr double ExpandedInset = 97;

    explicit QVInvoiceEditorView(const QRectF &frame = QRectF(0, 0, 900, 700));
    ~QVInvoiceEditorView() override;

    bool isFlipped() const override { return true; }
    void setFrame(const QRectF &frame) override;
    // The slate backdrop the header's light captions and fields stand on.
    void drawRect(const QRectF &dirtyRect) override;

    void setInvoice(QVInvoice *invoice);
    QVInvoice *invoice() const;
    void reload();
    void cacheReload();

    // The header's forms: at once, or with fades (the Info button and a
    // double click in the header's band).
    void collapseInfoTopView();
    void expandInfoTopView();
    void infoClicked(QObject *sender = nullptr);
    bool isExpanded() const;

    QVInvoiceInfoTopView *topView() const { return m_topView; }
    QVInvoiceInfoContainerView *infoContainer() const { return m_infoContainer; }
    QVInvoiceView *infoView() const { return m_infoView; }
    QVItemListHeaderView *header() const { return m_header; }
    platform::ScrollView *scrollView() const { return m_scrollView; }

    // The bottom bar's Info button shows the form: called with true when
    // expanded, false when collapsed.
    void setInfoButtonHandler(std::function<void(bool)> handler) { m_infoButton = std::move(handler); }
    // Escape in the list leaves the page; a chosen client reloads the screen.
    void setBackHandler(std::function<void()> handler);
    void setReloadHandler(std::function<void()> handler) { m_reloadScreen = std::move(handler); }

private:
    void applyForm(bool expanded, bool animated);

    QVInvoiceInfoTopView *m_topView = nullptr;
    QVInvoiceInfoContainerView *m_infoContainer = nullptr;
    QVItemListHeaderView *m_header = nullptr;
    platform::ScrollView *m_headerScrollView = nullptr;
    platform::ScrollView *m_scrollView = nullptr;
    QVInvoiceView *m_infoView = nullptr;
    std::function<void(bool)> m_infoButton;
    std::function<void()> m_reloadScreen;
};
