#pragma once

#include <QPointer>

#include "screens/projects/QVEditableItemsView.h"

class QVDocument;
class QVInventoryController;
class QVInventoryViewItem;

namespace platform {
class Menu;
}

// The catalogue list of the inventory screen: one editable row per entry,
// then the add row. It filters the rows by the bottom bar's search, sorts
// them by the header, keeps the manual order in the entries' "sortIndex"
// after a drag, takes dropped invoice items, project items and another
// document's entries, and hands the Edit commands to its screen controller.
class QVInventoryView : public QVEditableItemsView {
    Q_OBJECT
public:
    explicit QVInventoryView(const QRectF &frame = QRectF());
    ~QVInventoryView() override;

    QVInventoryController *controller() const;
    void setController(QVInventoryController *controller);
    // The controller's document.
    QVDocument *document() const override;

    void awakeFromNib() override;
    void viewDidMoveToWindow() override;

    // The hooks of the list base.
    QVItemListHeaderView *header() const override;
    QVariantList headerPreferences() const override;
    QVTableRowView::ViewClass itemViewClass() const override;
    // The default column records.
    static QVariantList defaultColumnRecords();

    void reload() override;
    // The controller reloads the whole screen (after a row deleted itself).
    void reloadFromController();

    platform::Menu *menuForEvent(const platform::Event &event) override;
    void deleteClicked(QObject *sender = nullptr);
    // The row editor of a row, when its view exists (it is not made).
    QVInventoryViewItem *itemAtRow(int row) const;

protected:
    QList<FieldPlace> fieldPlaces() const override;
    QList<platform::View *> rowFields(platform::View *rowView) const override;
    QVMinusButton *rowMinusButton(platform::View *rowView) const override;
    platform::Responder *firstFieldOfRow(platform::View *rowView) const override;
    void prepareAddedRow(platform::View *rowView) override;
    bool searchTexts(const QVariant &value, QString *sku, QString *name) const override;
    void setSortIndexOf(platform::ManagedObject *object, qint64 index) const override;
    QString pasteType() const override;
    QByteArray dragDataOfSelection() override;
    void acceptForeignDrop(const platform::Pasteboard &pasteboard, int row) override;

private:
    QPointer<QVInventoryController> m_controller;
};
