/*
 * Runs the header form of an invoice: builds the controls, lays them out in three columns, fills
 * them from the invoice and writes edits back. The actions wired in the constructor drive the
 * saving: dates, status and order go straight to save, the ID first passes the number counter, and
 * the client is set on the invoice by methods of its own. Positions are derived from the controls'
 * present widths, so adjustPositions belongs after doResize. The history pop-up is a shared
 * object, set up anew each time it is opened from here.
 */
#include "screens/invoices/QVInvoiceInfoTopView.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVHistoryPopUp.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceStatusButton.h"
#include "screens/invoices/QVInvoicesController.h"

using platform::Image;
using platform::View;

namespace {

// Left and right name the side a control holds on to; the flag names the opposite margin, the one
// that may stretch.
constexpr unsigned kLeftTop = View::MaxXMargin | View::MaxYMargin;
constexpr unsigned kRightTop = View::MinXMargin | View::MaxYMargin;

float roundedHalfAway(double value)
{
    return std::round(float(value));
}

void setWidth(View *view, double width)
{
    const QRectF f = view->frame();
    view->setFrame(QRectF(f.x(), f.y(), width, f.height()));
}

void setX(View *view, double x)
{
    const QRectF f = view->frame();
    view->setFrame(QRectF(x, f.y(), f.width(), f.height()));
}

double rightOf(const View *view)
{
    return view->frame().x() + view->frame().width();
}

} // namespace

QVInvoiceInfoTopView::QVInvoiceInfoTopView(const QRectF &frame) : QVInvoiceScreenInfoTopView(frame)
{
    const double w = frame.width();
    m_idLabel = addCaption(QRectF(27, 22, 110, 20), "Invoice ID");
    m_idField = makeBlueField(QRectF(140, 16, 127, 30));
    m_clientLabel = addCaption(QRectF(258, 22, 110, 20), "Client");
    m_clientField = makeBlueField(QRectF(341, 16, 127, 30));
    m_dateLabel = addCaption(QRectF(459, 22, 110, 20), "Date");
    m_dateField = new QVBlueDatePicker(QRectF(546, 21, 118, 21));
    addSubview(m_dateField);
    m_orderLabel = addCaption(QRectF(28, 64, 110, 20), "Purchase Order");
    m_orderField = makeBlueField(QRectF(140, 58, 127, 30));
    m_dueLabel = addCaption(QRectF(459, 64, 110, 20), "Due Date");
    m_dueDateField = new QVBlueDatePicker(QRectF(546, 63, 118, 21));
    addSubview(m_dueDateField);
    m_statusLabel = addCaption(QRectF(256, 64, 110, 20), "Status");
    m_status = new QVInvoiceStatusButton(QRectF(344, 63, 120, 21));
    m_status->setAutoresizingMask(kLeftTop);
    addSubview(m_status);
    // Placed from the right edge: in a frame 700 wide x is 655, and the right-hand mask keeps that
    // distance when the width changes.
    m_logButton = new ZVButton(QRectF(w - 45, 22, 15, 16));
    m_logButton->setAutoresizingMask(kRightTop);
    m_logButton->setImage(Image::named(QStringLiteral("invoiceLogClock.png")));
    m_logButton->setDownImage(Image::named(QStringLiteral("invoiceLogPressed.png")));
    addSubview(m_logButton);

    if (ZVTextField *f = m_idField->field())
        f->endEditingActions()->addTarget(this, &QVInvoiceInfoTopView::idEndEditing);
    if (ZVTextField *f = m_clientField->field()) {
        f->endEditingActions()->addTarget(this, &QVInvoiceInfoTopView::endClientEditing);
        // The pop-up method belongs to the base class, so the target is passed with the base type
        // to match the member pointer.
        QVInvoiceScreenInfoTopView *header = this;
        f->textChangedActions()->addTarget(header, &QVInvoiceScreenInfoTopView::showPopUp);
        f->becomeActiveActions()->addTarget(header, &QVInvoiceScreenInfoTopView::showPopUp);
    }
    m_dateField->dateChangedActions()->addTarget(this, &QVInvoiceInfoTopView::save);
    if (ZVTextField *f = m_orderField->field())
        f->endEditingActions()->addTarget(this, &QVInvoiceInfoTopView::save);
    m_dueDateField->dateChangedActions()->addTarget(this, &QVInvoiceInfoTopView::save);
    m_status->valueChangedActions()->addTarget(this, &QVInvoiceInfoTopView::save);
    m_logButton->clickActions()->addTarget(this, &QVInvoiceInfoTopView::showHistoryPopUp);
    // The first value is the cap used by doResize; the other two are the gaps used by
    // adjustPositions.
    m_maxFieldWidth = 250;
    m_spacing = 10;
    m_smallSpacing = 5;
}

QVInvoiceInfoTopView::~QVInvoiceInfoTopView() = default;

// --- layout ------------------------------------------------------------------------------------

double QVInvoiceInfoTopView::resizedWidth(double width, double k, double factor, double maxWidth)
{
    // The allowance k is added before scaling and taken off at the end, so that controls of
    // unequal width keep their difference. With k = 7, a factor of 1.5 and a cap of 250, a width
    // of 120 becomes round(127 * 1.5) = 191, less 7 = 184. The limits apply before k comes off, so
    // with k = 7 the result is never below 110.
    double w = roundedHalfAway((width + k) * factor);
    if (w > maxWidth)
        w = maxWidth;
    else if (w < 117)
        w = 117;
    return w - k;
}

void QVInvoiceInfoTopView::doResize(double factor)
{
    // The number beside each control is what it lacks against a text field at the start: 127 - 120
    // = 7 for the status, 127 - 118 = 9 for the dates. A control whose starting width changes
    // needs its number changed too.
    const QList<QPair<View *, double>> controls = {{m_idField, 0},      {m_orderField, 0}, {m_clientField, 0},
                                                   {m_status, 7},       {m_dateField, 9},  {m_dueDateField, 9}};
    // The present width is scaled, not the starting one, so calls add up: a factor of 1.1 given
    // twice grows a control about 1.21 times, within the limits.
    for (const auto &[view, k] : controls)
        setWidth(view, resizedWidth(view->frame().width(), k, factor, m_maxFieldWidth));
}

void QVInvoiceInfoTopView::adjustPositions()
{
    // Only the top row is summed; the second row takes its columns from the first and has no say
    // in the centring.
    const double s = m_idLabel->frame().width() + m_smallSpacing + m_idField->frame().width() + m_spacing
                     + m_clientLabel->frame().width() + m_smallSpacing + m_clientField->frame().width() + m_spacing
                     + m_dateLabel->frame().width() + m_smallSpacing + m_dateField->frame().width();
    // Half the free width, then 30 points to the left: bounds of 800 and a row of 660 give 70 - 30
    // = 40.
    const double x0 = roundedHalfAway((bounds().width() - s) / 2) - 30;
    setX(m_idLabel, x0);
    setX(m_orderLabel, x0);
    // From here on the order matters: each step reads the right edge of a frame that an earlier
    // step has moved, so a column must be placed before the one to its right.
    setX(m_idField, rightOf(m_idLabel) + m_spacing);
    setX(m_orderField, rightOf(m_idLabel) + m_spacing);
    setX(m_clientLabel, rightOf(m_idField) + m_spacing);
    setX(m_statusLabel, rightOf(m_idField) + m_spacing);
    setX(m_clientField, rightOf(m_clientLabel) + m_smallSpacing);
    // Scaled alike, the status control is 7 points narrower than the client field above it, so it
    // starts 3 points in and ends 4 points short of the field's right edge.
    setX(m_status, m_clientField->frame().x() + 3);
    setX(m_dateLabel, rightOf(m_clientField) + m_spacing);
    setX(m_dueLabel, rightOf(m_clientField) + m_spacing);
    setX(m_dateField, rightOf(m_dateLabel) + m_smallSpacing);
    setX(m_dueDateField, rightOf(m_dateLabel) + m_smallSpacing);
}

// --- the forms -----------------------------------------------------------------------------------

void QVInvoiceInfoTopView::hideSecondaryFields()
{
    // Everything is hidden first, subviews added elsewhere included, and then the top row and the
    // log button are shown again. A new control stays hidden in this form unless it is added to
    // the list below.
    for (View *view : subviews())
        view->setHidden(true);
    for (View *view : {static_cast<View *>(m_idLabel), static_cast<View *>(m_idField),
                       static_cast<View *>(m_clientLabel), static_cast<View *>(m_clientField),
                       static_cast<View *>(m_dateLabel), static_cast<View *>(m_dateField),
                       static_cast<View *>(m_logButton)})
        view->setHidden(false);
}

void QVInvoiceInfoTopView::unhideSecondaryFields()
{
    // No earlier state is remembered: a subview hidden for some other reason is shown again too.
    for (View *view : subviews())
        view->setHidden(false);
}

// --- filling -------------------------------------------------------------------------------------

void QVInvoiceInfoTopView::setItem(QVInvoice *invoice)
{
    // Stored before the null test, so that null detaches the form: a later save stops at its first
    // check, while the fields keep their last contents.
    m_item = invoice;
    if (!invoice)
        return;
    m_status->setStatus(invoice->status().value_or(0));
    if (ZVTextField *f = m_idField->field()) {
        f->setText(invoice->identification());
        f->setPlaceholderText(f->text().isEmpty() ? platform::localized(QStringLiteral("No ID")) : QString());
    }
    showClientOf(invoice);
    if (ZVTextField *f = m_orderField->field())
        f->setText(invoice->purchaseOrder());
    if (invoice->date())
        m_dateField->setDate(*invoice->date());
    if (invoice->dueDate())
        m_dueDateField->setDate(*invoice->dueDate());
    ZVTextField *id = m_idField->field();
    ZVTextField *client = m_clientField->field();
    ZVTextField *order = m_orderField->field();
    ZVDatePicker *date = m_dateField->picker();
    ZVDatePicker *due = m_dueDateField->picker();
    // Tab goes round in a closed ring: ID, client, date, order, due date and back to ID. It is
    // linked only when all five exist, so that it is never left half made.
    if (id && client && order && date && due) {
        id->setNextKeyView(client);
        client->setNextKeyView(date);
        date->setNextKeyView(order);
        order->setNextKeyView(due);
        due->setNextKeyView(id);
    }
}

// --- saving and numbering -------------------------------------------------------------------------

void QVInvoiceInfoTopView::save(QObject *sender)
{
    // A control can report its end after the invoice was deleted or has left its context; nothing
    // may be written then.
    if (!m_item || !m_item->managedObjectContext() || m_item->isDeleted())
        return;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (database)
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Invoice Info Edit")));
    // Taken before the writes below, which can change the answer; the sidebar is refreshed only
    // when it differs afterwards.
    const bool overdue = m_item->isOverdue();
    // The field whose typing ends here sets what the user typed, even as
    // the invoice holds it: the save meets another program's change of it.
    auto typedIn = [sender](ZVTextField *field) {
        return field && sender == field && field->endedWithTyping();
    };
    // A control's end or pick writes its own value alone: the others only
    // show theirs (an empty order field stands for none, a date field for
    // no date). A save told by no control writes them all.
    auto shownOnly = [sender](QObject *control) { return sender && sender != control; };
    {
        // With the ID field as sender the flag is false here and true in the four blocks below;
        // with a null sender it is false in all five. The braces end each flag before the next
        // value is set.
        platform::ShownValues shown(shownOnly(m_idField->field()));
        platform::TypedValues typed(m_item, typedIn(m_idField->field()));
        m_item->setIdentification(m_idField->field() ? m_idField->field()->text() : QString());
    }
    {
        platform::ShownValues shown(shownOnly(m_status));
        m_item->setStatus(m_status->status());
    }
    {
        platform::ShownValues shown(shownOnly(m_dateField));
        m_item->setDate(m_dateField->date());
    }
    {
        platform::ShownValues shown(shownOnly(m_dueDateField));
        m_item->setDueDate(m_dueDateField->date());
    }
    {
        platform::ShownValues shown(shownOnly(m_orderField->field()));
        platform::TypedValues typed(m_item, typedIn(m_orderField->field()));
        m_item->setPurchaseOrder(m_orderField->field() ? m_orderField->field()->text() : QString());
    }
    if (m_item->isOverdue() != overdue && doc)
        doc->refreshSidebar();
    if (database)
        database->endUndoGrouping();
    // Comes after the undo group is closed and as the last step, so that no member is used once
    // the handler has run, whatever it does to this view.
    if (m_saved)
        m_saved();
}

void QVInvoiceInfoTopView::idEndEditing(QObject *sender)
{
    ZVTextField *f = m_idField->field();
    const QString typed = f ? f->text() : QString();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    if (!typed.isEmpty() && preferences) {
        // The counter follows the numbers the user confirms, outside the
        // undo history.
        if (database)
            database->disableUndoRegistration();
        const QString counter = preferences->nextInvoiceNumber();
        // With no counter yet, the typed ID becomes the counter and is moved on at once, as it is
        // now taken. Otherwise only an exact match moves it: with the counter at "17", typing "17"
        // moves it on and typing "90" leaves it alone.
        if (counter.isEmpty()) {
            preferences->setNextInvoiceNumber(typed);
            preferences->increaseNextInvoiceNumber();
        } else if (counter == typed) {
            preferences->increaseNextInvoiceNumber();
        }
        // Registration is back on before save runs, so the edit of the ID can be undone although
        // the counter's move cannot.
        if (database)
            database->enableUndoRegistration();
    }
    // The handler called at the end of save may delete this view. The guarded pointer turns null
    // then, and the field f must not be touched any more.
    QPointer<QVInvoiceInfoTopView> self(this);
    save(sender);
    if (!self)
        return;
    if (f)
        f->setPlaceholderText(f->text().isEmpty() ? platform::localized(QStringLiteral("No ID")) : QString());
}

// --- the client -------------------------------------------------------------------------------------

void QVInvoiceInfoTopView::chooseClient(QVClient *client)
{
    // Three cases follow: a given client is set and its name shown; without one, typed text makes
    // a new client; with neither, the invoice loses its client. Each ends in the chosen handler,
    // except when no client could be created.
    if (!m_item)
        return;
    QVDocument *doc = document();
    ZVTextField *f = m_clientField->field();
    const QString text = f ? f->text() : QString();
    if (client) {
        if (f)
            f->setText(client->displayName());
        m_item->setClient(client);
    } else if (!text.isEmpty()) {
        QVDatabase *database = doc ? doc->database() : nullptr;
        QVClient *created = database ? database->createClient() : nullptr;
        if (!created)
            return;
        created->setFullNameValue(text);
        m_item->setClient(created);
        if (doc)
            doc->reloadGroups();
        // Only while the field is being edited: the name stays selected, so that further typing
        // replaces it.
        if (f && f->currentEditor())
            f->selectText();
    } else {
        m_item->setClient(nullptr);
    }
    if (m_clientChosen)
        m_clientChosen();
}

void QVInvoiceInfoTopView::endClientEditing(QObject *)
{
    if (!m_item)
        return;
    ZVTextField *f = m_clientField->field();
    const QString text = f ? f->text() : QString();
    QVClientsPopUp *popUp = QVClientsPopUp::sharedInstance();
    QVClient *current = m_item->client();
    // The pop-up decides which client the text stands for, given the present one. The invoice is
    // written only if the answer differs, so leaving the field with the same client records no
    // change.
    QVClient *kept = popUp->clientAfterTyping(current, text);
    if (kept != current)
        m_item->setClient(kept);
    // The field shows the invoice's actual client, never a name that
    // resolved to none.
    showClientOf(m_item);
    popUp->hide();
}

void QVInvoiceInfoTopView::createClient(QObject *)
{
    if (!m_item)
        return;
    ZVTextField *f = m_clientField->field();
    const QString text = f ? f->text() : QString();
    if (text.isEmpty()) {
        // Empty text takes the client off the invoice; the groups need no reload, since no client
        // was added.
        m_item->setClient(nullptr);
        return;
    }
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVClient *client = nullptr;
    // The first client whose display name equals the text wins. The comparison is exact, so a
    // difference in case or spacing counts as another name.
    if (database)
        for (QVClient *candidate : database->getClients())
            if (candidate && candidate->displayName() == text) {
                client = candidate;
                break;
            }
    if (!client && database) {
        client = database->createClient();
        if (client)
            client->setFullNameValue(text);
    }
    m_item->setClient(client);
    if (doc)
        doc->reloadGroups();
}

// --- history --------------------------------------------------------------------------------------

QList<QPair<platform::Date, qint64>> QVInvoiceInfoTopView::historyRecords() const
{
    // The rules for dates, null records and sorting are the same as in showHistoryPopUp, which
    // keeps the records themselves instead of their types. Change both together, or the two will
    // disagree on the order.
    QList<QPair<platform::Date, qint64>> records;
    if (!m_item || !m_item->managedObjectContext())
        return records;
    for (QVHistory *record : m_item->history()) {
        if (!record)
            continue;
        std::optional<platform::Date> date = record->date();
        // A payment-received record lists its payment's date as the payment
        // has it now; the record itself is left as it is.
        if (record->type().value_or(0) == QVInvoiceHistoryTypePaymentReceived)
            if (QVPayment *payment = record->relatedPayment(); payment && payment->date())
                date = payment->date();
        // A missing date becomes a default Date and a missing type 0, so each record that is not
        // null yields exactly one pair.
        records.append({date.value_or(platform::Date()), record->type().value_or(0)});
    }
    // The sort is stable: records with equal dates keep the order in which the invoice lists them.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return records;
}

void QVInvoiceInfoTopView::showHistoryPopUp(QObject *)
{
    QVHistoryPopUp *popUp = QVHistoryPopUp::sharedInstance();
    // The log button works as a toggle, and a pop-up already visible is closed even if this view
    // did not open it. The hide method is called directly as well, since the close actions may not
    // point to this view; running it twice only sets the same two values again.
    if (m_historyShown || popUp->isVisible()) {
        popUp->hide();
        historyPopUpDidHide(nullptr);
        return;
    }
    m_historyShown = true;
    m_logButton->setButtonDown(true);
    popUp->setHeaderTitle(platform::localized(QStringLiteral("Invoice history")));
    // Oldest first, a payment record by its payment's date; nothing is
    // written to show them.
    QList<QPair<platform::Date, QVHistory *>> keyed;
    if (m_item && m_item->managedObjectContext()) {
        for (QVHistory *record : m_item->history()) {
            if (!record)
                continue;
            std::optional<platform::Date> date = record->date();
            if (record->type().value_or(0) == QVInvoiceHistoryTypePaymentReceived)
                if (QVPayment *payment = record->relatedPayment(); payment && payment->date())
                    date = payment->date();
            keyed.append({date.value_or(platform::Date()), record});
        }
    }
    // A payment record dated the 5th whose payment is dated the 2nd comes before a record of the
    // 3rd.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QVHistory *> records;
    for (const auto &entry : std::as_const(keyed))
        records.append(entry.second);
    popUp->setHistoryRecords(records);
    QRectF base = m_logButton->convertRectToView(m_logButton->bounds(), nullptr);
    // The button's rectangle is shifted by 1 and made 1 narrower: a button 15 wide gives a base 14
    // wide.
    base.translate(0, 1);
    base.setWidth(base.width() - 1);
    popUp->setBaseRect(base);
    popUp->setBaseWindow(window());
    // The pop-up is shared, so close targets and ignored views left from its last use are cleared
    // first; otherwise a close would also call an earlier target.
    popUp->closeActions()->clearActions();
    popUp->closeActions()->addTarget(this, &QVInvoiceInfoTopView::historyPopUpDidHide);
    popUp->removeAllIgnoreClickInViews();
    // A click on the button is left to the button: if the pop-up closed itself on that press, the
    // click would open it again instead of closing it.
    popUp->addIgnoreClickInView(m_logButton);
    if (window())
        popUp->show();
}

void QVInvoiceInfoTopView::historyPopUpDidHide(QObject *)
{
    // Reached from the pop-up's close actions and from the toggle above, so the flag and the
    // button's pressed look change together either way.
    m_historyShown = false;
    m_logButton->setButtonDown(false);
}

// --- clicks ---------------------------------------------------------------------------------------

