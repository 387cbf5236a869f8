#pragma once

#include <QPointer>
#include <functional>

#include "screens/invoices/QVInvoiceScreenPage.h"

class QVInvoiceInfoContainerView;
class QVItemListHeaderView;
class QVRecurringInfoTopView;
class QVRecurringInvoice;
class QVRecurringView;

namespace platform {
class ScrollView;
}

// The detail page of the recurring screen: the header of fields in the band
// at the top, the paper sheet below it with the column header and the line
// list. The screen opens a recurring invoice with setInvoice and reload, and
// switches the header between its collapsed form (frequency, client and
// date, read-only) and its expanded form (every field).
//
// The form is read from the geometry: the band above the sheet is 50 points
// high collapsed and 138 points expanded.
class QVRecurringEditorView : public QVInvoiceScreenPage {
    Q_OBJECT
public:
    static constexpr double CollapsedBand = 50;
    static constexpr double ExpandedBand = 138;

    explicit QVRecurringEditorView(const QRectF &frame = QRectF(0, 0, 900, 700));
    ~QVRecurringEditorView() override;

    void setInvoice(QVRecurringInvoice *invoice);
    QVRecurringInvoice *invoice() const;
    void reload();

    // The band above the sheet.
    double bandHeight() const;
    bool isExpanded() const { return bandHeight() > CollapsedBand; }
    // The header's forms: at once, or with fades (the Info button and a
    // double click in the header's band).
    void collapseInfoTopView() override;
    void expandInfoTopView() override;
    void infoClicked(QObject *sender = nullptr) override;

    QVRecurringInfoTopView *topView() const { return m_topView; }
    QVRecurringView *infoView() const { return m_infoView; }

private:
    void applyForm(bool expanded, bool animated);
    void setSheetForBand(double band);

    QVRecurringInfoTopView *m_topView = nullptr;
    QVRecurringView *m_infoView = nullptr;
};
