#pragma once

#include <QList>
#include <QPointer>
#include <memory>
#include <set>

#include "app/QVSearchable.h"
#include "kit/QVTableView.h"
#include "platform/ui/Menu.h"
#include "screens/projects/QVProjectInfoViewArchiveLine.h"

class QVDocument;
class QVInvoice;
class QVItem;
class QVProject;
class QVProjectViewItem;

namespace platform {
class Menu;
class MenuItem;
class ScrollView;
} // namespace platform

// The item list of one project: its uninvoiced lines (editable, selectable,
// draggable), the add row "Click to add new item", then, while the project
// has lines on an invoice, the toggle row "Hide/Show invoiced items (n)" and
// those lines, read-only. It searches by SKU, description or both (ignoring
// case and accents), makes one invoice from the selected or from all listed
// uninvoiced lines, makes catalogue entries of lines, keeps the manual order
// in "sortIndex" after a drag and takes in dropped invoice items, catalogue
// entries and project items.
//
// The list is self-contained: whoever shows it gives it its document and
// project (and may give it the column header and the context menu it shows;
// viewWithList builds a header of its own above the list). It tells
// totalsChangedActions whenever the project's totals may have changed (an
// edit, a tick of a running timer, a deletion), so that a project header
// can follow; Esc informs the base's escActions (the way back).
class QVProjectView : public QVTableView, public QVSearchable {
    Q_OBJECT
public:
    explicit QVProjectView(const QRectF &frame = QRectF());
    ~QVProjectView() override;

    // A view holding a column header over the list in its scroll view; the
    // list is set up and handed back through `list`.
    static platform::View *viewWithList(const QRectF &frame, QVDocument *document, QVProjectView **list);

    QVDocument *document() const;
    void setDocument(QVDocument *document);
    QVProject *project() const { return m_project; }
    void setProject(QVProject *project);
    void setHeader(QVItemListHeaderView *header);
    platform::Menu *rightClickMenu() const { return m_rightClickMenu.data(); }
    void setRightClickMenu(platform::Menu *menu) { m_rightClickMenu = menu; }

    const QVariantList &projectUninvoicedItems() const { return m_projectUninvoicedItems; }
    const QVariantList &projectInvoicedItems() const { return m_projectInvoicedItems; }
    const QVariantList &invoicedItems() const { return m_invoicedItems; }
    QVProjectInfoViewArchiveLine *archiveLine() const { return m_archiveLine.data(); }
    ZVActionList *totalsChangedActions() const { return m_totalsChangedActions.get(); }
    // Empties every list and the rows (the document closes or reverts).
    void clean();

    void awakeFromNib() override;
    QVItemListHeaderView *header() const override;
    QVariantList headerPreferences() const override;
    static QVariantList defaultColumnRecords();
    QVTableRowView::ViewClass itemViewClass() const override;
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override;
    void reloadAdditionalViews() override;
    platform::View *addRow() override;
    void deleteNewlyAddedRow() override;

    void reload();
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;
    void setSearch(const QString &phrase, qint64 categoryIndex);

    // Invoices and catalogue entries; the invoices screen opens on the new
    // invoice (answered; null without a document).
    QVInvoice *createInvoiceFromSelected(QObject *sender = nullptr);
    QVInvoice *createInvoiceFromAll(QObject *sender = nullptr);
    void selectedToInventory(QObject *sender = nullptr);
    void saveSortIndexes();
    // Removes rows, deleting their lines from the store.
    void removeRows(const std::set<int> &rows);
    void notifyTotalsChanged();

    // The Edit commands on the selected uninvoiced lines.
    void copyItems(QObject *sender = nullptr);
    void cutItems(QObject *sender = nullptr);
    void pasteItems(QObject *sender = nullptr);
    void deleteItems(QObject *sender = nullptr);
    static QString copyType() { return QStringLiteral("ProjectItemCopy"); }

    void selectAll() override;
    using QVTableView::deselectAll;
    void deselectAll(QObject *sender);
    void selectItem(QVItem *item);
    void edit(QObject *sender = nullptr);
    void archiveClicked(QObject *sender);
    QVProjectViewItem *itemAtRow(int row) const;

    void keyDown(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *table, int row) override;
    double tableViewHeightOfRow(platform::ViewTableView *table, int row) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    bool tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;

private:
    QVInvoice *createInvoiceFromItems(const QVariantList &items, const QString &undoName);
    void openInvoice(QVInvoice *invoice);
    // New lines of the project from dropped lines or catalogue entries.
    QList<QVItem *> itemsFromDropData(const QByteArray &data, bool fromCatalogue);
    QString searchPhrase() const;
    qint64 searchCategoryIndex() const;
    bool isInVersionsBrowsing() const;
    QByteArray archiveOfSelection() const;

    QPointer<QObject> m_document;
    QVProject *m_project = nullptr;
    QPointer<QVItemListHeaderView> m_header;
    QPointer<platform::Menu> m_rightClickMenu;
    QVariantList m_projectUninvoicedItems;
    QVariantList m_projectInvoicedItems;
    QVariantList m_invoicedItems;
    QPointer<QVProjectInfoViewArchiveLine> m_archiveLine;
    std::unique_ptr<ZVActionList> m_totalsChangedActions;
    QString m_searchPhrase;
    qint64 m_searchCategory = 0;
};
