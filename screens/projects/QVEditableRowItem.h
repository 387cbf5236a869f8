#pragma once

#include <QPointer>
#include <QRectF>

#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVView.h"
#include "platform/foundation/Decimal.h"

class QVDocument;
class QVEditableItemsView;
class QVMinusButton;
class QVTaxField;
class QVTextField;
class ZVLabel;

namespace platform {
class ManagedObject;
class View;
}

// The row editor of an editable item list: one object (a catalogue entry, a
// project line) in editable fields for the SKU, the description, the tax,
// the discount and the rate, with the discount in cash and the rate with
// discount beside them, and a minus button that deletes the row. A finished
// edit saves into the object; the first edit of the list's pending new row
// makes it. The row is highlighted while the mouse is over it or it is
// selected.
//
// A row shows nothing (cleared), the pending new row (the placeholder), or
// an object. Only a row that showed an object before it was given its new
// one starts "edited"; a row given the placeholder starts unedited whatever
// it showed, so that tabbing through a blank row makes nothing.
//
// A subclass makes and places the fields, and fills, saves and formats them
// for its kind of object.
class QVEditableRowItem : public ZVView, public QVTableRowViewItemProtocol {
    Q_OBJECT
public:
    explicit QVEditableRowItem(const QRectF &frame = QRectF());
    ~QVEditableRowItem() override;

    bool showsPlaceholder() const { return m_state == State::Placeholder; }
    bool showsNothing() const { return m_state == State::Nothing; }
    bool isEdited() const { return m_edited; }
    qint64 tableIndex() const { return m_tableIndex; }
    // The object the row shows; none for the placeholder or a cleared row.
    platform::ManagedObject *rowObject() const { return m_state == State::Object ? m_object : nullptr; }
    void setTableIndex(qint64 index) { m_tableIndex = index; }

    virtual void reload() = 0;
    virtual void save() = 0;

    // Handlers of the fields.
    void wasEdited(QObject *sender);
    void dataChanged(QObject *sender);
    virtual void select(QObject *sender) = 0;
    void endEdit(QObject *sender);
    // A number field shows its plain number while it is edited.
    void discountBeginEdit(QObject *sender);
    void priceBeginEdit(QObject *sender);
    void taxBeginEdit(QObject *sender);
    virtual void updateDiscount(QObject *sender = nullptr) = 0;
    virtual void updatePrice(QObject *sender = nullptr) = 0;
    virtual void updateTax(QObject *sender = nullptr) = 0;

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;

    QVMinusButton *minusButton() const { return m_minusButton; }
    QVTextField *sku() const { return m_sku; }
    QVTextField *name() const { return m_name; }
    QVTaxField *tax() const { return m_tax; }
    QVTextField *discount() const { return m_discount; }
    QVTextField *price() const { return m_price; }
    ZVLabel *discountInCash() const { return m_discountInCash; }
    ZVLabel *priceWithDiscount() const { return m_priceWithDiscount; }

protected:
    enum class State { Nothing, Placeholder, Object };

    // The row under the mouse, one for all lists of the subclass's kind.
    virtual QPointer<QVEditableRowItem> &enteredRowSlot() const = 0;
    // Whether the number fields show their plain number while edited.
    virtual bool editsPlainNumbers() const { return true; }

    QVEditableItemsView *list() const { return m_list.data(); }
    void setList(QVEditableItemsView *list) { m_list = list; }
    // The document of the list the row belongs to (else of the row's window).
    QVDocument *rowDocument() const;
    bool isHighlighted() const;
    bool isSelectedInList() const;

    // Wires a text field's editing to the row: typing marks the row edited,
    // the field's activation selects the row, the end of an edit saves and
    // Return ends the edit.
    void connectTextField(QVTextField *field);
    // The same for a number field, which also shows its plain number while
    // edited and the stored value formatted again after the edit.
    void connectNumberField(QVTextField *field, void (QVEditableRowItem::*beginEdit)(QObject *),
                            void (QVEditableRowItem::*update)(QObject *));
    // The discount a field's text means, a fraction of at most 1; a text
    // that reads as no number means none.
    static platform::Decimal discountFromText(const QString &text);
    // The tax rate a field's text means, a fraction; none where it reads as no number.
    static platform::Decimal taxRateFromText(const QString &text);
    // Within save(): whether the user changed this control in what saves
    // now (the end of typing in its field, a pick in its menu). Only its
    // value is written, as the user's even as the object holds it (the
    // save meets another program's change of it): the other controls only
    // show theirs (platform::UserValue).
    bool changedByUser(const platform::View *control) const;
    // The background (the selection colour when selected), the drag grip
    // and the lines above and below, reaching `lineOverhang` past each side.
    void drawRow(bool withGrip, double lineOverhang);

    State m_state = State::Nothing;
    platform::ManagedObject *m_object = nullptr;
    bool m_edited = true;
    // The field whose end of editing runs save(), while it runs.
    QPointer<QObject> m_endingField;
    qint64 m_tableIndex = 0;

    QVMinusButton *m_minusButton = nullptr;
    QVTextField *m_sku = nullptr;
    QVTextField *m_name = nullptr;
    QVTaxField *m_tax = nullptr;
    QVTextField *m_discount = nullptr;
    QVTextField *m_price = nullptr;
    ZVLabel *m_discountInCash = nullptr;
    ZVLabel *m_priceWithDiscount = nullptr;

private:
    QPointer<QVEditableItemsView> m_list;
    QRectF m_dragImageFrame;
};
