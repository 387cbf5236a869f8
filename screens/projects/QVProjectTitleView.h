#pragma once

#include <QPointer>

#include "kit/QVTitleView.h"

class QVBackButton;
class QVFilterButton;
class QVPreviousNextButtons;
class QVProjectsController;
class QVViewButton;
class ZVGridList;

// The title bar of the projects screen: the title, the four filter tabs
// (All, Draft, Active, Closed), the table/grid switch, a back button and the
// previous/next pair. The bar keeps the tabs and the switch consistent and
// hands the user's choices to the projects controller, which decides what is
// shown in each mode and what the back and previous/next buttons do.
class QVProjectTitleView : public QVTitleView {
    Q_OBJECT
public:
    explicit QVProjectTitleView(const QRectF &frame = QRectF());
    ~QVProjectTitleView() override;

    // The controller the bar reports to (not owned).
    QVProjectsController *controller() const { return m_controller.data(); }
    void setController(QVProjectsController *controller) { m_controller = controller; }

    ZVGridList *filterButtons() const { return m_filterButtons; }
    QVFilterButton *allButton() const { return m_allButton; }
    QVFilterButton *draftButton() const { return m_draftButton; }
    QVFilterButton *activeButton() const { return m_activeButton; }
    QVFilterButton *closedButton() const { return m_closedButton; }
    ZVGridList *viewButtons() const { return m_viewButtons; }
    QVViewButton *tableButton() const { return m_tableButton; }
    QVViewButton *gridButton() const { return m_gridButton; }
    QVBackButton *backButton() const { return m_backButton; }
    QVPreviousNextButtons *previousNextButtons() const { return m_previousNextButtons; }

    // Puts every filter tab but the given one up, then the given one down.
    void filterButtonsUnpressExcept(QVFilterButton *button);
    // 0 to 3 put the matching tab down and the others up; the controller is
    // not told. Other values change nothing.
    void setFilter(qint32 filter);
    // The tab of a filter, null outside 0 to 3.
    QVFilterButton *filterButton(qint32 filter) const;

    void allClicked(QObject *sender);
    void draftClicked(QObject *sender);
    void activeClicked(QObject *sender);
    void closedClicked(QObject *sender);
    void tableClicked(QObject *sender);
    void gridClicked(QObject *sender);

private:
    void filterClicked(QObject *sender, qint32 filter);
    void storeTableView(bool table);

    QPointer<QVProjectsController> m_controller;
    ZVGridList *m_filterButtons = nullptr;
    QVFilterButton *m_allButton = nullptr;
    QVFilterButton *m_draftButton = nullptr;
    QVFilterButton *m_activeButton = nullptr;
    QVFilterButton *m_closedButton = nullptr;
    ZVGridList *m_viewButtons = nullptr;
    QVViewButton *m_tableButton = nullptr;
    QVViewButton *m_gridButton = nullptr;
    QVBackButton *m_backButton = nullptr;
    QVPreviousNextButtons *m_previousNextButtons = nullptr;
};
