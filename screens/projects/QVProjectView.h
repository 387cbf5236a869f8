#pragma once

#include <QList>
#include <QPointer>
#include <memory>
#include <set>

#include "platform/ui/Menu.h"
#include "screens/projects/QVEditableItemsView.h"
#include "screens/projects/QVProjectInfoViewArchiveLine.h"

class QVDocument;
class QVInvoice;
class QVItem;
class QVProject;
class QVProjectViewItem;

namespace platform {
class Menu;
class ScrollView;
} // namespace platform

// The item list of one project: its uninvoiced lines (editable, selectable,
// draggable), the add row "Click to add new item", then, while the project
// has lines on an invoice, the toggle row "Hide/Show invoiced items (n)" and
// those lines, read-only. Its search covers both kinds of lines; it makes
// one invoice from the selected or from all listed uninvoiced lines, makes
// catalogue entries of lines and takes in dropped invoice items, catalogue
// entries and project items.
//
// The list is self-contained: whoever shows it gives it its document and
// project (and may give it the column header and the context menu it shows;
// viewWithList builds a header of its own above the list). It tells
// totalsChangedActions whenever the project's totals may have changed (an
// edit, a tick of a running timer, a deletion), so that a project header
// can follow; Esc informs the base's escActions (the way back).
class QVProjectView : public QVEditableItemsView {
    Q_OBJECT
public:
    explicit QVProjectView(const QRectF &frame = QRectF());
    ~QVProjectView() override;

    // A view holding a column header over the list in its scroll view; the
    // list is set up and handed back through `list`.
    static platform::View *viewWithList(const QRectF &frame, QVDocument *document, QVProjectView **list);

    QVDocument *document() const override;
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
    void reloadAdditionalViews() override;

    void reload() override;

    // Invoices and catalogue entries; the invoices screen opens on the new
    // invoice (answered; null without a document).
    QVInvoice *createInvoiceFromSelected(QObject *sender = nullptr);
    QVInvoice *createInvoiceFromAll(QObject *sender = nullptr);
    void selectedToInventory(QObject *sender = nullptr);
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
    void archiveClicked(QObject *sender);
    QVProjectViewItem *itemAtRow(int row) const;

    void keyDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;

    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *table, int row) override;
    double tableViewHeightOfRow(platform::ViewTableView *table, int row) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;

protected:
    QList<FieldPlace> fieldPlaces() const override;
    QList<platform::View *> rowFields(platform::View *rowView) const override;
    QVMinusButton *rowMinusButton(platform::View *rowView) const override;
    // The timer control shows for timers not yet invoiced.
    bool showsField(platform::View *rowView, int index) const override;
    platform::Responder *firstFieldOfRow(platform::View *rowView) const override;
    void prepareAddedRow(platform::View *rowView) override;
    bool searchTexts(const QVariant &value, QString *sku, QString *name) const override;
    void setSortIndexOf(platform::ManagedObject *object, qint64 index) const override;
    QString pasteType() const override { return copyType(); }
    QByteArray dragDataOfSelection() override { return archiveOfSelection(); }
    void acceptForeignDrop(const platform::Pasteboard &pasteboard, int row) override;

private:
    QVInvoice *createInvoiceFromItems(const QVariantList &items, const QString &undoName);
    void openInvoice(QVInvoice *invoice);
    // New lines of the project from dropped lines or catalogue entries.
    QList<QVItem *> itemsFromDropData(const QByteArray &data, bool fromCatalogue);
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
};
