#pragma once

#include <QPointer>
#include <QVariantList>
#include <memory>

#include "app/QVSearchable.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"

class QVProject;
class QVProjectsController;
class QVTableViewArchiveLine;
class ZVTableView;

namespace platform {
class Menu;
class ScrollView;
} // namespace platform

// The table mode of the projects screen: one row per project in nine
// columns (eight of them shown and hidden from the column header's menu),
// the closed projects behind an archive line. The controller hands over the
// live and the archived projects; the view searches, sorts by the clicked
// column, keeps the column layout in the document, draws the archive line,
// drags rows out as projects and takes drops of items, catalogue entries,
// invoices, one client and projects from another document.
class QVProjectTableView : public platform::View,
                           public platform::TableViewDataSource,
                           public ZVTableViewDelegate,
                           public QVSearchable {
    Q_OBJECT
public:
    static constexpr double RowPitch = 19;

    explicit QVProjectTableView(const QRectF &frame = QRectF());
    ~QVProjectTableView() override;

    bool isFlipped() const override { return true; }

    QVProjectsController *controller() const { return m_controller.data(); }
    void setController(QVProjectsController *controller) { m_controller = controller; }

    // Builds the columns, the header, its menu and the corner; once.
    void awakeFromNib();

    const QList<QVProject *> &projects() const { return m_projects; }
    void setProjects(const QList<QVProject *> &projects) { m_projects = projects; }
    const QList<QVProject *> &archived() const { return m_archived; }
    void setArchived(const QList<QVProject *> &archived) { m_archived = archived; }

    void reload();
    // The rows: projects, and the text "archive" for the archive row.
    const QVariantList &tableViewItems() const { return m_tableViewItems; }
    QVProject *projectAtRow(int row) const;
    QList<QVProject *> selectedProjects() const;
    void setSelectedProjects(const QList<QVProject *> &projects);
    void selectAll();
    void saveArchiveLineStatus();

    ZVTableView *table() const { return m_table; }
    QVTableViewArchiveLine *archive() const { return m_archive; }
    platform::Menu *headerMenu() const { return m_headerMenu.get(); }
    platform::ScrollView *scrollView() const { return m_scrollView; }

    // Sorting by a column, as a click on its title does: the first click
    // sorts ascending, a click on the sort column reverses it.
    void sortByColumn(const QString &identifier, bool ascending);
    QString sortColumn() const { return m_sortKeyColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // Sorts projects by a column's key.
    static void sortProjects(QList<QVProject *> &projects, const QString &identifier, bool ascending);

    // The header menu's actions and the layout.
    void toggleColumn(platform::MenuItem *item);
    void enableAtleastOneColumn();
    void saveColumnInformation();
    // Puts the columns in the default layout (stores nothing).
    void resetColumns();
    void archiveChanged(QObject *sender);
    void currenciesChanged();
    QString priceInDefaultTitle() const;

    // The text of a cell and its alignment.
    QString cellText(QVProject *project, const QString &identifier) const;
    static unsigned long cellAlignment(const QString &identifier);

    // Opening.
    void openProject(int row, int column);
    void doubleClicked(int row);
    void enter(QObject *sender);
    void esc(QObject *sender);
    void deleteClicked(QObject *sender);

    // Commands to the controller.
    bool validateMenuItem(platform::MenuItem *item) override;

    // QVSearchable.
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *, int row) override;
    void tableViewSelectionDidChange(platform::ViewTableView *) override;
    void tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex) override;
    void tableViewColumnDidResize(platform::ViewTableView *, platform::TableColumn *, double oldWidth) override;
    void tableViewDidClickTableColumn(platform::ViewTableView *, platform::TableColumn *column) override;
    bool answersWillDisplayCell() const override { return true; }
    void tableViewWillDisplayCell(ZVTableView *, platform::View *cell, platform::TableColumn *column,
                                  int row) override;
    bool answersValidate() const override { return true; }
    void validate(ZVTableView *table, platform::MenuItem *item) override;
    bool answersMenuForRow() const override { return true; }
    platform::Menu *menuForRow(ZVTableView *table, int row) override;
    bool answersDragImageForRows() const override { return true; }
    platform::Image dragImageForRows(ZVTableView *table, const std::set<int> &rows) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;

    void viewDidMoveToWindow() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInVersionsBrowsing() const;
    void updateIconCells();

    QPointer<QVProjectsController> m_controller;
    platform::ScrollView *m_scrollView = nullptr;
    ZVTableView *m_table = nullptr;
    QVTableViewArchiveLine *m_archive = nullptr;
    std::unique_ptr<platform::Menu> m_headerMenu;
    QList<QVProject *> m_projects;
    QList<QVProject *> m_archived;
    QVariantList m_tableViewItems;
    QString m_sortKeyColumn;
    bool m_sortAscending = true;
    bool m_awake = false;
    bool m_applyingLayout = false;
    platform::NotificationCenter::Token m_currencyObservation{};
    const void *m_observedDocument = nullptr;
};
