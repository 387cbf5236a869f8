#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <set>

#include "kit/QVTableViewArchiveLine.h"
#include "screens/invoices/QVInvoiceListSearch.h"
#include "screens/invoices/QVInvoiceScreenTableView.h"

class QVInvoice;
class QVPreparationSlices;
class QVInvoicesController;

namespace platform {
class Menu;
class MenuItem;
class TableColumn;
} // namespace platform

// The table mode of the invoices screen: one row per invoice in fifteen
// columns, of which the column header's menu shows and hides all but the
// Icon column; a click on a title sorts (again: the other way round); an
// archive line after the live invoices opens and closes the archived ones;
// the bottom bar's search narrows both.
//
// The invoices controller decides what is listed: it hands over `items` (the
// live invoices) and `archived` and reloads. The table never fetches; it
// searches, sorts and lays out the two lists, and keeps the column layout
// and the archive line's state in the document's settings without undo.
//
// Rows: the live invoices, then (when the controller listed any archived
// invoice) the archive row, then (while the line is expanded) the archived
// invoices. The archive row shows nothing and cannot be selected.
class QVInvoiceTableView : public QVInvoiceScreenTableView {
    Q_OBJECT
public:
    // The archive line sits on its row.
    explicit QVInvoiceTableView(const QRectF &frame = QRectF());
    ~QVInvoiceTableView() override;

    // The archive line's state, stored in the document's settings.
    void saveArchiveLineStatus();
    void archiveChanged(QObject *sender);

    // Refills the rows from the two lists: search, sort, archive line,
    // column layout; the selection is cleared.
    void reload() override;
    void currenciesChanged() override;

    void openInvoice(QObject *sender);

    // Also remembered for the controller.
    void setSelectedInvoices(const QList<QVInvoice *> &invoices);

    bool validateMenuItem(platform::MenuItem *item) override;

    // The default layout: the columns shown and their widths and order.
    void applyDefaultColumnLayout();
    bool shouldReorderColumn(int column, int toColumn) const override;
    // Header menu toggles, by tag (1001 to 1013); the item's state decides.
    void showColumnsOfItem(platform::MenuItem *item);

    // Sorts the invoices by the descriptors, as the general sort of objects
    // does, the order of equal ones kept.
    static void sortInvoices(QList<QVInvoice *> &invoices, const QList<platform::SortDescriptor> &descriptors);
    // The descriptor a click on the column's title starts with; none for Icon.
    static std::optional<platform::SortDescriptor> sortPrototypeForColumn(const QString &identifier);

    // The text and alignment a cell shows (the empty text for the archive
    // row, a deleted invoice or an unknown column).
    platform::StyledText objectValueForTableColumn(const QString &identifier, int row) const override;
    // The raw text of a column for an invoice, before it is cut to width.
    QString textForColumn(const QString &identifier, const QVInvoice *invoice) const;

    // QVSearchable.
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Data source and delegate.
    bool tableViewShouldSelectRow(platform::ViewTableView *, int row) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;

    // The drag types the table takes, in the order they are judged.
    static QStringList acceptedDragTypes();

    QVTableViewArchiveLine *archive() const { return m_archive.data(); }
    // Null until the controller first hands over its lists.
    const std::optional<QList<QVInvoice *>> &items() const { return m_items; }
    void setItems(const QList<QVInvoice *> &items) { m_items = items; }
    const std::optional<QList<QVInvoice *>> &archived() const { return m_archived; }
    void setArchived(const QList<QVInvoice *> &archived) { m_archived = archived; }
    // The rows as shown: invoices, and null for the archive row.
    const QList<QVInvoice *> &tableViewItems() const { return m_tableViewItems; }
    // The row of the archive marker, -1 when there is none.
    int archiveRow() const { return m_archiveRow; }

protected:
    QVInvoiceScreenController *screenController() const override;
    // Takes the action menu and the default currency's title of the
    // document of the view's window.
    void prepareForDocument(QVDocument *document) override;
    void buildHeaderMenu() override;
    void toggleColumnsOfMenuItem(platform::MenuItem *item) override;
    void storeColumnInformation(QVPreferences *preferences, const QByteArray &information) override;
    QStringList dragTypesToAccept() const override;
    void openRow(int row) override;
    void openClickedIcon() override;

private:
    QVInvoicesController *controller() const;
    void setColumnsShown(const QStringList &identifiers, bool shown);
    void openInvoiceAtRow(int row);
    QString firstDropType(const platform::DraggingInfo &info) const;

    QPointer<QVTableViewArchiveLine> m_archive;
    std::optional<QList<QVInvoice *>> m_items;
    std::optional<QList<QVInvoice *>> m_archived;
    std::optional<QList<QVInvoice *>> m_selectedInvoices;
    int m_archiveRow = -1;
    // Reads the lists' search texts a slice at a time while the application
    // is idle; stops when all are read.
    void prepareSearch();

    QVInvoiceListSearch m_listSearch;
    QVPreparationSlices *m_preparing = nullptr;
};
