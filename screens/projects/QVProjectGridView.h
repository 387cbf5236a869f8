#pragma once

#include <QPointer>

#include "app/QVSearchable.h"
#include "kit/QVGridView.h"

class QVProject;
class QVProjectsController;

// The grid mode of the projects screen: the live projects as folder tiles,
// the closed ones (under the All filter) below an archive line. The
// controller fills the two lists; the grid applies the search of the bottom
// bar, lays out the tiles and hands every edit command back to the
// controller. Projects dragged from another document's grid are copied in.
class QVProjectGridView : public QVGridView, public QVSearchable {
    Q_OBJECT
public:
    static constexpr const char *ArchiveKey = "projectsGridShowArchived";

    explicit QVProjectGridView(const QRectF &frame = QRectF());
    ~QVProjectGridView() override;

    QVProjectsController *controller() const { return m_controller.data(); }
    void setController(QVProjectsController *controller) { m_controller = controller; }

    void awakeFromNib() override;
    void reload() override;

    // The projects of the lists, as the grid holds them.
    static QVariant itemForProject(QVProject *project);
    static QVProject *projectForItem(const QVariant &item);
    QList<QVProject *> liveProjects() const;
    QList<QVProject *> selectedProjects() const;
    void setSelectedProjects(const QList<QVProject *> &projects);

    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    // The prices of the tiles about to show are read for all of them at
    // once, as stored lines, rather than every line of every project made
    // an object.
    void willMakeViewsForRows(const std::vector<int> &rows) override;
    void keyDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Drops of projects.
    unsigned getDragOperation(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited() override;
    bool performDragOperation(const platform::DraggingInfo &info) override;

private:
    bool isInVersionsBrowsing() const;
    // The project of a tile's place, or null.
    QVProject *projectAt(int row, int position) const;

    QPointer<QVProjectsController> m_controller;
};
