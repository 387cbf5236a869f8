#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>

#include "app/QVSearchable.h"
#include "kit/HXScrollView.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/StyledText.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"

class QVDocument;
class QVInvoice;
class QVInvoiceScreenController;
class QVPreferences;

namespace platform {
class Menu;
class MenuItem;
class TableColumn;
} // namespace platform

// The table mode the invoices and the recurring screens share: one row per
// invoice in the screen's columns, of which the column header's menu shows
// and hides all but the Icon column (always first); a click on a title sorts
// (again: the other way round); the bottom bar's search narrows the rows. A
// click on a row's icon, a double click or Return opens its invoice.
//
// The screen's controller hands over what is listed and reloads; the table
// searches, sorts and lays it out, and keeps its column layout in the
// document's settings without undo. Which columns, which settings, how a
// row opens and what drops do is the subclass's.
class QVInvoiceScreenTableView : public platform::View,
                                 public platform::TableViewDataSource,
                                 public ZVTableViewDelegate,
                                 public QVSearchable {
    Q_OBJECT
public:
    // The rows are this far apart.
    static constexpr double RowHeight = 19;
    static constexpr double HeaderHeight = 20;

    // A column: its identifier and title, the sort key and how the key's
    // values compare, the alignment of its text.
    struct Column {
        const char *identifier;
        const char *title;
        const char *sortKey;
        platform::SortDescriptor::Comparison comparison;
        platform::TextAlignment alignment;
    };

    ~QVInvoiceScreenTableView() override;

    bool isFlipped() const override { return true; }

    // Builds the scroll view, the table, its columns, header, corner and
    // menu, and wires the table (once).
    void awakeFromNib();
    void viewDidMoveToWindow() override;

    // Refills the rows: search, sort, column layout; the selection is cleared.
    virtual void reload() = 0;
    // Refills the texts of the rows in sight from their invoices, rows,
    // order and selection left as they are: totals worked out afresh show
    // at once, under the pointer of a user who may be choosing rows.
    void reloadCellValues();
    virtual void currenciesChanged() = 0;
    // Selects every invoice row.
    void selectAll();
    // Shows the first column of the header menu again when every column is
    // hidden.
    void enableAtleastOneColumn();
    // The column layout, in the document's settings without undo.
    void saveColumnInformation();

    void enter(QObject *sender);
    void esc(QObject *sender);
    void doubleClicked(QObject *sender);

    // The invoices of the selected rows.
    QList<QVInvoice *> selectedInvoices() const;
    // Selects the rows of the listed ones among them (the others skipped) and
    // scrolls the first into sight.
    void setSelectedInvoices(const QList<QVInvoice *> &invoices);

    // Edit commands: the screen's, with the same sender.
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);

    // Sorting: the descriptors of the titles clicked, the last one first.
    const QList<platform::SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<platform::SortDescriptor> &descriptors);

    // The text and alignment a cell shows.
    virtual platform::StyledText objectValueForTableColumn(const QString &identifier, int row) const = 0;
    static QString statusText(const QVInvoice *invoice);

    // Data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void tableViewSelectionDidChange(platform::ViewTableView *) override;
    void tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex) override;
    void tableViewColumnDidResize(platform::ViewTableView *, platform::TableColumn *, double) override;
    void tableViewDidClickTableColumn(platform::ViewTableView *, platform::TableColumn *column) override;
    bool answersWillDisplayCell() const override { return true; }
    void tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, platform::TableColumn *column,
                                  int row) override;
    bool answersValidate() const override { return true; }
    void validate(ZVTableView *table, platform::MenuItem *item) override;
    bool answersDragImageForRows() const override { return true; }
    platform::Image dragImageForRows(ZVTableView *, const std::set<int> &rows) override;
    bool answersMenuForRow() const override { return true; }
    platform::Menu *menuForRow(ZVTableView *table, int row) override;

    ZVTableView *table() const { return m_table.data(); }
    HXScrollView *scrollView() const { return m_scrollView.data(); }
    platform::Menu *headerMenu() const { return m_headerMenu.get(); }
    // The invoice of a row; null for another row.
    QVInvoice *invoiceAtRow(int row) const;

protected:
    // The columns in the order they are made; the cells are reused under
    // the two names.
    QVInvoiceScreenTableView(const QRectF &frame, QList<Column> columns, const QString &iconCellName,
                             const QString &textCellName);

    bool eventFilter(QObject *watched, QEvent *event) override;

    const Column *columnNamed(const QString &identifier) const;
    // What a cell of the column shows of the text in the width: an amount
    // cut short reads as another amount, so it is drawn smaller until it
    // fits; names, numbers and notes are cut with an ellipsis.
    static platform::StyledText cellText(const QString &identifier, const QString &text, double width,
                                         platform::TextAlignment alignment);
    // An amount too wide for its column at the smallest size amounts are
    // drawn at (ZVAmountText) widens the column, in this window only, once
    // the table has made the cells it is making.
    void widenToHold(platform::TableColumn *column, const platform::StyledText &value);
    // The descriptor a click on the column's title starts with; none for Icon.
    std::optional<platform::SortDescriptor> sortPrototypeOf(const QString &identifier) const;
    bool isColumnShown(const QString &identifier) const;
    void updateSortIndicators();
    void layOutBackground();
    // The light rows between the white ones.
    static platform::Color alternateRowColor();

    virtual QVInvoiceScreenController *screenController() const = 0;
    // Takes what the table needs of the document of the view's window, and
    // follows its currency changes.
    virtual void attachToDocument();
    // What the subclass takes of a document it is attached to.
    virtual void prepareForDocument(QVDocument *) {}
    virtual void buildHeaderMenu() = 0;
    virtual void toggleColumnsOfMenuItem(platform::MenuItem *item) = 0;
    virtual void storeColumnInformation(QVPreferences *preferences, const QByteArray &information) = 0;
    virtual bool shouldReorderColumn(int column, int toColumn) const { return column != 0 && toColumn != 0; }
    // Whether a fresh row shows its icon.
    virtual bool showsIconOfNewCell(platform::ViewTableView *, int) const { return false; }
    virtual QStringList dragTypesToAccept() const = 0;
    // The row opens (Return, a double click); the icon was clicked.
    virtual void openRow(int row) = 0;
    virtual void openClickedIcon() = 0;

    QPointer<HXScrollView> m_scrollView;
    QPointer<ZVTableView> m_table;
    std::unique_ptr<platform::Menu> m_headerMenu;
    // The rows as shown: invoices, and null for a row of another kind.
    QList<QVInvoice *> m_tableViewItems;
    QList<platform::SortDescriptor> m_sortDescriptors;
    bool m_applyingLayout = false;
    bool m_openedByDoubleClick = false;

private:
    class RowBackground;

    void buildColumns();

    QList<Column> m_columns;
    QString m_iconCellName;
    QString m_textCellName;
    QPointer<RowBackground> m_background;
    QPointer<QObject> m_observedDocument;
    bool m_awake = false;
};
