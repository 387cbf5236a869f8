#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariant>

#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVView.h"
#include "platform/foundation/NotificationCenter.h"

class QVDocument;

namespace platform {
class ManagedObject;
}

class QVImageToggleButton;
class QVInventory;
class QVItem;
class QVMinusButton;
class QVProjectView;
class QVQuantityField;
class QVTaxField;
class QVTextField;
class QVTimer;
class ZVLabel;

// The row editor of the project item list: one line of the open project, a
// timer counted in hours or a material counted in units, edited in place.
// The first edit of the list's blank row makes the line; switching Units
// and Hours replaces the line by one of the other kind in one undo step; a
// catalogue entry picked in the items pop-up replaces the line; the minus
// button deletes it; a timer line starts and stops through the timers pool
// and follows starts, stops and ticks made elsewhere. Lines on an invoice
// are read-only.
//
// A timer's seconds are written only when the user typed in the hours
// field or switched the kind, so that saving another field never cuts the
// seconds below a minute that the hours field does not show.
class QVProjectViewItem : public ZVView, public QVTableRowViewItemProtocol {
    Q_OBJECT
public:
    explicit QVProjectViewItem(const QRectF &frame = QRectF());
    ~QVProjectViewItem() override;

    // The list's protocol.
    void setRowItem(const QVariant &item, QVTableView *table, int row) override;
    void updateStatus() override;
    void createObject() override;

    // The line (a ManagedObject in the variant) or the placeholder (an
    // invalid variant); clearItem shows nothing.
    void setItem(const QVariant &item);
    void clearItem();
    QVItem *item() const;
    bool showsPlaceholder() const { return m_state == State::Placeholder; }
    bool showsNothing() const { return m_state == State::Nothing; }
    bool isEdited() const { return m_edited; }

    QVProjectView *tableView() const;
    void setTableView(QVProjectView *table);
    qint64 tableIndex() const { return m_tableIndex; }
    void setTableIndex(qint64 index) { m_tableIndex = index; }

    void reload();
    void save();
    void updateTotal();
    void reloadDates();
    void reloadDatesAndCurrency();
    void updateKeyViews();

    // The timer control (QVTimerProtocol).
    void startTimer();
    void stopTimer();
    void timerDidStart();
    void timerDidStop();
    void controlClicked(QObject *sender);

    // Handlers of the fields.
    void wasEdited(QObject *sender);
    void hoursEdited(QObject *sender);
    void typeChanged(QObject *sender);
    void dataChanged(QObject *sender);
    void select(QObject *sender);
    void endEdit(QObject *sender);
    void discountBeginEdit(QObject *sender);
    void priceBeginEdit(QObject *sender);
    void taxBeginEdit(QObject *sender);
    void updateDiscount(QObject *sender = nullptr);
    void updatePrice(QObject *sender = nullptr);
    void updateTax(QObject *sender = nullptr);
    void markPopUpEdited(QObject *sender);
    void markPopUpUnedited(QObject *sender);
    void showPopUp(QObject *sender);
    void hidePopUp(QObject *sender);
    void deleteClicked(QObject *sender);
    // A catalogue entry picked in the items pop-up: a new line from it takes
    // the row's place (and the row's line, when it had one, goes).
    void addFromItem(QObject *sender);
    void addFromInventory(QVInventory *inventory);

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    static QVProjectViewItem *mouseEnteredView();
    static void resetMouseEnteredViewIfNeeded(QVProjectViewItem *view);

    QVMinusButton *minusButton() const { return m_minusButton; }
    QVTextField *sku() const { return m_sku; }
    ZVLabel *added() const { return m_added; }
    ZVLabel *updated() const { return m_updated; }
    QVQuantityField *quantity() const { return m_quantity; }
    QVImageToggleButton *control() const { return m_control; }
    QVTextField *name() const { return m_name; }
    QVTextField *discount() const { return m_discount; }
    ZVLabel *discountInCash() const { return m_discountInCash; }
    QVTextField *price() const { return m_price; }
    ZVLabel *priceWithDiscount() const { return m_priceWithDiscount; }
    QVTaxField *tax() const { return m_tax; }
    ZVLabel *total() const { return m_total; }

private:
    enum class State { Nothing, Placeholder, Line };

    QVDocument *rowDocument() const;
    QVItem *liveItem() const;
    bool isInvoiced() const;
    bool isHighlighted() const;
    QString currencyCodeOf(QVItem *line) const;
    void showAmounts(QVItem *line);
    void enableObservation();
    void disableObservation();
    void secondsChanged();
    // Puts a new line in the place of the row's line in the list.
    void replaceInList(QVItem *old, QVItem *replacement);

    State m_state = State::Nothing;
    platform::ManagedObject *m_object = nullptr;
    bool m_edited = true;
    bool m_hoursEdited = false;
    bool m_kindSwitched = false;
    // The seconds the hours field shows of a timer line.
    qint64 m_shownSeconds = -1;
    QString m_currencyCode;
    QPointer<QVProjectView> m_tableView;
    qint64 m_tableIndex = 0;
    QRectF m_dragImageFrame;
    QList<platform::NotificationCenter::Token> m_observers;

    QVMinusButton *m_minusButton = nullptr;
    QVTextField *m_sku = nullptr;
    ZVLabel *m_added = nullptr;
    ZVLabel *m_updated = nullptr;
    QVQuantityField *m_quantity = nullptr;
    QVImageToggleButton *m_control = nullptr;
    QVTextField *m_name = nullptr;
    QVTextField *m_discount = nullptr;
    ZVLabel *m_discountInCash = nullptr;
    QVTextField *m_price = nullptr;
    ZVLabel *m_priceWithDiscount = nullptr;
    QVTaxField *m_tax = nullptr;
    ZVLabel *m_total = nullptr;
};
