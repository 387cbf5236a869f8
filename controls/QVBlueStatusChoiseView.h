#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

class ZVButton;

// A blue strip of four segments, Draft, Paid, Sent and Overdue, for an
// invoice's status (1 Draft, 2 Sent, 3 Paid). The status set from outside is
// shown by its segment held down; a click on Draft, Paid or Sent records that
// status, raises the other segments and tells changedActions. Overdue only
// shows; a click on it changes nothing.
class QVBlueStatusChoiseView : public platform::View {
    Q_OBJECT
public:
    explicit QVBlueStatusChoiseView(const QRectF &frame = QRectF());
    ~QVBlueStatusChoiseView() override;

    qint64 status() const { return m_status; }
    // Anything but 2 and 3 counts as 1 (Draft); tells nobody.
    void setStatus(qint64 status);

    ZVButton *draft() const { return m_draft; }
    ZVButton *paid() const { return m_paid; }
    ZVButton *sent() const { return m_sent; }
    ZVButton *overdue() const { return m_overdue; }
    ZVActionList *changedActions() const { return m_changedActions.get(); }

    void draftClicked(QObject *sender);
    void paidClicked(QObject *sender);
    void sentClicked(QObject *sender);
    void overdueClicked(QObject *sender);

private:
    // Raises every segment but the one given, records the status and tells.
    void choose(ZVButton *clicked, qint64 status);

    qint64 m_status = 1;
    ZVButton *m_draft = nullptr;
    ZVButton *m_paid = nullptr;
    ZVButton *m_sent = nullptr;
    ZVButton *m_overdue = nullptr;
    std::unique_ptr<ZVActionList> m_changedActions;
};
