#pragma once

#include "screens/invoices/QVInvoiceScreenTitleView.h"

// The bar across the top of the recurring-invoices screen: the title, the
// table and grid buttons at the right, the previous/next pair (shown while
// one recurring invoice is open) and the back button at the left.
//
// The two view buttons store the choice of list in the document's settings,
// never as an undoable change, and have the screen switch. Everything else
// (the title text, which controls show, the arrows' and back button's
// targets) is set by the screen's controller.
class QVRecurringTitleView : public QVInvoiceScreenTitleView {
    Q_OBJECT
public:
    explicit QVRecurringTitleView(const QRectF &frame = QRectF());
    ~QVRecurringTitleView() override;

protected:
    void rememberTableMode(QVPreferences *preferences, bool table) override;
    void switchScreenList(QVDocument *document, bool table) override;
};
