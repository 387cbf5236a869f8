#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Decimal.h"
#include "platform/ui/View.h"

class QVDocument;
class QVInvoice;
class QVItemListHeaderView;
class QVTaxField;
class QVTextField;
class ZVButton;
class ZVLabel;
class ZVTextField;

namespace platform {
class TrackingArea;
}

// The totals row of the invoice page, under the lines: subtotal, the
// discount as a percentage and as an amount, one line per item tax, the
// second tax, the total and what is left to pay. The user edits the
// discount (either way), the second tax and the calculation type; the row
// writes only the attribute whose field was edited, so nothing the user did
// not touch is re-read from its rounded display text.
class QVInvoiceInfoTotalView : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceInfoTotalView(const QRectF &frame = QRectF());
    ~QVInvoiceInfoTotalView() override;

    bool isFlipped() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    bool acceptsFirstResponder() const override { return false; }
    void addTracking();
    void updateTrackings();
    void updateStatus();
    void checkIfMouseEntered();
    void discountTypeChanged(QObject *sender);
    void updateDiscount();
    void updateDiscountInCash();
    void setFrame(const QRectF &frame) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void updateTaxesPosition();
    void sizeToFit();
    void setItem(QVInvoice *invoice);
    QVInvoice *item() const { return m_item; }
    // Refills everything but the field `except` stands for (its inner field,
    // its editor or the tax field itself).
    void reloadAllExcept(QObject *except);
    void reload();
    bool taxColumnIsVisible() const;
    void updateColumnsFrames();
    // Places the value views in the "tax" and "total" columns of the item
    // list (their rectangles in the header; an empty one hides its views)
    // and the captions left of them.
    void alignToColumns(const QRectF &tax, QRectF total);
    void dataChanged(QObject *sender);
    void endEditing(QObject *sender);
    void fieldBecameActive(QObject *sender);

    // The column header whose "tax" and "total" columns the values follow.
    QVItemListHeaderView *header() const;
    void setHeader(QVItemListHeaderView *header);
    // Deselects the lines of the list when the row is clicked.
    void setDeselectHandler(std::function<void()> handler) { m_deselect = std::move(handler); }

    ZVLabel *subTotalLabel() const { return m_subTotalLabel; }
    ZVLabel *subTotal() const { return m_subTotal; }
    platform::View *discountView() const { return m_discountView; }
    ZVLabel *discountLabel() const { return m_discountLabel; }
    QVTextField *discount() const { return m_discount; }
    QVTextField *discountInCash() const { return m_discountInCash; }
    ZVButton *discountButton() const { return m_discountButton; }
    platform::View *tax2View() const { return m_tax2View; }
    ZVLabel *tax2Label() const { return m_tax2Label; }
    QVTaxField *tax2() const { return m_tax2; }
    ZVLabel *tax2Total() const { return m_tax2Total; }
    ZVLabel *totalLabel() const { return m_totalLabel; }
    ZVLabel *total() const { return m_total; }
    ZVLabel *left() const { return m_left; }
    ZVLabel *leftLabel() const { return m_leftLabel; }
    // The labels of the item-tax lines: caption, amount, rate per line.
    const QList<ZVLabel *> &taxLabels() const { return m_taxes; }
    // The smallest point size an amount of the row shrinks to before
    // anything of it is cut.
    static constexpr double AmountSmallestSize = 7;

    // ---- The arithmetic of the edits -------------------------------------

    // A typed amount or percentage: only digits, separators and the sign
    // kept, read by the locale's plain number parser; none when it does not
    // read.
    static std::optional<platform::Decimal> parseTypedNumber(const QString &text);
    // The amount the discount fraction is taken of, computed exactly as the
    // invoice computes the base of its cached discount, so that an amount
    // typed and read back agree.
    static platform::Decimal discountBase(const QVInvoice *invoice, bool taxesEnabled, bool taxesCombined);
    // The fraction for a typed amount: amount ÷ base at full precision,
    // zero for a zero base, at most 1, no lower bound.
    static platform::Decimal discountFromAmount(const platform::Decimal &amount, const platform::Decimal &base);
    // The fraction for a typed percentage: ÷ 100, at most 1, no lower
    // bound; none when nothing reads.
    static std::optional<platform::Decimal> discountFromPercentText(const QString &text);

private:
    // Whether the field that reported says something other than what it
    // was given to show (its value, rounded, or that value in full).
    bool isAnEdit(QObject *sender) const;
    void discountEnded(QObject *sender);
    void discountInCashEnded(QObject *sender);
    QVDocument *document() const;
    bool taxesEnabled() const;
    bool taxesCombined() const;
    bool isTheField(QObject *object, QVTextField *field) const;
    ZVLabel *makeLabel(const QRectF &frame, bool caption, int size, bool semibold, bool bold);

    QList<ZVLabel *> m_taxes;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
    bool m_mouseEntered = false;
    QVInvoice *m_item = nullptr;
    ZVLabel *m_subTotalLabel = nullptr;
    ZVLabel *m_subTotal = nullptr;
    ZVLabel *m_discountLabel = nullptr;
    platform::View *m_discountView = nullptr;
    QVTextField *m_discount = nullptr;
    QVTextField *m_discountInCash = nullptr;
    ZVButton *m_discountButton = nullptr;
    platform::View *m_tax2View = nullptr;
    QVTaxField *m_tax2 = nullptr;
    ZVLabel *m_tax2Label = nullptr;
    ZVLabel *m_tax2Total = nullptr;
    ZVLabel *m_totalLabel = nullptr;
    ZVLabel *m_total = nullptr;
    ZVLabel *m_left = nullptr;
    ZVLabel *m_leftLabel = nullptr;
    QList<platform::View *> m_column1;
    QList<platform::View *> m_column2;
    QList<platform::View *> m_column3;
    QPointer<QVItemListHeaderView> m_header;
    std::function<void()> m_deselect;
};
