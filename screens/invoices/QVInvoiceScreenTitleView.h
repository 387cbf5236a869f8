#pragma once

#include "kit/QVTitleView.h"

class QVBackButton;
class QVDocument;
class QVPreferences;
class QVPreviousNextButtons;
class QVViewButton;
class ZVGridList;

// The title bar the invoices and the recurring screens share: the title, the
// table and grid buttons at the right, the previous/next pair (shown while
// one invoice is open) and the back button at the left. A screen's bar adds
// its own controls around them.
//
// The two view buttons store the choice of list in the document's settings,
// never as an undoable change, and have the screen switch; which setting and
// which screen is the subclass's to say. Everything else (the title text,
// which controls show, the arrows' and back button's targets) is set by the
// screen's controller.
class QVInvoiceScreenTitleView : public QVTitleView {
    Q_OBJECT
public:
    ~QVInvoiceScreenTitleView() override;

    void tableClicked(QObject *sender);
    void gridClicked(QObject *sender);

    ZVGridList *viewButtons() const { return m_viewButtons; }
    QVViewButton *tableButton() const { return m_tableButton; }
    QVViewButton *gridButton() const { return m_gridButton; }
    QVPreviousNextButtons *previousNextButtons() const { return m_previousNextButtons; }
    QVBackButton *backButton() const { return m_backButton; }

protected:
    explicit QVInvoiceScreenTitleView(const QRectF &frame);

    // Adds the view buttons, the previous/next pair and the back button,
    // above whatever the subclass added before.
    void addListControls();
    // Stores the choice of list in the screen's own setting.
    virtual void rememberTableMode(QVPreferences *preferences, bool table) = 0;
    // Has the document's screen show its table or its grid.
    virtual void switchScreenList(QVDocument *document, bool table) = 0;

private:
    void viewClicked(bool table);

    ZVGridList *m_viewButtons = nullptr;
    QVViewButton *m_tableButton = nullptr;
    QVViewButton *m_gridButton = nullptr;
    QVPreviousNextButtons *m_previousNextButtons = nullptr;
    QVBackButton *m_backButton = nullptr;
};
