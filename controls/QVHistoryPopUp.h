#pragma once

#include <QList>

#include "controls/QVTableViewPopUp.h"

class QVHistory;
class QVHistoryPopUpTableView;

// The list under the history button of an invoice's or a project's info
// header: one row per history record with its date and what happened, and a
// delete button on the row under the mouse. Deleting is one undoable step (a
// payment record takes its payment with it); a click on a project's
// invoice-created record opens that invoice. One list serves the whole
// process; its owners set the title, the records, the place and the close
// action before each show.
class QVHistoryPopUp : public QVTableViewPopUp {
    Q_OBJECT
public:
    static QVHistoryPopUp *sharedInstance();
    ~QVHistoryPopUp() override;

    QVHistoryPopUpTableView *historyTable() const;
    QList<QVHistory *> historyRecords() const;
    // Shows the records (and refits).
    void setHistoryRecords(const QList<QVHistory *> &records);
    // Fits the width to the longest texts and the height to the rows.
    void reload();
    // Every key passes (Escape still closes the list through its window).
    bool keyDown(const platform::Event &event) override;
    // Hides the list and empties it.
    void hide() override;
    // A click on a row: the last 20 points delete the record, elsewhere a
    // project's invoice-created record opens its invoice.
    void mouseClicked(int row, const QPointF &locationInTable);

private:
    QVHistoryPopUp();
    void deleteRecordAtRow(int row);
    void openInvoiceOfRow(int row);
};
