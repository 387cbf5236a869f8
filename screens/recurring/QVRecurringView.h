#pragma once

#include "screens/invoices/QVInvoiceView.h"

class QVRecurringController;

// The lines of the recurring invoice open in the recurring screen's detail
// tab: the invoice line list, with its own column records (kept apart from
// the invoice editor's under "recurringTableSettings"), its own clipboard
// type for menu validation, and the edit commands sent to the recurring
// screen.
class QVRecurringView : public QVInvoiceView {
    Q_OBJECT
public:
    explicit QVRecurringView(const QRectF &frame = QRectF());
    ~QVRecurringView() override;

    // The recurring screen of the view's document; null outside a document.
    QVRecurringController *controller() const;
    // The ten default column records of the recurring lines.
    static QVariantList recurringDefaultColumns();
    QVariantList headerPreferences() const override;
    bool validateMenuItem(platform::MenuItem *item) override;
    platform::Responder *screenController() const override;
    void viewDidMoveToWindow() override;
};
