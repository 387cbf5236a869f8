#pragma once

#include <QPointer>
#include <functional>
#include <set>

#include "app/QVSearchable.h"
#include "kit/QVTableView.h"

class QVDocument;
class QVInvoice;
class QVInvoiceInfoContainerView;
class QVInvoiceInfoNotesView;
class QVInvoiceInfoTopView;
class QVInvoiceInfoTotalView;
class QVInvoiceViewItem;
class QVItem;
class QVItemListHeaderView;

// The editable list of an invoice's lines on the invoice page: one row per
// line, the add row "Click to add new item", the totals row and the notes
// row, all rows of one table. It keeps the header, the totals and notes rows
// and the page on the same invoice, filters its lines by a search, keeps
// their manual order in "invoiceSortIndex" and takes rows dragged within it
// and lines or catalogue entries dropped on it.
//
// The page that hosts the list gives it its column header, header band and
// page (they are views of the page, not of the list) and what Escape and
// Space do (leave the page, toggle the header).
class QVInvoiceView : public QVTableView, public QVSearchable {
    Q_OBJECT
public:
    static constexpr double RowHeight = 34;

    explicit QVInvoiceView(const QRectF &frame = QRectF());
    ~QVInvoiceView() override;

    void awakeFromNib() override;
    void setInvoice(QVInvoice *invoice);
    QVInvoice *invoice() const { return m_invoice; }
    QVInvoiceInfoTotalView *totalView() const;
    QVInvoiceInfoNotesView *notesView() const;
    void reload();
    void cacheReload();
    // The bar's search item drives the list: its phrase and category
    // filter the lines (see setSearch).
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;
    // Makes the bar's search item drive the list (keeping the category it
    // has ticked when asked to) and takes over what it holds now.
    void attachSearch(QVStatusBarSearchButton *search, bool keepCategory);
    // The search the list filters by: a phrase (empty for none) and the
    // category (0 all, 1 SKU, 2 description, -1 none chosen).
    void setSearch(const QString &phrase, int category);
    QString searchPhrase() const { return m_searchPhrase; }

    platform::View *addRow() override;
    void deleteNewlyAddedRow() override;
    void selectAll() override;
    void selectedToInventory(QObject *sender = nullptr);
    // Numbers every line of the invoice 0, 1, 2, ... without undo: the shown
    // lines in their display order, the lines a search hides kept in their
    // places among them.
    void saveSortIndexes();
    void updateTotal();
    void updateNotesViewFrame();
    void edit(QObject *sender = nullptr);
    void deleteSelected(QObject *sender = nullptr);
    // Deletes the lines of the rows through the document and reloads; the
    // pending new row is only dropped.
    void removeItemsAtIndexes(const std::set<int> &indexes);

    QVItemListHeaderView *header() const override;
    void setHeader(QVItemListHeaderView *header);
    QVariantList headerPreferences() const override;
    QVTableRowView::ViewClass itemViewClass() const override;
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override;
    void updateAdditionalFrames() override;
    void reloadAdditionalViews() override;

    QVInvoiceInfoTopView *topView() const;
    void setTopView(QVInvoiceInfoTopView *view);
    QVInvoiceInfoContainerView *infoContainer() const;
    void setInfoContainer(QVInvoiceInfoContainerView *view);
    void setBackHandler(std::function<void()> handler) { m_back = std::move(handler); }
    void setInfoHandler(std::function<void()> handler) { m_info = std::move(handler); }

    // Table data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *) override;
    double tableViewHeightOfRow(platform::ViewTableView *, int row) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *, int row) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    bool tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;

    void keyDown(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;
    // The controller of the screen that shows the list (the document's
    // invoices screen here), which carries out the Edit menu's commands on
    // the selected lines.
    virtual platform::Responder *screenController() const;

    // Moves the lines of the rows to stand before row `row` (the end for a
    // row past the lines), renumbers, sorts by the manual order and selects
    // them.
    void moveRows(const std::set<int> &rows, int row);
    // Makes new lines of the invoice from dropped data of the type at `row`
    // in one "Add Items to Invoice" step; false, with nothing in the undo
    // history, when the data holds nothing to make.
    bool addDroppedData(const QByteArray &data, const QString &type, int row);

    // The item view of a line's row (made when the row has none); null past
    // the lines.
    QVInvoiceViewItem *itemViewAtRow(int row) const;
    QVDocument *document() const;

    // The twelve default columns of the list.
    static QVariantList defaultColumns();
    // The field rectangle of a column from its rectangle in the header (x and
    // width; y and height are the field's own).
    static QRectF fieldRectForColumn(const QString &identifier, const QRectF &column, const QRectF &field);
    // The lines of the invoice, shown ones first replaced in display order
    // into their slots of the manual order.
    static QList<QVItem *> renumberedOrder(const QList<QVItem *> &all, const QList<QVItem *> &shown);

private:
    bool matchesSearch(const QVItem *item) const;
    int searchCategory() const { return m_searchCategory; }

    QVInvoice *m_invoice = nullptr;
    QPointer<QVInvoiceInfoTotalView> m_totalView;
    QPointer<QVInvoiceInfoNotesView> m_notesView;
    QPointer<QVItemListHeaderView> m_header;
    QPointer<QVInvoiceInfoTopView> m_topView;
    QPointer<QVInvoiceInfoContainerView> m_infoContainer;
    std::function<void()> m_back;
    std::function<void()> m_info;
    QString m_searchPhrase;
    int m_searchCategory = 0;
};
