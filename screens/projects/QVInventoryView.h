#pragma once

#include <QPointer>
#include <set>

#include "app/QVSearchable.h"
#include "kit/QVTableView.h"

class QVDocument;
class QVInventoryController;
class QVInventoryViewItem;

namespace platform {
class MenuItem;
}

// The catalogue list of the inventory screen: one editable row per entry,
// then the add row. It filters the rows by the bottom bar's search (SKU,
// description or both, ignoring case and accents), sorts them by the
// header, keeps the manual order in the entries' "sortIndex" after a drag,
// takes dropped invoice items, project items and another document's entries,
// and hands the Edit commands to its screen controller.
class QVInventoryView : public QVTableView, public QVSearchable {
    Q_OBJECT
public:
    explicit QVInventoryView(const QRectF &frame = QRectF());
    ~QVInventoryView() override;

    QVInventoryController *controller() const;
    void setController(QVInventoryController *controller);
    // The controller's document.
    QVDocument *document() const;

    void awakeFromNib() override;
    void viewDidMoveToWindow() override;

    // The hooks of the list base.
    QVItemListHeaderView *header() const override;
    QVariantList headerPreferences() const override;
    QVTableRowView::ViewClass itemViewClass() const override;
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override;
    platform::View *addRow() override;
    void deleteNewlyAddedRow() override;
    // The default column records.
    static QVariantList defaultColumnRecords();

    void reload();
    // The controller reloads the whole screen (after a row deleted itself).
    void reloadFromController();
    void saveSortIndexes();
    // Removes rows, deleting their entries from the store.
    void removeRows(const std::set<int> &rows);

    // Search.
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;
    // The phrase and category used when the window has no search item.
    void setSearch(const QString &phrase, qint64 categoryIndex);

    void keyDown(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;
    void edit(QObject *sender = nullptr);
    void deleteClicked(QObject *sender = nullptr);
    // The row editor of a row, when its view exists (it is not made).
    QVInventoryViewItem *itemAtRow(int row) const;

    bool tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;

private:
    QString searchPhrase() const;
    qint64 searchCategoryIndex() const;
    bool isInVersionsBrowsing() const;

    QPointer<QVInventoryController> m_controller;
    QString m_searchPhrase;
    qint64 m_searchCategory = 0;
};
