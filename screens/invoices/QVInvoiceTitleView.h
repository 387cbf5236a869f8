#pragma once

#include "screens/invoices/QVInvoiceScreenTitleView.h"

class QVFilterButton;
class ZVGridList;

// The bar across the top of the invoices screen: the title, five status
// filter tabs (All, Draft, Sent, Paid, Overdue: filter values 1 to 5), the
// table and grid buttons, the previous/next pair and the back button.
//
// The bar decides nothing about what is listed: a tab hands its filter value
// to the invoices controller, which stores it and reloads; the view buttons
// store the choice of mode in the document's settings (never as an undoable
// change) and have the controller switch. The controller shows and hides the
// groups as the screen changes tabs and wires the arrows and the back button.
class QVInvoiceTitleView : public QVInvoiceScreenTitleView {
    Q_OBJECT
public:
    explicit QVInvoiceTitleView(const QRectF &frame = QRectF());
    ~QVInvoiceTitleView() override;

    // 0: the title in the middle, 320 points clear of each side; 1: from the
    // left edge, leaving the right 208 points to the template editor's
    // tools. Other values are only stored.
    qint32 titleMode() const { return m_titleMode; }
    void setTitleMode(qint32 mode);

    // Puts every filter tab but the view up.
    void buttonsUnpressExcept(platform::View *view);
    // Shows the tab of the filter value down and the others up; a value
    // outside 1 to 5 changes nothing.
    void setFilter(qint64 filter);

    void allClicked(QObject *sender);
    void draftClicked(QObject *sender);
    void sentClicked(QObject *sender);
    void paidClicked(QObject *sender);
    void overdueClicked(QObject *sender);

    ZVGridList *filterButtons() const { return m_filterButtons; }
    QVFilterButton *allButton() const { return m_allButton; }
    QVFilterButton *draftButton() const { return m_draftButton; }
    QVFilterButton *sentButton() const { return m_sentButton; }
    QVFilterButton *paidButton() const { return m_paidButton; }
    QVFilterButton *overdueButton() const { return m_overdueButton; }

protected:
    void rememberTableMode(QVPreferences *preferences, bool table) override;
    void switchScreenList(QVDocument *document, bool table) override;

private:
    void filterClicked(QObject *sender, qint64 filter);

    ZVGridList *m_filterButtons = nullptr;
    QVFilterButton *m_allButton = nullptr;
    QVFilterButton *m_draftButton = nullptr;
    QVFilterButton *m_sentButton = nullptr;
    QVFilterButton *m_paidButton = nullptr;
    QVFilterButton *m_overdueButton = nullptr;
    qint32 m_titleMode = 0;
};
