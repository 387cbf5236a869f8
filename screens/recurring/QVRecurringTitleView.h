#pragma once

#include "kit/QVTitleView.h"

class QVBackButton;
class QVPreviousNextButtons;
class QVViewButton;
class ZVGridList;

// The bar across the top of the recurring-invoices screen: the title, the
// table and grid buttons at the right, the previous/next pair (shown while
// one recurring invoice is open) and the back button at the left.
//
// The two view buttons store the choice of list in the document's settings,
// never as an undoable change, and have the screen switch. Everything else
// (the title text, which controls show, the arrows' and back button's
// targets) is set by the screen's controller.
class QVRecurringTitleView : public QVTitleView {
    Q_OBJECT
public:
    explicit QVRecurringTitleView(const QRectF &frame = QRectF());
    ~QVRecurringTitleView() override;

    void tableClicked(QObject *sender);
    void gridClicked(QObject *sender);

    ZVGridList *viewButtons() const { return m_viewButtons; }
    QVViewButton *tableButton() const { return m_tableButton; }
    QVViewButton *gridButton() const { return m_gridButton; }
    QVPreviousNextButtons *previousNextButtons() const { return m_previousNextButtons; }
    QVBackButton *backButton() const { return m_backButton; }

private:
    void viewClicked(bool table);

    ZVGridList *m_viewButtons = nullptr;
    QVViewButton *m_tableButton = nullptr;
    QVViewButton *m_gridButton = nullptr;
    QVPreviousNextButtons *m_previousNextButtons = nullptr;
    QVBackButton *m_backButton = nullptr;
};
