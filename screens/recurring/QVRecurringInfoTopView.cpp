/*
 * Lays out, fills and saves the header fields of a recurring invoice. The constructor builds the
 * controls and points their actions at save, reminderTypeChanged or endClientEditing, and setItem
 * copies an invoice into them. Edits run the other way: save writes the control values back
 * between removing and recreating the calendar event, while the client takes its own path through
 * chooseClient and endClientEditing. The reminder titles, the reminder kinds and
 * reminderIndexForType describe one mapping and must change together. doResize changes only widths
 * and adjustPositions only x positions, computed from the current widths, so positions have to be
 * adjusted after a resize.
 */
#include "screens/recurring/QVRecurringInfoTopView.h"

#include <QDateTime>
#include <QPair>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "controls/QVBlueCheckBox.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVClientsPopUp.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceStatusButton.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRepeatInterval.h"

using platform::View;

namespace {

// Leaves the far margins flexible, so that a control keeps its distance from the left and top
// edges of this flipped view when the header grows.
constexpr unsigned kLeftTop = View::MaxXMargin | View::MaxYMargin;

QVBluePopUp *bluePopUp(View *parent, const QRectF &frame)
{
    auto *popUp = new QVBluePopUp(frame);
    popUp->setAutoresizingMask(kLeftTop);
    parent->addSubview(popUp);
    return popUp;
}

QVBlueDatePicker *datePicker(View *parent, const QRectF &frame)
{
    auto *picker = new QVBlueDatePicker(frame);
    parent->addSubview(picker);
    return picker;
}

// Keeps the origin and height, so a field grows or shrinks at its right edge and whatever stands
// to its right has to be moved afterwards.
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

// The reminder menu: titles ("-" a separator) and the kinds they stand for.
const QVariantList &reminderTitles()
{
    // Built once, on the first call: the titles keep the language that was in force then. The
    // position of each entry matters, because reminderKinds is matched to it by index and setItem
    // selects rows by number.
    static const QVariantList titles{
        platform::localized(QStringLiteral("None")),         QStringLiteral("-"),
        platform::localized(QStringLiteral("1 week before")), platform::localized(QStringLiteral("2 days before")),
        platform::localized(QStringLiteral("1 day before")), platform::localized(QStringLiteral("same day")),
        platform::localized(QStringLiteral("1 day after")),  platform::localized(QStringLiteral("2 days after")),
        platform::localized(QStringLiteral("1 week after")), QStringLiteral("-"),
        platform::localized(QStringLiteral("on date"))};
    return titles;
}

const QVariantList &reminderKinds()
{
    // One kind for each title, in the same order. The two separators at rows 1 and 9 carry 0 as
    // filler to keep the lists aligned; row 2 ("1 week before") is kind 1, row 8 ("1 week after")
    // is kind 7 and row 10 ("on date") is kind 8.
    static const QVariantList kinds{qint64(0), qint64(0), qint64(1), qint64(2), qint64(3), qint64(4),
                                    qint64(5), qint64(6), qint64(7), qint64(0), qint64(8)};
    return kinds;
}

} // namespace

QVRecurringInfoTopView::QVRecurringInfoTopView(const QRectF &frame) : QVInvoiceScreenInfoTopView(frame)
{
    m_clientLabel = addCaption(QRectF(258, 22, 110, 20), "Client");
    m_clientField = makeBlueField(QRectF(341, 16, 127, 30));
    m_dateLabel = addCaption(QRectF(459, 22, 110, 20), "Date");
    m_dateField = datePicker(this, QRectF(546, 21, 118, 21));
    m_orderLabel = addCaption(QRectF(27, 64, 110, 20), "Purchase Order");
    m_orderField = makeBlueField(QRectF(140, 58, 127, 30));
    // Never shown: it only closes the key-view loop.
    m_accountField = makeBlueField(QRectF(341, 58, 127, 30), false);
    m_dueLabel = addCaption(QRectF(459, 64, 110, 20), "Due Date");
    m_dueDateField = datePicker(this, QRectF(546, 63, 118, 21));
    m_statusLabel = addCaption(QRectF(258, 64, 110, 20), "Status");
    m_status = new QVInvoiceStatusButton(QRectF(344, 63, 120, 21));
    m_status->setAutoresizingMask(kLeftTop);
    addSubview(m_status);
    m_reminderLabel = addCaption(QRectF(27, 105, 110, 20), "Reminder");
    m_reminderButton = bluePopUp(this, QRectF(144, 104, 120, 21));
    m_reminderValueLabel = addCaption(QRectF(258, 107, 110, 20), "On Date");
    m_reminderDateField = datePicker(this, QRectF(346, 104, 118, 21));
    m_frequencyLabel = addCaption(QRectF(27, 22, 110, 20), "Frequency");
    m_frequencyButton = bluePopUp(this, QRectF(143, 21, 120, 21));
    m_autoButton = new QVBlueCheckBox(QRectF(460, 105, 197, 20));
    m_autoButton->setAutoresizingMask(kLeftTop);
    m_autoButton->label()->setText(platform::localized(QStringLiteral("Create Invoice Automatically")));
    addSubview(m_autoButton);

    // Titles and represented objects are parallel lists: the title is what the user sees, and
    // selectedReminderType reads the kind from the object of the same row.
    m_reminderButton->setItems(reminderTitles());
    m_reminderButton->setRepresentedObjects(reminderKinds());
    QVariantList frequencies;
    QVariantList intervals;
    // The rows follow the interval values upward from First without gaps, which is what lets
    // setItem turn an interval into a row by subtraction.
    for (qint64 interval = QVRepeatInterval::First; interval <= QVRepeatInterval::Last; ++interval) {
        frequencies.append(QVRepeatInterval::title(interval));
        intervals.append(interval);
    }
    m_frequencyButton->setItems(frequencies);
    m_frequencyButton->setRepresentedObjects(intervals);

    // The client field ends in endClientEditing and not in save, because its text has to be
    // resolved to a client first. Typing in it or entering it brings up the client chooser.
    if (ZVTextField *f = m_clientField->field()) {
        f->endEditingActions()->addTarget(this, &QVRecurringInfoTopView::endClientEditing);
        QVInvoiceScreenInfoTopView *header = this;
        f->textChangedActions()->addTarget(header, &QVInvoiceScreenInfoTopView::showPopUp);
        f->becomeActiveActions()->addTarget(header, &QVInvoiceScreenInfoTopView::showPopUp);
    }
    m_dateField->dateChangedActions()->addTarget(this, &QVRecurringInfoTopView::save);
    if (ZVTextField *f = m_orderField->field())
        f->endEditingActions()->addTarget(this, &QVRecurringInfoTopView::save);
    m_dueDateField->dateChangedActions()->addTarget(this, &QVRecurringInfoTopView::save);
    m_status->valueChangedActions()->addTarget(this, &QVRecurringInfoTopView::save);
    // The reminder menu does not go straight to save: reminderTypeChanged first shows or fades the
    // date controls and prepares the date, then saves itself.
    m_reminderButton->valueChangedActions()->addTarget(this, &QVRecurringInfoTopView::reminderTypeChanged);
    m_reminderDateField->dateChangedActions()->addTarget(this, &QVRecurringInfoTopView::save);
    m_frequencyButton->valueChangedActions()->addTarget(this, &QVRecurringInfoTopView::save);
    if (ZVButton *box = m_autoButton->checkBox())
        box->clickActions()->addTarget(this, &QVRecurringInfoTopView::save);

    // doResize passes this on as the upper limit of a field's width, inset included.
    setMaxFieldWidth(250);
    setSpacing(10);
    setSmallSpacing(5);
    // Starts without the reminder's date, which belongs to the "on date" kind alone. Both views it
    // touches must have been created by now.
    showReminderDate(false);
}

QVRecurringInfoTopView::~QVRecurringInfoTopView()
{
    // Never placed in the header, so no view owns it but the header.
    delete m_accountField;
}

QVInvoice *QVRecurringInfoTopView::shownInvoice() const
{
    return m_item;
}

// ---- Filling ----------------------------------------------------------------------------

qint64 QVRecurringInfoTopView::reminderIndexForType(qint64 type)
{
    // Kinds 1 to 7 sit one row lower than their number because of the separator at row 1, so kind
    // 3 gives row 4. The second separator pushes kind 8 to row 10. Kind 0 and unknown kinds fall
    // back to row 0, "None".
    if (type == ReminderOnDate)
        return 10;
    if (type >= 1 && type <= 7)
        return type + 1;
    return 0;
}

// A picker time of 10:30 in a zone one hour ahead of UTC is stored as 09:30:00 +0000. setItem
// parses this text back into a date, so the format must stay readable to
// ZVConvert::dateFromObject.
QString QVRecurringInfoTopView::reminderValueForDate(const platform::Date &date)
{
    // Always in UTC, so that the stored text reads the same in every zone.
    return date.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

void QVRecurringInfoTopView::showReminderDate(bool shown)
{
    // Sets the hidden flag and the opacity together, because reminderTypeChanged fades by opacity
    // alone and can leave the views unhidden but transparent. The casts give the list one common
    // element type.
    for (View *view : {static_cast<View *>(m_reminderValueLabel), static_cast<View *>(m_reminderDateField)}) {
        view->setHidden(!shown);
        view->setAlphaValue(shown ? 1 : 0);
    }
}

void QVRecurringInfoTopView::setItem(QVRecurringInvoice *invoice)
{
    // The pointer is kept even for null or for an invoice without a context, but the controls then
    // go on showing their earlier values. Methods that use m_item therefore check it again
    // themselves.
    m_item = invoice;
    if (!invoice || !invoice->managedObjectContext())
        return;
    m_status->setStatus(invoice->status().value_or(0));
    showClientOf(invoice);
    if (ZVTextField *f = m_orderField->field())
        f->setText(invoice->purchaseOrder());
    if (ZVTextField *f = m_accountField->field())
        f->setText(QString());

    // A missing reminder type counts as 0, "None".
    const qint64 reminder = invoice->reminderType().value_or(0);
    if (reminder == ReminderOnDate) {
        showReminderDate(true);
        m_reminderButton->setSelectedIndex(10);
        const std::optional<platform::Date> on = ZVConvert::dateFromObject(QVariant(invoice->reminderValue()));
        // An unreadable date starts from now; nothing is written until a save.
        m_reminderDateField->setDate(on.value_or(platform::Clock::now()));
    } else {
        // The hidden picker is preset to the invoice date, so that a later switch to "on date"
        // starts from there and not from the current time.
        if (invoice->date())
            m_reminderDateField->setDate(*invoice->date());
        showReminderDate(false);
        m_reminderButton->setSelectedIndex(reminderIndexForType(reminder));
    }
    const qint64 interval = invoice->repeatInterval().value_or(0);
    // Row 0 holds the interval First, so the subtraction is right only as long as First is 1. An
    // interval that is missing or out of range leaves the menu's selection as it was.
    if (interval >= QVRepeatInterval::First && interval <= QVRepeatInterval::Last)
        m_frequencyButton->setSelectedIndex(interval - 1);
    if (invoice->date())
        m_dateField->setDate(*invoice->date());
    if (invoice->dueDate())
        m_dueDateField->setDate(*invoice->dueDate());
    if (ZVButton *box = m_autoButton->checkBox())
        box->setButtonDown(invoice->createAutomatically().value_or(false));

    ZVTextField *client = m_clientField->field();
    ZVDatePicker *date = m_dateField->picker();
    ZVTextField *order = m_orderField->field();
    ZVTextField *account = m_accountField->field();
    ZVDatePicker *due = m_dueDateField->picker();
    // Tab order runs client, date, order, account, due date and back to client. The loop is linked
    // only when all five inner controls exist, so it is never left half closed.
    if (client && date && order && account && due) {
        client->setNextKeyView(date);
        date->setNextKeyView(order);
        order->setNextKeyView(account);
        account->setNextKeyView(due);
        due->setNextKeyView(client);
    }
}

// ---- Saving ---------------------------------------------------------------------------------

qint64 QVRecurringInfoTopView::selectedReminderType() const
{
    // No selection counts as kind 0, the same as "None" and the separators.
    const QVariant kind = m_reminderButton->selectedRepresentedObject();
    return kind.isValid() ? kind.toLongLong() : 0;
}

void QVRecurringInfoTopView::save(QObject *sender)
{
    QVRecurringInvoice *invoice = m_item;
    if (!invoice || !invoice->managedObjectContext())
        return;
    // The document is held weakly because the reload further down runs other code; the pointer
    // turns null if the document is destroyed meanwhile.
    QPointer<QVDocument> doc = document();
    // The event is found by its UID before anything it was made from changes.
    invoice->deleteICalEvent();
    // Taken before any setter runs, to be compared with the state after the save. A due date or
    // status changed below can flip it.
    const bool overdue = invoice->isOverdue();
    // A control's end or pick writes its own value alone: the others only
    // show theirs (an empty order field stands for none, a date field for
    // no date). A save told by no control writes them all.
    const auto shownOnly = [sender](std::initializer_list<const QObject *> controls) {
        // Yields true when a control sent the save and it is not in the given list. With m_status
        // as sender, the status block gets false and the date block true; with a null sender every
        // block gets false. Senders are compared by pointer, so the list must name the very object
        // that fires the action, such as the inner text field or the check box button.
        return sender && std::find(controls.begin(), controls.end(), sender) == controls.end();
    };
    {
        // Each ShownValues lives only for its own braces, so the setting for one property ends
        // before the next one is written.
        platform::ShownValues shown(shownOnly({m_status}));
        invoice->setStatusValue(m_status->status());
    }
    {
        platform::ShownValues shown(shownOnly({m_dateField}));
        invoice->setDate(m_dateField->date());
    }
    {
        platform::ShownValues shown(shownOnly({m_dueDateField}));
        invoice->setDueDate(m_dueDateField->date());
    }
    {
        // Typed, the order number is the user's even as the invoice holds
        // it: the save meets another program's change of it.
        ZVTextField *order = m_orderField->field();
        platform::ShownValues shown(shownOnly({order}));
        platform::TypedValues typed(invoice, order && sender == order && order->endedWithTyping());
        invoice->setPurchaseOrder(order ? order->text() : QString());
    }
    const qint64 kind = selectedReminderType();
    {
        // The reminder's kind picked sets its date with it (none but the
        // date picked for a reminder on a date).
        platform::ShownValues shown(shownOnly({m_reminderButton, m_reminderDateField}));
        invoice->setReminderType(kind);
        // Any kind but "on date" clears the stored date text, so no old date stays behind a
        // relative reminder.
        invoice->setReminderValue(kind == ReminderOnDate ? reminderValueForDate(m_reminderDateField->date())
                                                         : QString());
    }
    ZVButton *box = m_autoButton->checkBox();
    {
        platform::ShownValues shown(shownOnly({box}));
        invoice->setCreateAutomatically(box && box->buttonDown());
    }
    const QVariant interval = m_frequencyButton->selectedRepresentedObject();
    {
        platform::ShownValues shown(shownOnly({m_frequencyButton}));
        invoice->setRepeatInterval(interval.isValid() ? std::optional<qint64>(interval.toLongLong()) : std::nullopt);
    }
    // Comes after all the setters, so that the new event is made from the values just written.
    invoice->createICalEvent();
    if (!doc)
        return;
    if (QVRecurringController *screen = doc->recurringController())
        screen->reload();
    // The groups are refreshed only when the overdue state has really changed. Document and
    // context are tested again because the reload has run in between.
    if (doc && invoice->managedObjectContext() && invoice->isOverdue() != overdue)
        if (QVGroupsController *groups = doc->groupsController())
            groups->refresh();
}

void QVRecurringInfoTopView::reminderTypeChanged(QObject *sender)
{
    const qint64 kind = selectedReminderType();
    const QList<View *> dated = {m_reminderValueLabel, m_reminderDateField};
    // Leaving "on date" only fades the two views and does not hide them. That is why the next
    // branch tests the opacity as well as the hidden flag.
    if (kind != ReminderOnDate) {
        for (View *view : dated)
            view->animator().setAlphaValue(0);
    } else if (m_reminderValueLabel->isHidden() || m_reminderValueLabel->alphaValue() != 1) {
        // A picker still holding the default date gets the current time. This has to happen before
        // save, which reads the picker to build the stored reminder value.
        if (m_reminderDateField->date() == platform::Date())
            m_reminderDateField->setDate(platform::Clock::now());
        for (View *view : dated) {
            // Unhidden first and made transparent, so that the animated change to 1 is seen as a
            // fade in. If the views are already fully shown, the branch is skipped and they do not
            // flicker.
            view->setHidden(false);
            view->setAlphaValue(0);
            view->animator().setAlphaValue(1);
        }
    }
    // Runs last and passes the sender on, so that save recognises the reminder menu and writes the
    // kind and its date together.
    save(sender);
}

// ---- The client ---------------------------------------------------------------------------------

void QVRecurringInfoTopView::chooseClient(QVClient *client)
{
    // Three cases follow: a given client is assigned, a null client with text in the field creates
    // a new client of that name, and a null client with an empty field removes the client from the
    // invoice.
    if (!m_item)
        return;
    QPointer<QVDocument> doc = document();
    ZVTextField *f = m_clientField->field();
    const QString text = f ? f->text() : QString();
    QPointer<QVRecurringInfoTopView> self(this);
    if (client) {
        if (f)
            f->setText(client->displayName());
        m_item->setClient(client);
    } else if (!text.isEmpty()) {
        QVDatabase *database = doc ? doc->database() : nullptr;
        QVClient *created = database ? database->createClient() : nullptr;
        // Without a document or database, or if creation fails, the invoice keeps the client it
        // had.
        if (!created)
            return;
        created->setFullNameValue(text);
        m_item->setClient(created);
        // Only a newly created client calls for reloading the groups; assigning an existing one
        // does not.
        if (doc)
            doc->reloadGroups();
    } else {
        m_item->setClient(nullptr);
    }
    if (doc)
        if (QVRecurringController *screen = doc->recurringController())
            screen->reload();
    // The field belongs to this view, so self is checked before f is touched, as the reload may
    // have destroyed both. After creating a client, the name is selected if the field is still
    // being edited.
    if (self && !client && !text.isEmpty() && f && f->currentEditor())
        f->selectText();
}

void QVRecurringInfoTopView::endClientEditing(QObject *)
{
    if (!m_item)
        return;
    ZVTextField *f = m_clientField->field();
    const QString text = f ? f->text() : QString();
    QVClientsPopUp *popUp = QVClientsPopUp::sharedInstance();
    QVClient *current = m_item->client();
    // The chooser decides which client the typed text stands for, given the current one. The
    // invoice is written only if the answer differs, so leaving the field unchanged causes no
    // edit.
    QVClient *kept = popUp->clientAfterTyping(current, text);
    if (kept != current)
        m_item->setClient(kept);
    // Shows the client the invoice now has, replacing typed text that led to no change.
    showClientOf(m_item);
    popUp->hide();
}

// ---- Clicks and forms ----------------------------------------------------------------------------

void QVRecurringInfoTopView::hideSecondaryFields()
{
    // Hides everything and then brings back the first row, so a control added to the header later
    // counts as secondary unless it is listed here.
    ZVGUI::hideViews(subviews());
    ZVGUI::unhideViews({m_frequencyLabel, m_frequencyButton, m_clientLabel, m_clientField, m_dateLabel, m_dateField});
    m_reminderValueLabel->setAlphaValue(0);
    m_reminderDateField->setAlphaValue(0);
}

void QVRecurringInfoTopView::unhideSecondaryFields()
{
    // This also unhides the reminder's date controls, so showReminderDate must follow to hide them
    // again for any other kind.
    ZVGUI::unhideViews(subviews());
    const bool onDate = m_item && m_item->managedObjectContext()
                        && m_item->reminderType().value_or(0) == ReminderOnDate;
    showReminderDate(onDate);
}

// ---- Layout ---------------------------------------------------------------------------------------

double QVRecurringInfoTopView::resizedWidth(double width, double inset, double factor, double maxWidth)
{
    // Scales the width with its inset, rounds, limits the result to 117 up to maxWidth and takes
    // the inset off again. Width 120 with inset 7 and factor 1.5 gives 190.5, rounded to 191,
    // hence 184; factor 0.5 gives 64, raised to 117, hence 110. With a maximum of 250 the widest
    // such field is 243.
    double v = std::round(float((width + inset) * factor));
    if (v > maxWidth)
        v = maxWidth;
    else if (v < 117)
        v = 117;
    return v - inset;
}

void QVRecurringInfoTopView::doResize(double factor)
{
    // The insets even out the different control widths: 120 + 7, 127 + 0 and 118 + 9 all make 127,
    // so those fields scale alike. The factor applies to the current width, so repeated calls add
    // up.
    const QList<QPair<View *, double>> fields = {
        {m_frequencyButton, 7}, {m_orderField, 0}, {m_reminderButton, 7}, {m_clientField, 0},
        {m_status, 7},          {m_reminderDateField, 7}, {m_dateField, 9}, {m_dueDateField, 9}};
    for (const auto &[view, inset] : fields)
        setWidth(view, resizedWidth(view->frame().width(), inset, factor, maxFieldWidth()));
}

void QVRecurringInfoTopView::adjustPositions()
{
    const double w = m_frequencyLabel->frame().width() + m_frequencyButton->frame().width()
                     + m_clientLabel->frame().width() + m_clientField->frame().width() + m_dateLabel->frame().width()
                     + m_dateField->frame().width() + 3 * smallSpacing() + 2 * spacing();
    // Centres the first row by its total width, then shifts it 30 points to the left. The result
    // can be negative when the header is narrower than the row.
    const double x0 = double(std::round(float((bounds().width() - w) / 2))) - 30;
    setX(m_frequencyLabel, x0);
    setX(m_orderLabel, x0);
    setX(m_reminderLabel, x0);
    // From here each column starts from the right edge of a control placed just before, so the
    // order of these steps matters. The first row sets the columns and the other two rows follow
    // it, with small offsets for controls whose frames differ.
    const double column1 = rightOf(m_frequencyLabel) + spacing();
    setX(m_frequencyButton, column1);
    setX(m_orderField, column1 - 3);
    setX(m_reminderButton, column1);
    const double column2 = rightOf(m_frequencyButton) + spacing();
    setX(m_clientLabel, column2);
    setX(m_statusLabel, column2);
    setX(m_reminderValueLabel, column2);
    const double field2 = rightOf(m_clientLabel) + smallSpacing();
    setX(m_clientField, field2);
    setX(m_status, field2 + 3);
    setX(m_reminderDateField, field2 + 4);
    const double column3 = rightOf(m_clientField) + spacing();
    setX(m_dateLabel, column3);
    setX(m_dueLabel, column3);
    const double field3 = rightOf(m_dateLabel) + smallSpacing();
    setX(m_dateField, field3);
    setX(m_dueDateField, field3);
    // Aligned by its right edge with the date field, so its x depends on its own width: a field
    // ending at 664 puts a 197 wide box at 467.
    setX(m_autoButton, rightOf(m_dateField) - m_autoButton->frame().width());
}

