#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <set>

#include "app/QVSearchable.h"
#include "kit/QVTableView.h"

class QVDocument;
class QVMinusButton;

namespace platform {
class ManagedObject;
class MenuItem;
class Pasteboard;
class Responder;
} // namespace platform

// An editable list of item rows (the catalogue, the lines of a project) with
// the add row after them. It searches by the bottom bar's search (SKU,
// description or both, ignoring case and accents), lays the row editors'
// fields into the header's columns, keeps the manual order in "sortIndex"
// after a drag of its own rows, selects the row under a right click, sends
// Tab into the selected row and answers the Edit commands' checks.
//
// A subclass supplies the document, the objects' texts and sort index, the
// fields of its row editors, what a drag of its rows carries and what a drop
// from elsewhere makes.
class QVEditableItemsView : public QVTableView, public QVSearchable {
    Q_OBJECT
public:
    explicit QVEditableItemsView(const QRectF &frame = QRectF());
    ~QVEditableItemsView() override;

    virtual QVDocument *document() const = 0;
    virtual void reload() = 0;

    void awakeFromNib() override;
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override;
    platform::View *addRow() override;
    void deleteNewlyAddedRow() override;

    // Search.
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;
    // The phrase and category used when the window has no search item.
    void setSearch(const QString &phrase, qint64 categoryIndex);

    void saveSortIndexes();
    // Removes rows, deleting their objects from the store.
    void removeRows(const std::set<int> &rows);
    // Puts the key focus into the first field of the one selected row.
    void edit(QObject *sender = nullptr);

    void keyDown(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    bool tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;

protected:
    // How a row editor's field sits in its column: moved by `left` and
    // widened by `widen`, or centred in the column at its own width.
    struct FieldPlace {
        QString identifier;
        double left = 0;
        double widen = 0;
        bool centred = false;
    };
    // The column places, in the order rowFields answers the fields.
    virtual QList<FieldPlace> fieldPlaces() const = 0;
    // The fields of a row's editor in the order of fieldPlaces, and its minus
    // button; none where the row holds no editor.
    virtual QList<platform::View *> rowFields(platform::View *rowView) const = 0;
    virtual QVMinusButton *rowMinusButton(platform::View *rowView) const = 0;
    // Whether a placed field shows in the row (a field may belong to some
    // objects only).
    virtual bool showsField(platform::View *rowView, int index) const;
    // The field a row's editing starts in; none where the row holds no editor.
    virtual platform::Responder *firstFieldOfRow(platform::View *rowView) const = 0;
    // Prepares the editor of a row the add row just made.
    virtual void prepareAddedRow(platform::View *rowView) = 0;

    // The SKU and description of a listed object; false for no object of the list.
    virtual bool searchTexts(const QVariant &value, QString *sku, QString *name) const = 0;
    virtual void setSortIndexOf(platform::ManagedObject *object, qint64 index) const = 0;
    // The type the Edit menu's Paste needs on the clipboard.
    virtual QString pasteType() const = 0;
    // What a drag of the selected rows carries when the kit finds no document.
    virtual QByteArray dragDataOfSelection() = 0;
    // Makes objects of what another list dropped above `row`.
    virtual void acceptForeignDrop(const platform::Pasteboard &pasteboard, int row) = 0;

    QString searchPhrase() const;
    qint64 searchCategoryIndex() const;
    // The values whose SKU or description hold the search phrase.
    QVariantList searched(const QVariantList &values) const;
    // Sorts values by the header's sort descriptors.
    void sortByHeader(QVariantList &values) const;
    bool isInVersionsBrowsing() const;

private:
    // The window's search item, when it drives this list.
    QVStatusBarSearchButton *searchItem() const;
    // Moves the selected rows above `row` (to the end past the last) and
    // keeps the new order.
    void moveSelectedRows(int row);

    QString m_searchPhrase;
    qint64 m_searchCategory = 0;
};
