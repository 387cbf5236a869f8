#pragma once

#include <QList>
#include <QVariant>

#include "platform/foundation/NotificationCenter.h"
#include "screens/projects/QVEditableRowItem.h"

class QVImageToggleButton;
class QVInventory;
class QVItem;
class QVProjectView;
class QVQuantityField;
class QVTimer;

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
class QVProjectViewItem : public QVEditableRowItem {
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

    QVProjectView *tableView() const;
    void setTableView(QVProjectView *table);

    void reload() override;
    void save() override;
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
    void hoursEdited(QObject *sender);
    void typeChanged(QObject *sender);
    void select(QObject *sender) override;
    void updateDiscount(QObject *sender = nullptr) override;
    void updatePrice(QObject *sender = nullptr) override;
    void updateTax(QObject *sender = nullptr) override;
    void markPopUpEdited(QObject *sender);
    void markPopUpUnedited(QObject *sender);
    void showPopUp(QObject *sender);
    void hidePopUp(QObject *sender);
    void deleteClicked(QObject *sender);
    // A catalogue entry picked in the items pop-up: a new line from it takes
    // the row's place (and the row's line, when it had one, goes).
    void addFromItem(QObject *sender);
    void addFromInventory(QVInventory *inventory);

    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    static QVProjectViewItem *mouseEnteredView();
    static void resetMouseEnteredViewIfNeeded(QVProjectViewItem *view);

    ZVLabel *added() const { return m_added; }
    ZVLabel *updated() const { return m_updated; }
    QVQuantityField *quantity() const { return m_quantity; }
    QVImageToggleButton *control() const { return m_control; }
    ZVLabel *total() const { return m_total; }

protected:
    QPointer<QVEditableRowItem> &enteredRowSlot() const override;

private:
    QVItem *liveItem() const;
    bool isInvoiced() const;
    QString currencyCodeOf(QVItem *line) const;
    void showAmounts(QVItem *line);
    void enableObservation();
    void disableObservation();
    void secondsChanged();
    // Puts a new line in the place of the row's line in the list.
    void replaceInList(QVItem *old, QVItem *replacement);

    bool m_hoursEdited = false;
    bool m_kindSwitched = false;
    // The seconds the hours field shows of a timer line.
    qint64 m_shownSeconds = -1;
    QString m_currencyCode;
    QList<platform::NotificationCenter::Token> m_observers;

    ZVLabel *m_added = nullptr;
    ZVLabel *m_updated = nullptr;
    QVQuantityField *m_quantity = nullptr;
    QVImageToggleButton *m_control = nullptr;
    ZVLabel *m_total = nullptr;
};
