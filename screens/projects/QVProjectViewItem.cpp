/*
 * Builds and runs one editable row of a project's item list, tying text fields to a stored line
 * that is either a timer or a material. setItem gives the row its line and reload fills the fields
 * from it. Edits travel back through save, which may swap the line for one of the other kind,
 * while createObject turns the blank row into a real line first. Timer rows also listen for
 * notifications and refresh their seconds and total. Calls that can end in the row being destroyed
 * are followed by a check of a QPointer to it, and observation must be off before the row's object
 * changes.
 */
#include "screens/projects/QVProjectViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/QVImageToggleButton.h"
#include "kit/QVMinusButton.h"
#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVAmountText.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVTimersPool.h"

using platform::Color;
using platform::Decimal;
using platform::NotificationCenter;

namespace {

// One slot shared by the project rows. Being a QPointer, it turns null by itself when the row it
// holds is destroyed; being a function-local static, it is built on first use.
QPointer<QVEditableRowItem> &enteredProjectRow()
{
    static QPointer<QVEditableRowItem> row;
    return row;
}

const Color kProjectText = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
const QString kDidStart = QStringLiteral("QVTimerDidStartCountingTime");
const QString kDidEnd = QStringLiteral("QVTimerDidEndCountingTime");
const QString kDidAddTime = QStringLiteral("QVTimersPoolDidAddTime");

void styleLabel(ZVLabel *label, const platform::Font &font, unsigned long alignment)
{
    label->setFont(font);
    label->setColor(kProjectText);
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(alignment);
}

// Opens and closes one named undo group of the database around a scope.
class UndoGroup {
public:
    // A null database makes the whole guard do nothing, so a caller may open it without checking
    // first, as deleteClicked does.
    UndoGroup(QVDatabase *database, const char *name) : m_database(database)
    {
        if (m_database)
            m_database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(name)));
    }
    ~UndoGroup()
    {
        // Runs on each way out of the scope, so the early returns in save and createObject still
        // close the group they opened. It uses the database pointer kept here and not the row,
        // which may be gone by then.
        if (m_database)
            m_database->endUndoGrouping();
    }
    // A copy would close the same group a second time.
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    QVDatabase *m_database;
};

} // namespace

// Builds the subviews and wires their actions; no line is shown until setItem is called. The
// pop-up, the selection and the saving are all driven from the actions registered here.
QVProjectViewItem::QVProjectViewItem(const QRectF &frame) : QVEditableRowItem(frame)
{
    setFlipped(true);
    const double width = frame.width();

    // Placed from the right edge of the frame the row is built with: for a width of 900 the button
    // spans 854 to 870, which leaves 30 free beside it.
    m_minusButton = new QVMinusButton(QRectF(width - 46, 10, 16, 16));
    m_minusButton->clickActions()->addTarget(this, &QVProjectViewItem::deleteClicked);
    addSubview(m_minusButton);

    m_control = new QVImageToggleButton(QRectF(47, 4, 27, 28));
    m_control->setButtonImage(platform::Image::named(QStringLiteral("timerPlayBig.png")));
    m_control->setButtonAlternateImage(platform::Image::named(QStringLiteral("timerPauseBig.png")));
    m_control->becomeActiveActions()->addTarget(this, &QVProjectViewItem::select);
    m_control->setTarget(this);
    // The action is looked up by its text, so this string and the one given to registerAction must
    // stay the same.
    m_control->setAction("controlClicked:");
    registerAction("controlClicked:", [this](QObject *sender) { controlClicked(sender); });
    addSubview(m_control);

    m_added = new ZVLabel(QRectF(92, 8, 99, 20));
    m_updated = new ZVLabel(QRectF(92, 8, 99, 20));
    for (ZVLabel *date : {m_added, m_updated}) {
        date->setColor(kProjectText);
        date->setHorizontalAlignment(2);
        addSubview(date);
    }

    m_sku = new QVTextField(QRectF(92, 8, 99, 20));
    m_sku->field()->setColor(kProjectText);
    addSubview(m_sku);

    m_quantity = new QVQuantityField(QRectF(196, 8, 118, 20));
    addSubview(m_quantity);

    m_name = new QVTextField(QRectF(314, 8, 134, 20));
    m_name->field()->setColor(kProjectText);
    addSubview(m_name);

    m_discount = new QVTextField(QRectF(448, 7, 79, 20));
    m_price = new QVTextField(QRectF(448, 8, 79, 20));
    for (QVTextField *number : {m_discount, m_price}) {
        number->field()->setTextAlignment(1);
        number->field()->setColor(kProjectText);
        addSubview(number);
    }

    m_tax = new QVTaxField(QRectF(540, 8, 68, 20));
    addSubview(m_tax);

    m_total = new ZVLabel(QRectF(634, 8, 98, 20));
    styleLabel(m_total, ZVFonts::helveticaBoldWithSize(14), 1);
    // An amount: drawn whole, smaller down to where it still reads.
    m_total->setAutosizeToSize(ZVAmountText::SmallestPointSize);
    m_total->setShowsNumber(true);
    addSubview(m_total);
    m_discountInCash = new ZVLabel(QRectF(774, 0, 58, 35));
    m_priceWithDiscount = new ZVLabel(QRectF(844, 0, 58, 35));
    for (ZVLabel *amount : {m_discountInCash, m_priceWithDiscount}) {
        styleLabel(amount, ZVFonts::helveticaWithSize(12), 1);
        amount->setAutosizeToSize(ZVAmountText::SmallestPointSize);
        amount->setShowsNumber(true);
        addSubview(amount);
    }

    // Handlers that belong to the base class are registered through a base pointer, those of this
    // class through this.
    QVEditableRowItem *row = this;
    ZVTextField *skuInner = m_sku->field();
    skuInner->endEditingActions()->addTarget(row, &QVEditableRowItem::dataChanged);
    skuInner->endEditingActions()->addTarget(this, &QVProjectViewItem::hidePopUp);
    skuInner->textChangedActions()->addTarget(row, &QVEditableRowItem::wasEdited);
    skuInner->textChangedActions()->addTarget(this, &QVProjectViewItem::markPopUpEdited);
    skuInner->textChangedActions()->addTarget(this, &QVProjectViewItem::showPopUp);
    skuInner->becomeActiveActions()->addTarget(this, &QVProjectViewItem::markPopUpUnedited);
    skuInner->becomeActiveActions()->addTarget(this, &QVProjectViewItem::select);
    skuInner->becomeActiveActions()->addTarget(this, &QVProjectViewItem::showPopUp);
    skuInner->enterPressedActions()->addTarget(row, &QVEditableRowItem::endEdit);

    // The quantity field carries these over to its other inner field when
    // it switches between units and hours.
    ZVTextField *quantityInner = m_quantity->field();
    quantityInner->endEditingActions()->addTarget(row, &QVEditableRowItem::dataChanged);
    quantityInner->becomeActiveActions()->addTarget(this, &QVProjectViewItem::select);
    quantityInner->enterPressedActions()->addTarget(row, &QVEditableRowItem::endEdit);
    quantityInner->textChangedActions()->addTarget(row, &QVEditableRowItem::wasEdited);
    quantityInner->textChangedActions()->addTarget(this, &QVProjectViewItem::hoursEdited);
    // typeChanged is registered ahead of dataChanged because it raises m_edited and
    // m_kindSwitched, and save reads the latter to decide whether the hours are written.
    m_quantity->typeChangedActions()->addTarget(this, &QVProjectViewItem::typeChanged);
    m_quantity->typeChangedActions()->addTarget(row, &QVEditableRowItem::dataChanged);

    connectTextField(m_name);
    // The update handlers are virtual, so although the base names them here, the calls land in
    // updateDiscount, updatePrice and updateTax of this class.
    connectNumberField(m_discount, &QVEditableRowItem::discountBeginEdit, &QVEditableRowItem::updateDiscount);
    connectNumberField(m_price, &QVEditableRowItem::priceBeginEdit, &QVEditableRowItem::updatePrice);
    connectNumberField(m_tax, &QVEditableRowItem::taxBeginEdit, &QVEditableRowItem::updateTax);
    // Picking a tax changes the line without typing, so it has to report both the edit and the
    // changed data itself.
    m_tax->taxChangedActions()->addTarget(row, &QVEditableRowItem::wasEdited);
    m_tax->taxChangedActions()->addTarget(row, &QVEditableRowItem::dataChanged);

    // A starting value that lasts until the first setItem or clearItem, both of which set the flag
    // anew.
    m_edited = true;
    updateStatus();
}

// Observers go first, so that no notification reaches a row that is half destroyed. The second
// removal takes whatever else is registered under this row.
QVProjectViewItem::~QVProjectViewItem()
{
    disableObservation();
    NotificationCenter::defaultCenter().removeObserver(this);
    // The QPointer would clear itself only in QObject's own destructor; clearing it here keeps the
    // slot from naming this row while the base destructors run.
    if (enteredProjectRow() == this)
        enteredProjectRow() = nullptr;
}

// ---- the line ---------------------------------------------------------------------------

QVProjectView *QVProjectViewItem::tableView() const
{
    return qobject_cast<QVProjectView *>(list());
}

void QVProjectViewItem::setTableView(QVProjectView *table)
{
    setList(table);
}

// Null for the blank row and for a cleared one. The result may already have left its store
// context, so code that reads or writes values goes through liveItem.
QVItem *QVProjectViewItem::item() const
{
    return m_state == State::Object ? dynamic_cast<QVItem *>(m_object) : nullptr;
}

// A line without a context, as after a deletion, counts as no line at all. The handlers below rely
// on this to turn into no-ops instead of touching such an object.
QVItem *QVProjectViewItem::liveItem() const
{
    QVItem *line = item();
    return line && line->managedObjectContext() ? line : nullptr;
}

bool QVProjectViewItem::isInvoiced() const
{
    QVItem *line = liveItem();
    return line && line->invoice();
}

// The list and the index are set before the line, because setItem ends in reload, and for a blank
// row that reads the project's currency from the list.
void QVProjectViewItem::setRowItem(const QVariant &item, QVTableView *table, int row)
{
    setList(qobject_cast<QVProjectView *>(table));
    m_tableIndex = row;
    setItem(item);
}

// Moves the row to another line or to the blank placeholder. The row can be reused: going from one
// line to another leaves m_edited true, while going from the blank, or from nothing, to a line
// leaves it false.
void QVProjectViewItem::setItem(const QVariant &value)
{
    // Only a row that showed a line saves at the end of an edit without
    // typing; a row given the blank placeholder starts unedited, so that
    // tabbing through it makes no empty line.
    const bool showedLine = m_state == State::Object;
    // Must come before m_object changes, or the observers of the former timer would stay
    // registered beside the new ones.
    disableObservation();
    auto *line = dynamic_cast<QVItem *>(platform::StoreValues::toObject(value));
    if (line) {
        m_state = State::Object;
        m_object = line;
        m_edited = showedLine;
    } else {
        m_state = State::Placeholder;
        m_object = nullptr;
        m_edited = false;
    }
    m_hoursEdited = false;
    m_kindSwitched = false;
    // Reads the new line through liveItem, so state and object have to be in place by now.
    enableObservation();
    reload();
}

// Differs from setting the blank placeholder: in the Nothing state createObject refuses to make a
// line and updateStatus keeps the minus button hidden.
void QVProjectViewItem::clearItem()
{
    disableObservation();
    m_state = State::Nothing;
    m_object = nullptr;
    m_edited = false;
    m_hoursEdited = false;
    m_kindSwitched = false;
    reload();
}

// Gives an empty code when there is no line or the line has no currency; the formatter is then
// called with that empty code.
QString QVProjectViewItem::currencyCodeOf(QVItem *line) const
{
    QVCurrency *currency = line ? line->currency() : nullptr;
    return currency ? currency->code() : QString();
}

// The line must not be null; the callers check it first.
void QVProjectViewItem::showAmounts(QVItem *line)
{
    const QString code = currencyCodeOf(line);
    m_discountInCash->setText(ZVFormatting::currencyFormatter(line->discountInCash(), code));
    m_priceWithDiscount->setText(ZVFormatting::currencyFormatter(line->priceWithDiscount(), code));
}

// Fills the fields from the stored line, overwriting whatever text they hold, so typed values have
// to be saved before it runs. Without a live line it empties the fields, lets updateTotal show a
// zero and stops there.
void QVProjectViewItem::reload()
{
    QVItem *line = liveItem();
    if (!line) {
        for (QVTextField *text : {m_sku, m_name, static_cast<QVTextField *>(m_tax), m_price, m_discount})
            text->field()->setText(QString());
        m_quantity->field()->setText(QString());
        m_discountInCash->setText(QString());
        m_priceWithDiscount->setText(QString());
        updateTotal();
        return;
    }
    m_sku->field()->setText(line->sku());
    m_name->field()->setText(line->name());
    // A discount, price, quantity or tax that was never set is shown as zero.
    m_discount->field()->setText(ZVFormatting::percentFormatter(line->discount().value_or(Decimal())));
    showAmounts(line);
    m_price->field()->setText(ZVFormatting::currencyFormatter(line->price().value_or(Decimal()), currencyCodeOf(line)));
    if (auto *material = dynamic_cast<QVMaterial *>(line)) {
        // The kind is chosen before the text is set, since the quantity field keeps separate inner
        // fields for units and hours.
        m_quantity->selectQuantity();
        m_quantity->field()->setText(material->quantity().value_or(Decimal()).toString());
        m_control->setHidden(true);
    } else if (auto *timer = dynamic_cast<QVTimer *>(line)) {
        m_quantity->selectHours();
        // Remembered so that secondsChanged can tell a real change from a notification that leaves
        // this timer as it was.
        m_shownSeconds = timer->secondsIntegerValue();
        if (QVTimeTextField *time = m_quantity->timeField())
            time->setIntegerValue(m_shownSeconds);
        if (timer->invoice()) {
            m_control->setHidden(true);
        } else {
            // The pool decides whether the timer runs; the button's own state is a display of that
            // and is set again at each reload.
            m_control->setState(QVTimersPool::sharedInstance()->timerIsActive(timer) ? platform::Button::OnState
                                                                                     : platform::Button::OffState);
            m_control->setHidden(false);
        }
    }
    // Hidden for the moment; updateStatus at the end decides whether the button shows.
    m_minusButton->setHidden(true);
    m_minusButton->setDisabled(false);
    QVDocument *document = rowDocument();
    // The tax is looked up by name and rate together. When nothing matches, the selection is
    // emptied and the bare rate of the line is shown as text.
    QVTax *tax = document && document->database() ? document->database()->getTaxWithName(line->taxName(), line->tax())
                                                  : nullptr;
    if (tax) {
        m_tax->setSelectedTax(tax);
    } else {
        m_tax->setSelectedTax(nullptr);
        m_tax->field()->setText(ZVFormatting::percentFormatter(line->tax().value_or(Decimal())));
    }
    reloadDatesAndCurrency();
    updateTotal();
    updateStatus();
}

// Keeps the currency code that secondsChanged formats with. After a change of currency this or
// reload has to run, or the ticks would go on using the former code.
void QVProjectViewItem::reloadDatesAndCurrency()
{
    m_currencyCode = currencyCodeOf(liveItem());
    reloadDates();
}

void QVProjectViewItem::reloadDates()
{
    QVItem *line = liveItem();
    if (!line)
        return;
    m_added->setText(ZVDate::dateFromatterShortStyle(line->added()));
    m_updated->setText(ZVDate::dateFromatterShortStyle(line->updateDate()));
}

// Shows the line's total, or zero in the project's currency for a row without a line. If there is
// no list, or its project has left its context, the label keeps its text.
void QVProjectViewItem::updateTotal()
{
    if (QVItem *line = liveItem()) {
        m_total->setText(ZVFormatting::currencyFormatter(line->total(), currencyCodeOf(line)));
        return;
    }
    QVProjectView *table = tableView();
    QVProject *project = table ? table->project() : nullptr;
    if (project && project->managedObjectContext()) {
        QVCurrency *currency = project->currency();
        m_total->setText(ZVFormatting::currencyFormatter(Decimal(), currency ? currency->code() : QString()));
    }
}

// ---- observing a timer ----------------------------------------------------------------------

void QVProjectViewItem::enableObservation()
{
    // Materials and invoiced timers get no observers. The method adds to m_observers without
    // looking at what is there, so disableObservation must have run if the row observed before;
    // otherwise one tick would be handled twice.
    auto *timer = dynamic_cast<QVTimer *>(liveItem());
    if (!timer || timer->invoice())
        return;
    NotificationCenter &centre = NotificationCenter::defaultCenter();
    // The callbacks hold the row weakly, since a notification may be delivered while the row is
    // going away.
    QPointer<QVProjectViewItem> self(this);
    // The sender narrows the start and stop notifications to this timer; without it a start in one
    // row would switch the buttons of the others.
    const void *sender = static_cast<const void *>(timer);
    m_observers.append(centre.addObserver(this, kDidStart, sender, [self](const NotificationCenter::Notification &) {
        if (self)
            self->timerDidStart();
    }));
    m_observers.append(centre.addObserver(this, kDidEnd, sender, [self](const NotificationCenter::Notification &) {
        if (self)
            self->timerDidStop();
    }));
    // The pool's steps: a line that was never saved is no "updated" object
    // of its context, so the step itself says that time was added.
    m_observers.append(centre.addObserver(this, kDidAddTime, nullptr,
                                          [self](const NotificationCenter::Notification &) {
                                              if (self)
                                                  self->secondsChanged();
                                          }));
    // Edits of the seconds made elsewhere arrive through the context's change notification, which
    // lists the updated objects of a whole batch.
    platform::Context *context = timer->managedObjectContext();
    platform::ManagedObject *object = timer;
    m_observers.append(centre.addObserver(
        this, platform::Context::ObjectsDidChangeNotification, context,
        [self, object](const NotificationCenter::Notification &notification) {
            // The captured object is used for comparison only and never dereferenced here, so a
            // late notification about a replaced line is simply dropped.
            if (!self || self->m_object != object)
                return;
            const platform::ObjectList updated =
                notification.userInfo.value(platform::Context::UpdatedObjectsKey).value<platform::ObjectList>();
            if (updated.contains(object))
                self->secondsChanged();
        }));
}

// Removes the registered tokens and empties the list, so a second call does nothing. It has to run
// before the row's line is replaced or deleted.
void QVProjectViewItem::disableObservation()
{
    NotificationCenter &centre = NotificationCenter::defaultCenter();
    for (NotificationCenter::Token token : std::as_const(m_observers))
        centre.removeObserver(token);
    m_observers.clear();
}

void QVProjectViewItem::secondsChanged()
{
    // Handles a tick or an outside change of the timer by refreshing the time, the total and the
    // list's totals, without the cost of a full reload.
    auto *timer = dynamic_cast<QVTimer *>(liveItem());
    if (!timer)
        return;
    // While the user types the hours, the typed text stays.
    if (m_quantity->isFieldFocused() || m_quantity->quantitySelected())
        return;
    // The early returns above leave m_shownSeconds alone, so the first tick after the field loses
    // focus sees a difference and catches up.
    const qint64 seconds = timer->secondsIntegerValue();
    // The pool's step is observed for any timer. If another timer moves while this one stands at
    // 120 seconds, 120 equals the shown value and the row does no work.
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    if (QVTimeTextField *time = m_quantity->timeField())
        time->setText(ZVDate::secondsToHMString(seconds));
    // A tick changes no currency: the code found when the row was filled
    // serves, which spares a look-up of the document's currency per line.
    m_total->setText(ZVFormatting::currencyFormatter(timer->total(), m_currencyCode));
    if (QVProjectView *table = tableView())
        table->notifyTotalsChanged();
}

// ---- the timer control ----------------------------------------------------------------------

void QVProjectViewItem::startTimer()
{
    // Does nothing for a material or a blank row. The button is not touched here; it follows from
    // the timer's notification or from the reload in controlClicked.
    if (auto *timer = dynamic_cast<QVTimer *>(liveItem()))
        QVTimersPool::sharedInstance()->addTimer(timer);
}

void QVProjectViewItem::stopTimer()
{
    if (auto *timer = dynamic_cast<QVTimer *>(liveItem()))
        QVTimersPool::sharedInstance()->removeTimer(timer);
}

// Updates the look alone, so a start made in another place shows here without starting the timer
// again.
void QVProjectViewItem::timerDidStart()
{
    m_control->setState(platform::Button::OnState);
}

void QVProjectViewItem::timerDidStop()
{
    m_control->setState(platform::Button::OffState);
}

// Ends any open edit, then starts or stops the timer. That edit may save and swap the line, so
// startTimer and stopTimer ask for the live line afresh.
void QVProjectViewItem::controlClicked(QObject *)
{
    QPointer<QVProjectViewItem> self(this);
    // Ends the editing of a field first (which may save). A press by the
    // keys leaves the keyboard on the control, where the next press stops
    // what this one started.
    if (platform::Window *w = window(); w && w->firstResponder() != m_control)
        w->makeFirstResponder(this);
    if (!self)
        return;
    // The press has already flipped the button by now: On means the user has just asked for a
    // start.
    if (m_control->state() == platform::Button::OnState)
        startTimer();
    else
        stopTimer();
    // Sets the button from the pool again, so it falls back to Off if the timer did not start.
    if (self)
        reload();
}

// ---- editing ------------------------------------------------------------------------------------

void QVProjectViewItem::hoursEdited(QObject *)
{
    // The inner field's text action also fires for units, which save writes by another path; only
    // typing in the hours field may let save write the seconds.
    if (!m_quantity->quantitySelected())
        m_hoursEdited = true;
}

// A switch of kind counts as an edit though nothing was typed. m_kindSwitched stays up until save
// has written the row, and makes it write the hours even when the line is already a timer.
void QVProjectViewItem::typeChanged(QObject *)
{
    m_edited = true;
    m_kindSwitched = true;
}

void QVProjectViewItem::select(QObject *)
{
    // Invoiced rows stand after the add row and are never selected.
    QVProjectView *table = tableView();
    // With five lines and the blank row in displayItems, rows 0 to 5 can be selected, while row 6,
    // an invoiced one, fails the test.
    if (table && m_tableIndex < table->displayItems().size())
        table->selectRowIndexes({int(m_tableIndex)}, false);
}

// Puts the stored discount back in its display form and refreshes the two amounts beside it. It
// reads the line and not the field, so text that was not saved is lost.
void QVProjectViewItem::updateDiscount(QObject *)
{
    QVItem *line = liveItem();
    if (!line)
        return;
    m_discount->field()->setText(ZVFormatting::percentFormatter(line->discount().value_or(Decimal())));
    showAmounts(line);
}

void QVProjectViewItem::updatePrice(QObject *)
{
    QVItem *line = liveItem();
    if (!line)
        return;
    m_price->field()->setText(ZVFormatting::currencyFormatter(line->price().value_or(Decimal()), currencyCodeOf(line)));
    showAmounts(line);
}

// Rewrites the rate text alone; the tax selected in the field stays as it is.
void QVProjectViewItem::updateTax(QObject *)
{
    QVItem *line = liveItem();
    if (!line)
        return;
    m_tax->field()->setText(ZVFormatting::percentFormatter(line->tax().value_or(Decimal())));
}

// Turns the blank row into a stored line: makes the object, lets save fill it from the fields,
// then puts it in the blank's place in the list. Any state but Placeholder returns at once, so a
// second call cannot make a second line.
void QVProjectViewItem::createObject()
{
    if (m_state != State::Placeholder)
        return;
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    QVProjectView *table = tableView();
    if (!database || !table)
        return;
    QPointer<QVProjectViewItem> self(this);
    QPointer<QVProjectView> list(table);
    UndoGroup group(database, "Add New Project Item");
    table->setNewlyAddedRowIndex(QVTableView::NotFound);
    // The kind follows the Units or Hours choice in the blank row. save therefore finds a line of
    // the matching kind and does not replace it.
    QVItem *line = m_quantity->quantitySelected() ? static_cast<QVItem *>(database->createMaterial())
                                                  : static_cast<QVItem *>(database->createTimer());
    if (!line)
        return;
    line->setProject(table->project());
    // The blank is stored in the list as an invalid variant. Its position is taken before save and
    // reload; with the blank at 5, the new line goes to 5.
    const qsizetype index = table->displayItems().indexOf(QVariant());
    // State and object change together, since item gives the object only in the Object state and
    // save works through liveItem.
    m_state = State::Object;
    m_object = line;
    // A new line takes its seconds from the hours field.
    m_hoursEdited = true;
    save();
    if (!self || !list)
        return;
    // Observation starts once the typed values are in the line, and reload then shows them as they
    // were stored.
    enableObservation();
    reload();
    if (!self || !list)
        return;
    if (index >= 0)
        list->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(line));
    // Comes last, when the list already holds the new line where the blank stood.
    list->saveSortIndexes();
}

// Finds the line by its variant, so it must be called while the former line is still in the list.
// A line outside displayItems is left alone.
void QVProjectViewItem::replaceInList(QVItem *old, QVItem *replacement)
{
    QVProjectView *table = tableView();
    if (!table)
        return;
    const qsizetype index = table->displayItems().indexOf(platform::StoreValues::fromObject(old));
    if (index >= 0)
        table->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(replacement));
}

// Writes the fields into the line. If the Units or Hours choice no longer fits the line's class, a
// new object of the other class takes its place first, since a stored object cannot change its
// class. Without a live line or a database nothing is written.
void QVProjectViewItem::save()
{
    QVItem *line = liveItem();
    if (!line)
        return;
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database)
        return;
    // Deleting the former line can reach the list and its rows, so the row is checked after each
    // deletion.
    QPointer<QVProjectViewItem> self(this);
    UndoGroup group(database, "Update Project Item");
    bool switched = false;
    const bool units = m_quantity->quantitySelected();
    if (units && !dynamic_cast<QVMaterial *>(line)) {
        auto *timer = dynamic_cast<QVTimer *>(line);
        QVMaterial *material = database->createMaterial();
        if (!material)
            return;
        material->setSku(line->sku());
        material->setName(line->name());
        material->setPrice(line->price());
        material->setTax(line->tax());
        material->setTaxName(line->taxName());
        material->setSortIndex(line->sortIndex());
        material->setInvoice(line->invoice());
        material->setProject(line->project());
        // Turns seconds into whole minutes: 5400 seconds give 90 units, and 59 give 0. This is a
        // starting value, because the text of the quantity field is written over it further down.
        material->setQuantity(Decimal::fromInt64(timer ? timer->secondsIntegerValue() / 60 : 0));
        // The list gets the replacement before the former line is deleted, so it is not left
        // holding a deleted object.
        replaceInList(line, material);
        // Off before the deletion, so that the end of the former timer does not come back to this
        // row as a change.
        disableObservation();
        database->deleteObject(line);
        if (!self)
            return;
        // The row must point to the new line before enableObservation, which reads it from there.
        m_object = material;
        enableObservation();
        line = material;
        switched = true;
    } else if (!units && !dynamic_cast<QVTimer *>(line)) {
        auto *material = dynamic_cast<QVMaterial *>(line);
        QVTimer *timer = database->createTimer();
        if (!timer)
            return;
        timer->setSku(line->sku());
        timer->setName(line->name());
        timer->setPrice(line->price());
        timer->setTax(line->tax());
        timer->setTaxName(line->taxName());
        timer->setSortIndex(line->sortIndex());
        timer->setInvoice(line->invoice());
        timer->setProject(line->project());
        // The way back from units to time: a quantity of 90 becomes 5400 seconds, and a missing
        // quantity becomes 0. The hours field, where there is one, then supplies the final value.
        const qint64 whole = material ? material->quantity().value_or(Decimal()).toInt64() : 0;
        timer->setSecondsIntegerValue(whole * 60);
        replaceInList(line, timer);
        disableObservation();
        database->deleteObject(line);
        if (!self)
            return;
        m_object = timer;
        enableObservation();
        line = timer;
        switched = true;
    }

    // Only what the user changed is written, as the user's even as the
    // line holds it; the other fields only show what the line holds.
    {
        // Each UserValue lives for its own block, so the mark of one field does not spill over to
        // the write of the next.
        platform::UserValue user(line, changedByUser(m_sku));
        line->setSku(m_sku->field()->text());
    }
    {
        platform::UserValue user(line, changedByUser(m_name));
        line->setName(m_name->field()->text());
    }
    {
        platform::UserValue user(line, changedByUser(m_discount));
        line->setDiscount(discountFromText(m_discount->field()->text()));
    }
    {
        platform::UserValue user(line, changedByUser(m_price));
        line->setPrice(QVDecimalNumberBehavior::roundedToCurrency(ZVConvert::decimalNumberFromString(m_price->field()->text()),
                                                                  currencyCodeOf(line)));
    }
    {
        // Rate and name share one mark because they describe one tax: reload needs both to find
        // it. With no tax selected the name is written empty and the typed rate stands alone.
        platform::UserValue user(line, changedByUser(m_tax));
        line->setTax(taxRateFromText(m_tax->field()->text()));
        QVTax *selected = m_tax->selectedTax();
        line->setTaxName(selected ? selected->name() : QString());
    }
    if (auto *material = dynamic_cast<QVMaterial *>(line)) {
        // After a switch of kind the quantity counts as the user's even if its text was not
        // touched, since choosing Units was the change.
        platform::UserValue user(line, switched || changedByUser(m_quantity));
        material->setQuantity(ZVConvert::decimalNumberFromString(m_quantity->field()->text()));
    } else if (auto *timer = dynamic_cast<QVTimer *>(line)) {
        // The hours field shows whole minutes: its value is written only
        // when the user changed it, else the seconds below a minute go.
        if (m_hoursEdited || m_kindSwitched || switched) {
            if (QVTimeTextField *time = m_quantity->timeField())
                timer->setSecondsIntegerValue(time->integerValue());
        }
    }
    // Lowered only after the write. An earlier return, such as one for a missing database, keeps
    // the flags up, so the next save still writes the hours. Once they are down, saving a new name
    // on a timer at 3725 seconds leaves 3725, not the 3720 that 62 whole minutes would give.
    m_hoursEdited = false;
    m_kindSwitched = false;
    reloadDates();
    updateTotal();
    // A new kind needs the whole row filled again, as the start button belongs to timers alone;
    // otherwise the dates and the total are enough.
    if (switched)
        reload();
    if (self)
        if (QVProjectView *table = tableView())
            table->notifyTotalsChanged();
}

// Deletes this one row, whatever else is selected. A missing database merely means that no undo
// group is opened.
void QVProjectViewItem::deleteClicked(QObject *)
{
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    QPointer<QVProjectView> table = tableView();
    if (!table)
        return;
    // Copied first, because removeRows may destroy this row; nothing of the row is used after that
    // call.
    const int row = int(m_tableIndex);
    UndoGroup group(database, "Delete Project Item(-s)");
    table->removeRows({row});
}

// ---- the items pop-up ------------------------------------------------------------------------

void QVProjectViewItem::markPopUpEdited(QObject *)
{
    QVItemsPopUp::sharedInstance()->setEdited(true);
}

// The pop-up is shared by the rows, so entering a sku field lowers the flag that typing in another
// row may have raised.
void QVProjectViewItem::markPopUpUnedited(QObject *)
{
    QVItemsPopUp::sharedInstance()->setEdited(false);
}

// Needed at the end of an edit for more than the look: showPopUp sets the place and the target
// only when the pop-up is not visible or has another document. Left open, it would still hand its
// pick to the former row.
void QVProjectViewItem::hidePopUp(QObject *)
{
    QVItemsPopUp::sharedInstance()->hide();
}

// Runs when the sku field gains focus and again for each change of its text. While the pop-up is
// already open for this document, just the filter is renewed.
void QVProjectViewItem::showPopUp(QObject *)
{
    QVDocument *document = rowDocument();
    platform::Window *w = window();
    if (!document || !w)
        return;
    QPointer<QVProjectViewItem> self(this);
    // Focusing the field can call this method again through becomeActiveActions; the inner call
    // finds the field focused and does not move the focus once more.
    if (w->firstResponder() != m_sku->field() && !QVTextField::isFieldFocused(m_sku->field()))
        w->makeFirstResponder(m_sku->field());
    if (!self)
        return;
    QVItemsPopUp *popUp = QVItemsPopUp::sharedInstance();
    if (!popUp->isVisible() || popUp->document() != document) {
        popUp->setFrame(QRectF(0, 0, 400, 200));
        popUp->setDocument(document);
        // The rectangle is converted with no target view, which gives window coordinates, to go
        // with the base window set below.
        QRectF base = m_sku->convertRectToView(m_sku->bounds(), nullptr);
        base.translate(0, 3);
        popUp->setBaseRect(base);
        popUp->setBaseWindow(w);
        // Earlier targets are dropped first, or a pick would also be applied to the row that used
        // the pop-up before.
        popUp->selectionActions()->clearActions();
        popUp->selectionActions()->addTarget(this, &QVProjectViewItem::addFromItem);
    }
    popUp->setFilterByString(m_sku->field()->text());
    popUp->show();
}

// Falls back to the shared pop-up when the sender is something else. With nothing selected the
// entry is null, and addFromInventory returns on it.
void QVProjectViewItem::addFromItem(QObject *sender)
{
    auto *popUp = qobject_cast<QVItemsPopUp *>(sender);
    if (!popUp)
        popUp = QVItemsPopUp::sharedInstance();
    addFromInventory(popUp->selectedEntry());
}

// Replaces the row's content with a line made from the entry; text typed to find the entry is
// overwritten when setItem reloads. Creation, replacement and deletion stay inside one undo group.
void QVProjectViewItem::addFromInventory(QVInventory *inventory)
{
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    QVProjectView *table = tableView();
    if (!inventory || !database || !table)
        return;
    QPointer<QVProjectViewItem> self(this);
    QPointer<QVProjectView> list(table);
    UndoGroup group(database, "Create Item From Template / Add Existing Timer ");
    QVItem *line = inventory->createItem();
    if (!line)
        return;
    line->setProject(table->project());
    QVItem *old = liveItem();
    // For a blank row this is an invalid variant, the form in which the list holds its
    // placeholder, so one search serves both the blank and an existing line.
    const QVariant current = old ? platform::StoreValues::fromObject(old) : QVariant();
    const qsizetype index = table->displayItems().indexOf(current);
    if (index >= 0)
        table->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(line));
    if (old) {
        // By now the list holds the new line, so the former one can be unobserved and deleted.
        disableObservation();
        database->deleteObject(old);
        if (!self || !list)
            return;
    }
    // m_state still tells what the row showed before: after replacing a line the row starts as
    // edited, after the blank it does not.
    setItem(platform::StoreValues::fromObject(line));
    if (!self || !list)
        return;
    list->setNewlyAddedRowIndex(QVTableView::NotFound);
    list->saveSortIndexes();
    // setItem fills only this row, so the list has to be told separately that its totals changed.
    list->notifyTotalsChanged();
}

// ---- look --------------------------------------------------------------------------------------

void QVProjectViewItem::updateStatus()
{
    // Derives the whole look from two facts, invoiced and highlighted. It has to run again
    // whenever either of them changes.
    const bool invoiced = isInvoiced();
    const bool active = isHighlighted() && !invoiced;
    for (QVTextField *text : {m_sku, m_name, m_price, m_discount, static_cast<QVTextField *>(m_quantity),
                              static_cast<QVTextField *>(m_tax)})
        text->setShowBorder(active);
    if (active) {
        m_quantity->setImages();
        m_tax->button()->setImage(platform::Image::named(QStringLiteral("taxButton.png")));
        m_tax->button()->setPressedImage(platform::Image::named(QStringLiteral("taxButtonPressed.png")));
    } else {
        m_quantity->unsetImages();
        m_tax->button()->setImage(platform::Image());
        m_tax->button()->setPressedImage(platform::Image());
    }
    // The blank row gets the minus button too while it is highlighted; a cleared row does not.
    const bool minus = active && m_state != State::Nothing;
    m_minusButton->setCanPressDown(minus);
    m_minusButton->setHidden(!minus);
    // Editing hangs on the invoice alone, not on the highlight: a click into a field of an
    // unselected row can begin an edit, and select then highlights the row.
    for (QVTextField *text : {m_sku, m_name, m_price, m_discount, static_cast<QVTextField *>(m_tax)})
        text->field()->setEditable(!invoiced);
    if (ZVTextField *inner = m_quantity->field())
        inner->setEditable(!invoiced);
    m_name->field()->setSelectable(!invoiced);
    update();
    updateKeyViews();
}

void QVProjectViewItem::updateKeyViews()
{
    // Tab follows the fields as they are seen, also after the user moved or
    // hid columns.
    recalculateKeyViewLoop();
}

// Returned by reference, so the base class can set the slot as well as read it.
QPointer<QVEditableRowItem> &QVProjectViewItem::enteredRowSlot() const
{
    return enteredProjectRow();
}

QVProjectViewItem *QVProjectViewItem::mouseEnteredView()
{
    return qobject_cast<QVProjectViewItem *>(enteredProjectRow().data());
}

// Clears the slot only while it still holds the given row, so a late call for one row does not
// wipe out another entered since.
void QVProjectViewItem::resetMouseEnteredViewIfNeeded(QVProjectViewItem *view)
{
    if (enteredProjectRow() == view)
        enteredProjectRow() = nullptr;
}

void QVProjectViewItem::mouseDown(const platform::Event &event)
{
    QPointer<QVProjectViewItem> self(this);
    // An invoiced row is never selected itself, so a press on it clears the selection of the other
    // rows instead.
    if (isInvoiced())
        if (QVProjectView *table = tableView())
            table->deselectAll(nullptr);
    // Deselecting may have removed the row. The qualified call goes straight to ZVView's handling
    // and not through that of QVEditableRowItem.
    if (self)
        ZVView::mouseDown(event);
}

void QVProjectViewItem::drawRect(const QRectF &)
{
    // Lines on an invoice cannot be dragged; the row lines run past the
    // sides of the row into the list's margins.
    QVItem *line = liveItem();
    // A row without a live line passes false as well, so the blank row is drawn like an invoiced
    // one in this respect.
    drawRow(line && !line->invoice(), 100);
}
