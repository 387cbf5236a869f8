#pragma once

#include "app/QVController.h"
#include "platform/foundation/Date.h"
#include "platform/store/SortDescriptor.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class QVItemListHeaderView;
class QVItemListHeaderViewBackground;
class QVReport;
class QVReportsTopView;
class QVReportsView;
class QVTitleView;

namespace platform {
class Menu;
class MenuItem;
class ScrollView;
}

// The reports screen: the criteria bar, the column header and the list of
// the chosen report. Every reload builds the report afresh for the type and
// the days in the criteria bar, from the first day's start to the end of the
// last day.
class QVReportsController : public QVController {
    Q_OBJECT
public:
    static QVReportsController *controllerWithNib();
    ~QVReportsController() override;

    // Types 1 "Projects", 2 "Invoices", 3 "Payments", 4 "Billed & Collected",
    // 5 "Clients Summary"; the caller owns the items.
    static QList<platform::MenuItem *> reportsTypesMenuItems();
    static QString reportTypeString(int type);
    // Periods 0 "Custom Date" to 11 "Next Year".
    static QList<platform::MenuItem *> periodsMenuItems();

    int currentReport() const { return m_currentReport; }
    void setCurrentReport(int type);
    QString prettyReportName() const;
    // The days in the criteria bar as printed reports show them:
    // "Mar 1, 2024 - Mar 31, 2024".
    QString printedPeriod() const;

    QVTitleView *titleView() const { return m_titleView; }
    QVReportsTopView *topView() const { return m_topView; }
    platform::ScrollView *scrollView() const { return m_scrollView; }
    QVItemListHeaderViewBackground *headerBackground() const { return m_headerBackground; }
    QVItemListHeaderView *header() const { return m_header; }
    QVReportsView *reportView() const { return m_reportView; }
    QVReport *report() const { return m_report.get(); }
    platform::Menu *rightClickMenu() const { return m_rightClickMenu.get(); }

    void printAction(QObject *sender);
    void sendAction(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    void switchIn() override;
    void switchOut() override;
    void reload() override;
    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVReportsController(QObject *parent = nullptr);
    void buildView();
    void reloadReport(std::unique_ptr<QVReport> report);
    // Whether the report shown was built for the type and the days in the
    // criteria bar, on the data as they are now and on this calendar day.
    bool reportIsCurrent() const;
    void observeDocumentChanges();
    void stopObservingDocumentChanges();

    int m_currentReport = 1;
    QVTitleView *m_titleView = nullptr;
    QVReportsTopView *m_topView = nullptr;
    platform::ScrollView *m_scrollView = nullptr;
    QVItemListHeaderViewBackground *m_headerBackground = nullptr;
    QVItemListHeaderView *m_header = nullptr;
    QVReportsView *m_reportView = nullptr;
    std::unique_ptr<QVReport> m_report;
    // What the report shown was built from; any change of the document's
    // objects since then makes it stale.
    struct Built {
        int type = 0;
        platform::Date from;
        platform::Date to;
        QDate day;
        quint64 changeSerial = 0;
        const void *context = nullptr;
        QList<platform::SortDescriptor> order;
    };
    Built m_built;
    bool m_reportStale = true;
    const void *m_observedContext = nullptr;
    quint64 m_changeObserver = 0;
    std::unique_ptr<platform::Menu> m_rightClickMenu;
};
