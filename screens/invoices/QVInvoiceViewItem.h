#pragma once

#include <QPointer>
#include <QSet>
#include <QVariant>
#include <optional>

#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVView.h"
#include "platform/foundation/Decimal.h"
#include "screens/invoices/QVInvoiceView.h"

class QVDocument;
class QVInventory;
class QVItem;
class QVMinusButton;
class QVQuantityField;
class QVTaxField;
class QVTextField;
class ZVLabel;
class ZVTextField;

// One line of an invoice's item list: the row that shows a material counted
// in units or a timed item counted in hours, and writes every change back.
// The same row stands for a line not made yet (the list's placeholder): the
// first end of editing after typing, a tax picked, a Units/Hours switch or a
// catalogue entry chosen makes its item.
//
// Only what the user changed is written: amounts are shown rounded (a
// percentage with two fraction digits, a duration in whole minutes), so an
// amount field is read back only when it was typed into (or its tax picked),
// and a row handed a new line starts unedited.
class QVInvoiceViewItem : public ZVView, public QVTableRowViewItemProtocol {
    Q_OBJECT
public:
    explicit QVInvoiceViewItem(const QRectF &frame = QRectF());
    ~QVInvoiceViewItem() override;

    bool isFlipped() const override { return true; }
    void updateStatus() override;
    void createObject() override;
    void setRowItem(const QVariant &item, QVTableView *table, int row) override;

    void updateKeyViews();
    void updateDiscount(QObject *sender = nullptr);
    void updatePrice(QObject *sender = nullptr);
    void updateTax(QObject *sender = nullptr);
    void updateTotal();
    void save();
    void deleteClicked(QObject *sender = nullptr);
    void select(QObject *sender = nullptr);
    void skuSelect(QObject *sender = nullptr);
    void updateTotalView();
    void taxBeginEdit(QObject *sender = nullptr);
    void priceBeginEdit(QObject *sender = nullptr);
    void discountBeginEdit(QObject *sender = nullptr);
    void wasEdited(QObject *sender = nullptr);
    void dataChanged(QObject *sender = nullptr);
    void typeChanged(QObject *sender = nullptr);
    void showPopUp(QObject *sender = nullptr);
    void hidePopUp(QObject *sender = nullptr);
    void markPopUpUnedited(QObject *sender = nullptr);
    void markPopUpEdited(QObject *sender = nullptr);
    void createFromObject(QObject *sender = nullptr);
    void createFromEntry(QVInventory *entry);
    // An item, or an invalid value for the placeholder of a new line (with
    // `placeholder`), or none at all.
    void setItem(QVItem *item, bool placeholder = false);
    QVItem *item() const { return m_item; }
    bool holdsPlaceholder() const { return m_placeholder; }
    void reload();
    void reloadDates();
    void endEdit(QObject *sender = nullptr);
    void mouseUp(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    QVMinusButton *minusButton() const { return m_minusButton; }
    ZVLabel *added() const { return m_added; }
    ZVLabel *updated() const { return m_updated; }
    QVTextField *sku() const { return m_sku; }
    QVQuantityField *quantity() const { return m_quantity; }
    QVTextField *name() const { return m_name; }
    QVTextField *discount() const { return m_discount; }
    ZVLabel *discountInCash() const { return m_discountInCash; }
    QVTextField *price() const { return m_price; }
    ZVLabel *priceWithDiscount() const { return m_priceWithDiscount; }
    QVTaxField *tax() const { return m_tax; }
    ZVLabel *total() const { return m_total; }
    QVInvoiceView *tableView() const { return m_tableView.data(); }
    void setTableView(QVInvoiceView *table) { m_tableView = table; }
    qint64 tableIndex() const { return m_tableIndex; }
    void setTableIndex(qint64 index) { m_tableIndex = index; }
    bool isEdited() const { return m_edited; }

    // The eleven column fields in the order of the list's columns 2 to 12.
    QList<platform::View *> columnFields() const;
    static QStringList columnIdentifiers();

    // ---- Reading typed text ------------------------------------------------

    // A typed discount percentage as a fraction: lenient reading ÷ 100, at
    // most 1, no lower bound, zero for nothing readable.
    static platform::Decimal discountFromText(const QString &text);
    // A typed rate rounded (half away from zero) to the currency's digits.
    static platform::Decimal priceFromText(const QString &text, const QString &currencyCode);
    // A typed tax percentage as a fraction, read by the locale's decimal
    // parser; zero when it does not read.
    static platform::Decimal taxFromText(const QString &text);
    // The text of an amount field when its editing begins: only the digits,
    // separators and the sign.
    static QString beginEditText(const QString &text);

    // The row under the mouse, in all lists.
    static QVInvoiceViewItem *hoveredRow();

private:
    QVDocument *document() const;
    bool isLive() const;
    QString invoiceCurrencyCode() const;
    ZVTextField *inner(QVTextField *field) const;
    ZVTextField *quantityInner() const;
    void wireQuantityField();
    void typedInto(QObject *sender);
    void setLabelsEmpty();

    bool m_edited = false;
    bool m_placeholder = false;
    bool m_justCreated = false;
    // The fields typed into since the row got its line.
    QSet<QObject *> m_typed;
    QRectF m_dragImageFrame;
    QVItem *m_item = nullptr;
    QVMinusButton *m_minusButton = nullptr;
    ZVLabel *m_added = nullptr;
    ZVLabel *m_updated = nullptr;
    QVTextField *m_sku = nullptr;
    QVQuantityField *m_quantity = nullptr;
    QVTextField *m_name = nullptr;
    QVTextField *m_discount = nullptr;
    ZVLabel *m_discountInCash = nullptr;
    QVTextField *m_price = nullptr;
    ZVLabel *m_priceWithDiscount = nullptr;
    QVTaxField *m_tax = nullptr;
    ZVLabel *m_total = nullptr;
    QPointer<QVInvoiceView> m_tableView;
    qint64 m_tableIndex = -1;
};
