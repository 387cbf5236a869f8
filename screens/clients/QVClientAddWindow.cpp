/*
 * Shows and edits one client in a floating window whose arrow points at the place it was opened
 * for. setClient fills the controls and takes a snapshot, m_shown; showAtPoint then places the
 * window and installs the monitors that close it. Each edit passes through wasEdited, which can
 * turn a new entry into a real client, and save writes only what differs from the snapshot or was
 * typed into. done ends the session: it drops the monitors, saves, hides, resets and reloads the
 * list. letGoOfClient and takeClientAgain carry an open window over to a client object from
 * another context.
 */
#include "screens/clients/QVClientAddWindow.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QBitmap>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <QRegion>
#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "controls/QVTextField.h"
#include "controls/QVTextView.h"
#include "kit/QVLabel.h"
#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"
#include "screens/clients/QVClientAddWindowAddressBackground.h"
#include "screens/clients/QVClientAddWindowAddressField.h"
#include "screens/clients/QVClientAddWindowScrollView.h"
#include "screens/clients/QVClientAddWindowSeparator.h"
#include "platform/ui/Menu.h"
#include "screens/clients/QVClientCurrencyPopUp.h"
#include "screens/clients/QVClientPhoto.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

using platform::Color;
using platform::Event;

namespace {

const Color kTextGrey = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
const Color kPlaceholderGrey = Color::deviceRGB(102 / 255.0, 120 / 255.0, 138 / 255.0, 1);

QVLabel *caption(const QRectF &frame, const QString &text, unsigned long alignment,
                 const QString &table = QStringLiteral("Localizable"))
{
    // The text doubles as the key into the string table, and the table can be chosen: "uninvoiced"
    // is looked up in its own one.
    auto *label = new QVLabel(frame);
    label->setText(platform::localized(text, table));
    label->setHorizontalAlignment(alignment);
    return label;
}

ZVLabel *balanceLabel(const QRectF &frame)
{
    auto *label = new ZVLabel(frame);
    label->setFont(ZVFonts::myriadProRegularWithSize(12));
    label->setHorizontalAlignment(0);
    return label;
}

QVTextField *textField(const QRectF &frame, bool border)
{
    auto *field = new QVTextField(frame);
    field->setShowBorder(border);
    field->setAutoresizingMask(platform::View::MaxXMargin | platform::View::MaxYMargin);
    if (field->field())
        field->field()->setColor(kTextGrey);
    return field;
}

// The grey placeholder of a name field, in the field's font and shadow.
void showPlaceholder(ZVTextField *field, const QString &text)
{
    platform::StyledText placeholder = field->cell()->createAttributedStringFromString(text);
    platform::TextAttributes grey;
    grey.color = kPlaceholderGrey;
    placeholder.addAttributes(grey, 0, placeholder.length());
    field->setPlaceholderAttributedString(placeholder);
}

platform::Image named(const char *name)
{
    return platform::Image::named(QString::fromLatin1(name));
}

} // namespace

// Finds where the window goes and how far down its arrow sits. In each case origin.y + arrowY
// equals point.y, so the arrow stays level with the point whichever way the window is shifted.
// With a height of 400 and a point at y 300, the centred window spans 100 to 500; a main window
// ending at 450 pushes it up instead.
QVClientAddWindow::Placement QVClientAddWindow::placementForPoint(const QPointF &point, const QSizeF &size,
                                                                  const QRectF &mainWindowFrame)
{
    const double width = size.width();
    const double height = size.height();
    const double half = std::round(height / 2);
    const double left = point.x() + HorizontalOffset;
    const QRectF candidate(left, point.y() - half, width, height);
    Placement placement;
    // True only if the candidate lies wholly inside, sideways as well. A main window too narrow on
    // the right therefore also rules out centring, and an empty frame, as when there is no main
    // window, does so too.
    if (mainWindowFrame.intersected(candidate) == candidate) {
        placement.placement = PlacementCase::Centred;
        placement.arrowY = half;
        placement.origin = QPointF(left, point.y() - half);
    } else if (mainWindowFrame.bottom() < candidate.bottom()) {
        // Centred, the window would reach below the main window.
        placement.placement = PlacementCase::AboveBottom;
        placement.arrowY = height - EdgeArrowOffset;
        placement.origin = QPointF(left, point.y() + EdgeArrowOffset - height);
    } else {
        // Reached when the foot fits but the centred window sticks out at the top or at a side.
        placement.placement = PlacementCase::BelowTop;
        placement.arrowY = EdgeArrowOffset;
        placement.origin = QPointF(left, point.y() - EdgeArrowOffset);
    }
    return placement;
}

// Tells whether transparent pixels will be blended with what is behind the window. Whenever the
// question cannot be settled the answer is true, which makes applyShape leave the window unmasked.
bool QVClientAddWindow::hasCompositor()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>. The
    // calls are looked up at run time, so that nothing links X11 directly.
    using InternAtom = unsigned long (*)(Display *, const char *, int);
    using GetSelectionOwner = unsigned long (*)(Display *, unsigned long);
    using DefaultScreen = int (*)(Display *);
    // The 6 is the library's major version, so the runtime library is found without the
    // development link.
    QLibrary xlib(QStringLiteral("X11"), 6);
    auto internAtom = reinterpret_cast<InternAtom>(xlib.resolve("XInternAtom"));
    auto selectionOwner = reinterpret_cast<GetSelectionOwner>(xlib.resolve("XGetSelectionOwner"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(xlib.resolve("XDefaultScreen"));
    if (!internAtom || !selectionOwner || !defaultScreen)
        return true;
    // The selection is named per screen: screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreen(display));
    // The last argument, 0, lets the server create the atom if it does not exist. The owner is
    // thus what decides: with no compositing manager running, nobody owns the selection.
    const unsigned long atom = internAtom(display, name.constData(), 0);
    return atom != 0 && selectionOwner(display, atom) != 0;
}

// The width passed in is ignored in favour of WindowWidth. The height is only a start, as
// awakeFromNib ends in fitAddressBox, which brings it to WindowHeight plus what the address needs.
QVClientAddWindow::QVClientAddWindow(const QRectF &contentRect)
    : platform::Window(QRectF(contentRect.topLeft(), QSizeF(WindowWidth, contentRect.height())), Borderless)
{
    setKind(Kind::Floating);
    awakeFromNib();
}

QVClientAddWindow::~QVClientAddWindow()
{
    // The monitor and the observer are registered outside the window and would otherwise stay
    // there after it.
    removeMonitors();
}

void QVClientAddWindow::awakeFromNib()
{
    setOpaque(false);
    const QRectF old = contentView() ? contentView()->frame() : QRectF(0, 0, WindowWidth, WindowHeight);
    m_content = new ZVView(QRectF(0, 0, old.width(), old.height()));
    m_content->setFlipped(true);
    m_content->setBackgroundColor(Color::clear());
    setContentView(m_content);

    m_photo = new QVClientPhoto(QRectF(54, 13, 44, 44));
    // The window steps aside while the picture picker is up and comes back when it closes. Opening
    // the picker already counts as an edit, though save writes the photo only if it differs from
    // the snapshot.
    m_photo->willHideImagePicker()->addTarget(this, &QVClientAddWindow::willHide);
    m_photo->willShowImagePicker()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_photo->willShowImagePicker()->addTarget(this, &QVClientAddWindow::willShow);
    m_photo->enterActions()->addTarget(this, &QVClientAddWindow::done);
    m_content->addSubview(m_photo);

    m_nameField = textField(QRectF(114, 17, 136, 20), false);
    m_nameField->field()->setSelectAllOnEditing(true);
    // Typing and leaving the field are handled apart: each text change marks the window edited and
    // may make the client, while the end of editing only refreshes the field's empty mark and
    // colour.
    m_nameField->field()->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_nameField->field()->endEditingActions()->addTarget(this, &QVClientAddWindow::nameTextChanged);
    m_content->addSubview(m_nameField);

    m_companyField = textField(QRectF(114, 37, 136, 20), false);
    m_companyField->field()->setSelectAllOnEditing(true);
    m_companyField->field()->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_companyField->field()->endEditingActions()->addTarget(this, &QVClientAddWindow::companyTextChanged);
    m_content->addSubview(m_companyField);

    m_isACompanyCheck = new ZVButton(QRectF(117, 67, 11, 11));
    m_isACompanyCheck->setImage(named("pay_checkbox.png"));
    m_isACompanyCheck->setDownImage(named("pay_checkbox_selected.png"));
    m_isACompanyCheck->setCanPressDown(true);
    m_isACompanyCheck->setCanUnpress(true);
    m_isACompanyCheck->clickActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_isACompanyCheck->clickActions()->addTarget(this, &QVClientAddWindow::companyChanged);
    m_content->addSubview(m_isACompanyCheck);
    m_content->addSubview(caption(QRectF(135, 63, 136, 20), QStringLiteral("is a company"), 0));

    m_content->addSubview(caption(QRectF(25, 156, 80, 20), QStringLiteral("phone"), 1));
    m_phoneField = textField(QRectF(114, 155, 136, 20), true);
    m_phoneField->field()->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_content->addSubview(m_phoneField);

    m_content->addSubview(caption(QRectF(25, 186, 80, 20), QStringLiteral("email"), 1));
    m_emailField = textField(QRectF(114, 185, 136, 20), true);
    m_emailField->field()->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_content->addSubview(m_emailField);

    m_content->addSubview(caption(QRectF(25, 216, 80, 20), QStringLiteral("tax ID"), 1));
    m_taxField = textField(QRectF(114, 215, 136, 20), true);
    m_taxField->field()->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_content->addSubview(m_taxField);

    m_content->addSubview(caption(QRectF(25, 246, 80, 20), QStringLiteral("currency"), 1));
    m_currencyButton = new QVClientCurrencyPopUp(QRectF(110, 245, 0, 20));
    // Choosing a currency is both an edit and a reason to show the balances again, so the totals
    // change before anything is saved.
    m_currencyButton->currencyChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    m_currencyButton->currencyChangedActions()->addTarget(this, &QVClientAddWindow::updateTotals);
    m_content->addSubview(m_currencyButton);

    m_content->addSubview(caption(QRectF(25, 96, 80, 20), QStringLiteral("street, city,"), 1));
    m_content->addSubview(caption(QRectF(25, 111, 80, 20), QStringLiteral("state, ZIP,"), 1));
    m_content->addSubview(caption(QRectF(25, 126, 80, 20), QStringLiteral("country"), 1));

    // Three lines of the address (street, city and state, ZIP and country)
    // show whole in the box, in the fonts this desktop has.
    m_addressBackground = new QVClientAddWindowAddressBackground(QRectF(110, 89, 144, 65));
    m_addressScroll = new QVClientAddWindowScrollView(QRectF(0, 0, 144, 65));
    m_addressField = new QVClientAddWindowAddressField(QRectF(0, 2, 134, 56));
    if (QVTextView *text = m_addressField->field()) {
        text->textChangedActions()->addTarget(this, &QVClientAddWindow::wasEdited);
    }
    m_addressScroll->setDocumentView(m_addressField);
    m_addressBackground->addSubview(m_addressScroll);
    m_addressBackground->setArea(m_addressField);
    m_content->addSubview(m_addressBackground);
    // The measures fitAddressBox works from. With the frames given above, the box is 65 high and
    // the field ends at 58, which leaves 7 below it.
    m_addressBoxHeight = m_addressBackground->frame().height();
    m_addressRoomBelow = m_addressBoxHeight - m_addressField->frame().bottom();

    m_separator = new QVClientAddWindowSeparator(QRectF(40, 279, WindowWidth - 74, 1));
    m_separator->setAutoresizingMask(platform::View::WidthSizable);
    m_content->addSubview(m_separator);

    m_content->addSubview(
        caption(QRectF(25, 291, 80, 20), QStringLiteral("uninvoiced"), 1, QStringLiteral("ShortLocalizable")));
    m_uninvoicedValue = balanceLabel(QRectF(119, 291, 118, 20));
    m_content->addSubview(m_uninvoicedValue);
    m_content->addSubview(caption(QRectF(25, 307, 80, 20), QStringLiteral("overdue"), 1));
    m_overdueValue = balanceLabel(QRectF(119, 307, 118, 20));
    m_content->addSubview(m_overdueValue);
    m_content->addSubview(caption(QRectF(25, 323, 80, 20), QStringLiteral("paid"), 1));
    m_paidValue = balanceLabel(QRectF(119, 323, 118, 20));
    m_content->addSubview(m_paidValue);
    m_content->addSubview(caption(QRectF(25, 339, 80, 20), QStringLiteral("unpaid"), 1));
    m_unpaidValue = balanceLabel(QRectF(119, 339, 118, 20));
    m_content->addSubview(m_unpaidValue);

    m_doneButton = new ZVButton(QRectF(187, 375, 63, 18));
    m_doneButton->setImage(ZVGraphics::imageFromLeftImage(named("popup_button_left.png"),
                                                          named("popup_button_middle.png"),
                                                          named("popup_button_right.png"), 63, true));
    m_doneButton->setPressedImage(ZVGraphics::imageFromLeftImage(named("popup_button_left_pressed.png"),
                                                                 named("popup_button_middle_pressed.png"),
                                                                 named("popup_button_right_pressed.png"), 63, true));
    if (ZVLabel *title = m_doneButton->label()) {
        title->setText(platform::localized(QStringLiteral("Done")));
        title->setFont(ZVFonts::helveticaWithSize(11));
        title->setColor(kTextGrey);
    }
    m_doneButton->clickActions()->addTarget(this, &QVClientAddWindow::done);
    // The window's default button: Return in a field that leaves it to the
    // window finishes as Done does.
    m_doneButton->setKeyEquivalent(QStringLiteral("\r"));
    m_content->addSubview(m_doneButton);

    // Below the box: what stands lower than its foot (a field's frame takes
    // its focus ring's band above the box's foot).
    const double boxBottom = m_addressBackground->frame().bottom();
    // This has to follow the last addSubview, as a control missing from the list would stay put
    // when the box grows. The centre decides: the "country" caption, at 126 to 146, stays above
    // the box's foot at 154, while "phone", at 156, moves.
    for (platform::View *view : m_content->subviews())
        if (view != m_addressBackground && view->frame().center().y() > boxBottom)
            m_belowAddress.append({QPointer<platform::View>(view), view->frame().y()});
    // Connected only once the base height and the list of controls below exist, since
    // fitAddressBox relies on both.
    connect(m_addressField, &platform::View::frameDidChange, this, [this](platform::View *) { fitAddressBox(); });

    // Comes before fitAddressBox because it sets m_arrowY, which a change of height there draws
    // the arrow with again.
    updateBackgroundWithY(std::round(frame().height() / 2));
    fitAddressBox();
}

// Makes the address box, the controls below it and the window as tall as the address needs, and
// never shorter than the base. If the field's bottom moves from 58 to 88, the box becomes 88 + 7 =
// 95, so the controls below sit 30 lower and the window is 30 taller.
void QVClientAddWindow::fitAddressBox()
{
    if (!m_addressField || !m_addressBackground || !m_addressScroll || m_addressBoxHeight <= 0)
        return;
    const double box = std::max(m_addressBoxHeight, std::ceil(m_addressField->frame().bottom() + m_addressRoomBelow));
    const double extra = box - m_addressBoxHeight;
    // Both heights have to match before the work is skipped. This also ends a call set off by the
    // frame changes made below.
    if (m_addressBackground->frame().height() == box && frame().height() == WindowHeight + extra)
        return;
    QRectF boxFrame = m_addressBackground->frame();
    boxFrame.setHeight(box);
    m_addressBackground->setFrame(boxFrame);
    QRectF scroll = m_addressScroll->frame();
    scroll.setHeight(box);
    m_addressScroll->setFrame(scroll);
    // Positions are reckoned from the stored y, not from the present one, so repeated calls do not
    // add up and the box can shrink back.
    for (const auto &[view, y] : std::as_const(m_belowAddress))
        if (view)
            view->setFrameOrigin(QPointF(view->frame().x(), y + extra));
    // The window grows down from where it stands, its arrow where it was.
    if (frame().height() != WindowHeight + extra) {
        // The content view is resized along with the window, and the background is drawn anew
        // because its picture is made for one exact height.
        setContentSize(QSizeF(WindowWidth, WindowHeight + extra));
        if (m_content)
            m_content->setFrame(QRectF(0, 0, WindowWidth, WindowHeight + extra));
        updateBackgroundWithY(m_arrowY);
    }
    m_addressBackground->setNeedsDisplay(true);
}

// The row's document comes first; the controller's serves when there is no row or the row has
// none. Null is a possible answer, and callers check for it.
QVDocument *QVClientAddWindow::document() const
{
    if (m_clientViewItem)
        if (QVDocument *doc = m_clientViewItem->document())
            return doc;
    return m_controller ? m_controller->document() : nullptr;
}

QString QVClientAddWindow::addressText() const
{
    return m_addressField && m_addressField->field() ? m_addressField->field()->text() : QString();
}

void QVClientAddWindow::setAddressText(const QString &text)
{
    if (m_addressField && m_addressField->field())
        m_addressField->field()->setText(text);
}

// Starts a session. A null client means a new one to be made at the first edit, not an empty
// window; for that there is resetClient. State and client must be set before reload, which chooses
// by them what to show.
void QVClientAddWindow::setClient(QVClient *client)
{
    m_client = client;
    m_state = client ? State::Existing : State::NewClient;
    m_madeClient = false;
    m_choicesToWrite = false;
    m_typedInto.clear();
    reload();
    // Read back from the controls after loading rather than from the client, so that a value a
    // control holds in a slightly different form does not pass for an edit.
    m_shown = shownNow();
    m_edited = false;
}

// Differs from setClient(nullptr) only in the state: under None, commitEditing leaves a hidden
// window alone and wasEdited adopts no client from the row.
void QVClientAddWindow::resetClient()
{
    m_client = nullptr;
    m_state = State::None;
    m_madeClient = false;
    m_choicesToWrite = false;
    m_typedInto.clear();
    reload();
    m_shown = shownNow();
    m_edited = false;
}

// Collects what the controls hold now, for use as the baseline in m_shown or for comparison with
// it. The currency is kept as the object itself, not its code, so the baseline has to be renewed
// when the currencies come from another context.
QVClientAddWindow::Shown QVClientAddWindow::shownNow() const
{
    Shown shown;
    shown.photo = m_photo->image();
    shown.name = m_nameField->field()->text();
    shown.company = m_companyField->field()->text();
    shown.isCompany = m_isACompanyCheck->buttonDown();
    shown.phone = m_phoneField->field()->text();
    shown.email = m_emailField->field()->text();
    shown.taxID = m_taxField->field()->text();
    shown.address = addressText();
    shown.currency = m_currencyButton->selectedCurrency();
    return shown;
}

QString QVClientAddWindow::formatted(const platform::Decimal &amount, const QString &code) const
{
    return ZVFunctions::currencyFormatter(amount, code);
}

// Fills every control from the client or, without one, with blanks and the document's defaults. It
// leaves the snapshot alone, so callers take a new one afterwards.
void QVClientAddWindow::reload()
{
    QVDocument *doc = document();
    m_currencyButton->setDocument(doc);
    if (m_state != State::Existing || !m_client) {
        QVPreferences *preferences = doc ? doc->preferences() : nullptr;
        // No document, no preferences or an unset preference all mean that the new client starts
        // as a person, not a company.
        const bool asCompany = preferences && preferences->newClientAsCompany().value_or(false);
        m_photo->setImage(platform::Image());
        m_photo->setIsCompany(asCompany);
        for (QVTextField *field : {m_nameField, m_companyField, m_phoneField, m_emailField, m_taxField})
            field->field()->setText(QString());
        setAddressText(QString());
        m_isACompanyCheck->setButtonDown(asCompany);
        // The list is rebuilt before a currency is selected in it, here and for an existing client
        // below.
        m_currencyButton->reload();
        // Blank rather than zero: there is no client yet whose balances could be shown.
        for (ZVLabel *label : {m_uninvoicedValue, m_overdueValue, m_paidValue, m_unpaidValue})
            label->setText(QString());
        placeholderStep();
        QVDatabase *database = doc ? doc->database() : nullptr;
        m_currencyButton->setSelectedCurrency(database ? database->getDefaultCurrency() : nullptr);
        return;
    }
    m_photo->setImage(m_client->photoValue());
    m_photo->setIsCompany(m_client->isCompanyValue().value_or(false));
    m_nameField->field()->setText(m_client->fullNameValue());
    m_companyField->field()->setText(m_client->companyValue());
    m_phoneField->field()->setText(m_client->phoneValue());
    m_emailField->field()->setText(m_client->emailValue());
    m_taxField->field()->setText(m_client->taxIDValue());
    setAddressText(m_client->addressValue());
    m_isACompanyCheck->setButtonDown(m_client->isCompanyValue().value_or(false));
    m_currencyButton->reload();
    QVCurrency *currency = m_client->currencyRelationship();
    m_currencyButton->setSelectedCurrency(currency);
    const QString code = currency ? currency->code() : QString();
    m_uninvoicedValue->setText(formatted(m_client->uninvoiced(), code));
    m_overdueValue->setText(formatted(m_client->overdue(), code));
    m_unpaidValue->setText(formatted(m_client->unpaid(), code));
    m_paidValue->setText(formatted(m_client->paid(), code));
    placeholderStep();
}

void QVClientAddWindow::placeholderStep()
{
    struct Entry {
        QVTextField *field;
        bool *mark;
        QString placeholder;
    };
    // Each name field is paired with the flag that records whether it is empty, so both get the
    // same treatment.
    for (const Entry &entry : {Entry{m_nameField, &m_nameEmpty, platform::localized(QStringLiteral("Full Name"))},
                               Entry{m_companyField, &m_companyEmpty, platform::localized(QStringLiteral("Company"))}}) {
        ZVTextField *field = entry.field->field();
        *entry.mark = field->text().isEmpty();
        field->setColor(kTextGrey);
        // The placeholder is drawn while the field is empty and never becomes
        // its text: whatever the caret or selection, typing gives the name alone.
        showPlaceholder(field, entry.placeholder);
    }
}

// Every control's change arrives here. The sender is remembered so that save also writes a text
// that was changed and then typed back to what it had been, which a comparison alone would miss.
void QVClientAddWindow::wasEdited(QObject *sender)
{
    m_edited = true;
    if (sender)
        m_typedInto.insert(sender);
    // Kept as a guarded pointer because making the client can replace the row; it is tested again
    // after the call.
    QPointer<QVClientViewItem> row = m_clientViewItem;
    if (!row)
        return;
    // Asked on each edit while there is a row, not just on the first. What follows adopts the
    // result only if the window was still waiting for a new client.
    row->createObject();
    if (row && m_state == State::NewClient && row->client()) {
        m_client = row->client();
        m_state = State::Existing;
        m_madeClient = true;
        // The kind and the currency were offered as defaults and equal the snapshot, so without
        // this flag save would take them for unchanged and leave them out.
        m_choicesToWrite = true;
    }
}

namespace {

// Refreshes only the mark and the colour. The text itself reaches the client through save.
void endEditing(QVTextField *textField, bool *mark)
{
    ZVTextField *field = textField->field();
    *mark = field->text().isEmpty();
    field->setColor(kTextGrey);
}

} // namespace

void QVClientAddWindow::nameTextChanged(QObject *)
{
    endEditing(m_nameField, &m_nameEmpty);
}

void QVClientAddWindow::companyTextChanged(QObject *)
{
    endEditing(m_companyField, &m_companyEmpty);
}

void QVClientAddWindow::companyChanged(QObject *)
{
    // The photo control follows the check box at once; the client itself learns of the choice in
    // save.
    m_photo->setIsCompany(m_isACompanyCheck->buttonDown());
}

// Shows the balances with the code of the currency chosen in the window, which may not be saved
// yet. The amounts are the client's own and are not converted here; only the code they are
// formatted with changes.
void QVClientAddWindow::updateTotals(QObject *)
{
    QVCurrency *currency = m_currencyButton->selectedCurrency();
    if (!currency) {
        QVDocument *doc = document();
        currency = doc && doc->database() ? doc->database()->getDefaultCurrency() : nullptr;
    }
    // Without a client there is nothing to show.
    if (!m_client || m_state != State::Existing)
        return;
    const QString code = currency ? currency->code() : QString();
    m_uninvoicedValue->setText(formatted(m_client->uninvoiced(), code));
    m_overdueValue->setText(formatted(m_client->overdue(), code));
    m_unpaidValue->setText(formatted(m_client->unpaid(), code));
    m_paidValue->setText(formatted(m_client->paid(), code));
}

// Writes the user's changes to the client and makes the present contents the new baseline. It
// neither hides nor resets the window, so it serves both done and commitEditingInPlace.
void QVClientAddWindow::save(QObject *)
{
    // A window still in the NewClient state has no client to write to, so an entry left untouched
    // creates nothing.
    if (m_state != State::Existing || !m_client)
        return;
    QVDocument *doc = m_clientViewItem ? m_clientViewItem->document() : nullptr;
    // Only what the user changed here is written: the client may hold
    // another program's values by now, and an empty field shown for a
    // value the file does not have stays without one. A client made here
    // takes the choices the window offered it (kind and currency).
    const Shown now = shownNow();
    // A text typed again as it was shown is the user's all the same: the
    // save meets another program's change of it.
    auto typed = [this](QObject *control) { return control && m_typedInto.contains(control); };
    // A text kept as typed while another program's change of it was taken
    // here is typed over that change: the save tells so.
    auto typedOver = [](platform::TextField *field, const std::function<void()> &set) {
        // The mark is static, not tied to a field, so it is put around this one setter and taken
        // off again before the next value is written.
        const bool over = field && field->typedOverChange();
        if (over)
            platform::Context::beginTypedOverChange();
        set();
        if (over)
            platform::Context::endTypedOverChange();
    };
    // The setters below stand between beginTypedValues and endTypedValues. An early return among
    // them would leave the context in the typed state.
    platform::Context *context = m_client->managedObjectContext();
    if (context)
        context->beginTypedValues();
    // The photo goes by comparison alone, so opening the picker and choosing nothing writes
    // nothing.
    if (!(now.photo == m_shown.photo))
        m_client->setPhotoValue(now.photo);
    // The placeholders are never text: the fields hold exactly the names.
    if (now.name != m_shown.name || typed(m_nameField->field()))
        typedOver(m_nameField->field(), [&] { m_client->setFullNameValue(now.name); });
    if (now.company != m_shown.company || typed(m_companyField->field()))
        typedOver(m_companyField->field(), [&] { m_client->setCompanyValue(now.company); });
    // For a new client offered as a company, the box may never be touched: both sides are then
    // true, and only m_choicesToWrite gets the kind written.
    if (now.isCompany != m_shown.isCompany || m_choicesToWrite)
        m_client->setIsCompanyValue(now.isCompany);
    if (now.phone != m_shown.phone || typed(m_phoneField->field()))
        typedOver(m_phoneField->field(), [&] { m_client->setPhoneValue(now.phone); });
    if (now.email != m_shown.email || typed(m_emailField->field()))
        typedOver(m_emailField->field(), [&] { m_client->setEmailValue(now.email); });
    if (now.taxID != m_shown.taxID || typed(m_taxField->field()))
        typedOver(m_taxField->field(), [&] { m_client->setTaxIDValue(now.taxID); });
    if (now.address != m_shown.address || typed(m_addressField->field())) {
        // The address sits in a text view, which the helper above does not accept, so the same
        // pair of calls is spelled out here.
        QVTextView *address = m_addressField->field();
        const bool over = address && address->typedOverChange();
        if (over)
            platform::Context::beginTypedOverChange();
        m_client->setAddressValue(now.address);
        if (over)
            platform::Context::endTypedOverChange();
    }
    if (now.currency != m_shown.currency || m_choicesToWrite)
        m_client->setCurrencyRelationship(now.currency);
    if (context)
        context->endTypedValues();
    // From here on the values just written are the baseline, so a second save without further
    // edits writes no text again.
    m_typedInto.clear();
    m_shown = now;
    m_choicesToWrite = false;
    m_edited = false;
    // Comes after the flags and the snapshot are settled, so whatever this sets off finds no edit
    // of this window outstanding.
    if (doc && doc->managedObjectContext())
        doc->managedObjectContext()->processPendingChanges();
}

// Normally commits by closing the window through done. Only while the document commits ahead of a
// swap does a visible window with a client save and stay open. A hidden window without a session
// does nothing.
void QVClientAddWindow::commitEditing()
{
    if (!isVisible() && m_state == State::None)
        return;
    QVDocument *doc = document();
    if (doc && doc->isCommittingBeforeSwap() && isVisible() && m_state == State::Existing && m_client) {
        commitEditingInPlace();
        return;
    }
    done(nullptr);
}

// Saves, then hands the client to the caller and forgets it along with its row, while the window
// stays on screen. m_state remains Existing with m_client null, the very condition takeClientAgain
// requires. Null is returned when there was nothing to let go of.
QVClient *QVClientAddWindow::letGoOfClient()
{
    if (!isVisible() || m_state != State::Existing || !m_client)
        return nullptr;
    QPointer<QVClientAddWindow> self(this);
    commitEditingInPlace();
    // Committing runs other code, which may destroy the window or end its session, so both are
    // checked before the client is touched.
    if (!self || !m_client)
        return nullptr;
    QVClient *client = m_client;
    m_client = nullptr;
    m_clientViewItem = nullptr;
    // Its currencies go with the context, which a save would otherwise set
    // on the client found again.
    m_currencyButton->forgetCurrencies();
    return client;
}

// The second half of letGoOfClient: puts the client and row found again under the controls without
// reloading their texts.
void QVClientAddWindow::takeClientAgain(QVClient *client, QVClientViewItem *row)
{
    // If the client or the row was not found, or the window is not in the let-go state, it is
    // closed instead of being left open on nothing.
    if (!client || !row || m_state != State::Existing || m_client) {
        done(nullptr);
        return;
    }
    // The controls keep what they show: it is what the client holds. The
    // currencies are listed again from the client's context.
    m_client = client;
    m_clientViewItem = row;
    m_currencyButton->reload();
    m_currencyButton->setSelectedCurrency(client->currencyRelationship());
    // The currency shown is the same one, of the new context.
    m_shown.currency = m_currencyButton->selectedCurrency();
}

// Brings in values that changed in the client while the window is open. A control is updated only
// if it still shows its snapshot value, and the snapshot moves along with it, so save does not
// mistake the new value for the user's edit.
void QVClientAddWindow::takeFollowedValues()
{
    if (!isVisible() || m_state != State::Existing || !m_client || m_client->isDeleted())
        return;
    // Each control the user left alone shows the client as it is now; what
    // the user typed or chose stays as it is.
    auto follow = [this](ZVTextField *field, QString &shown, const QString &value) {
        // If the phone was shown as "100" and the client now has "200", an untouched field takes
        // "200". A field changed to "150", or typed back to "100", is left alone.
        if (m_typedInto.contains(field) || field->text() != shown || shown == value)
            return;
        field->setText(value);
        // Read back from the field, so that the next comparison is with exactly what the field
        // holds.
        shown = field->text();
    };
    follow(m_nameField->field(), m_shown.name, m_client->fullNameValue());
    follow(m_companyField->field(), m_shown.company, m_client->companyValue());
    follow(m_phoneField->field(), m_shown.phone, m_client->phoneValue());
    follow(m_emailField->field(), m_shown.email, m_client->emailValue());
    follow(m_taxField->field(), m_shown.taxID, m_client->taxIDValue());
    // The same test as in follow, written out because the address is a text view.
    if (!m_typedInto.contains(m_addressField->field()) && addressText() == m_shown.address
        && m_client->addressValue() != m_shown.address) {
        setAddressText(m_client->addressValue());
        m_shown.address = addressText();
    }
    const bool isCompany = m_client->isCompanyValue().value_or(false);
    // A check box that differs from the snapshot is the user's choice and stays. Otherwise the
    // box, the photo's company look and the snapshot change together.
    if (m_isACompanyCheck->buttonDown() == m_shown.isCompany && isCompany != m_shown.isCompany) {
        m_isACompanyCheck->setButtonDown(isCompany);
        m_photo->setIsCompany(isCompany);
        m_shown.isCompany = isCompany;
    }
    if (m_photo->image() == m_shown.photo) {
        m_photo->setImage(m_client->photoValue());
        m_shown.photo = m_photo->image();
    }
    if (m_currencyButton->selectedCurrency() == m_shown.currency
        && m_client->currencyRelationship() != m_shown.currency) {
        m_currencyButton->setSelectedCurrency(m_client->currencyRelationship());
        m_shown.currency = m_currencyButton->selectedCurrency();
    }
    // A name may have become empty or been filled in above, so the empty marks are brought up to
    // date; the totals follow because balances and currency may have changed too.
    placeholderStep();
    updateTotals();
}

// The base class goes first, so that save reads the controls after it has dealt with the field
// being edited. That step may also destroy the window, hence the guard.
void QVClientAddWindow::commitEditingInPlace()
{
    QPointer<QVClientAddWindow> self(this);
    platform::Window::commitEditingInPlace();
    if (self && m_edited)
        save(nullptr);
}

// An edit made here counts only when there is a client it can be saved to; beyond that the base
// class decides.
bool QVClientAddWindow::hasEditingUnderWay() const
{
    return (m_edited && m_state == State::Existing && m_client) || platform::Window::hasEditingUnderWay();
}

// Ends the session. The document and the list are picked up early under guards, because the reset
// below drops the row they are found through and the window itself may go away on the way.
void QVClientAddWindow::done(QObject *sender)
{
    QPointer<QVClientAddWindow> self(this);
    QVDocument *doc = m_clientViewItem ? m_clientViewItem->document() : nullptr;
    QPointer<QVDocument> docGuard(doc);
    // Removed first, so that hiding the window or losing activation during the steps below does
    // not call done a second time.
    removeMonitors();
    save(sender);
    orderOut();
    QVClientView *list = docGuard && docGuard->clientsController() ? docGuard->clientsController()->clientView()
                                                                   : nullptr;
    QPointer<QVClientView> listGuard(list);
    // Still NewClient means that no edit ever made a client, so the row added for it is taken out
    // of the list again.
    if (m_state == State::NewClient && listGuard)
        listGuard->deleteNewlyAddedRow();
    if (!self)
        return;
    // Reset while the row is still set, since reload asks document() for the defaults and that
    // looks at the row first. The list is reloaded only after the window has let go of its row.
    resetClient();
    setClientViewItem(nullptr);
    if (listGuard)
        listGuard->reloadData();
    // The add row the keyboard pressed hides while the list reloads, and
    // takes the keyboard along: the list has it, on the client just edited.
    platform::Window *main = listGuard ? listGuard->window() : nullptr;
    // The keyboard goes back only if it was in the list when the window opened and no other view
    // of the main window has it now.
    if (self && m_keyboardWasInList && main && !dynamic_cast<platform::View *>(main->firstResponder()))
        main->makeFirstResponder(listGuard);
    if (self)
        m_keyboardWasInList = false;
}

// ---- Placement, shape and closing ----------------------------------------------------

void QVClientAddWindow::updateBackgroundWithY(double y)
{
    // Composes the window's picture for its present height: the frame starts 10 from the left, and
    // the arrow stands at the left edge, centred on y.
    const double height = frame().height();
    const int width = int(WindowWidth);
    // Remembered so that fitAddressBox can redraw at a new height with the arrow unmoved.
    m_arrowY = y;
    const platform::Image framePicture = ZVGraphics::imageFromTopLeftImage(
        named("w_popup_top_left.png"), named("w_popup_top.png"), named("w_popup_top_right.png"),
        named("w_popup_left.png"), named("w_popup_mid1px.png"), named("w_popup_right.png"),
        named("w_popup_bottom_left.png"), named("w_popup_bottom.png"), named("w_popup_bottom_right.png"),
        QSizeF(WindowWidth - 10, height), true);
    const platform::Image arrow = named("w_popup_left_arrow.png");
    // Rounded up, so that a fractional height does not lose its last row of pixels.
    QImage shape(width, int(std::ceil(height)), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    if (!framePicture.isNull())
        painter.drawImage(QRectF(10, 0, WindowWidth - 10, height), framePicture.toQImage());
    if (!arrow.isNull()) {
        const QSizeF size = arrow.size();
        // Half the arrow's height in whole pixels: a height of 31 gives 16, which puts the top of
        // the arrow at y - 16.
        const double r = std::round(size.height() * 0.5);
        const QRectF arrowRect(0, y - r, size.width(), size.height());
        // The area is emptied before the arrow is drawn, so that where it overlaps the frame it
        // replaces the edge instead of blending with it.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(arrowRect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(arrowRect, arrow.toQImage());
    }
    // Ended by hand, because the image is copied and used below while the painter is still in
    // scope.
    painter.end();
    m_shape = shape;
    m_content->setBackgroundImage(platform::Image::fromQImage(shape));
    m_content->setNeedsDisplay(true);
    // The mask is made from the picture, so it has to follow each new one.
    applyShape();
}

void QVClientAddWindow::applyShape()
{
    // Without a compositor the transparent parts would show black: the
    // window is cut to its shape instead.
    if (hasCompositor() || m_shape.isNull()) {
        // Also removes a mask set at an earlier call, should a compositor have started since.
        clearMask();
        return;
    }
    // The mask has one bit per pixel, so half-transparent edge pixels end up either in or out, and
    // the outline is harder than the picture's.
    const QImage alpha = m_shape.createAlphaMask();
    setMask(QRegion(QBitmap::fromImage(alpha)));
}

// Opens the window beside a point given in the same coordinates as the main window's frame. The
// client has to be set beforehand, since a long address changes the height the placement is worked
// out from.
void QVClientAddWindow::showAtPoint(const QPointF &point)
{
    QVDocument *doc = document();
    platform::Window *mainWindow = doc ? doc->mainWindow() : nullptr;
    const QRectF mainFrame = mainWindow ? mainWindow->frame() : QRectF();
    const Placement placement = placementForPoint(point, frame().size(), mainFrame);
    updateBackgroundWithY(placement.arrowY);
    QVClientView *list = doc && doc->clientsController() ? doc->clientsController()->clientView() : nullptr;
    auto *keyboard = mainWindow ? dynamic_cast<platform::View *>(mainWindow->firstResponder()) : nullptr;
    // Noted before this window takes the keyboard; done uses it to decide whether to give it back.
    // The list itself and the views inside it both count.
    m_keyboardWasInList = list && keyboard && (keyboard == list || keyboard->isDescendantOf(list));
    makeFirstResponder(m_nameField->field());
    setFrameOrigin(placement.origin);
    // It belongs to the list of clients: a row is made again as it changes,
    // the list stays while its screen shows.
    setOwnerView(list);
    makeKeyAndOrderFront();
    makeFirstResponder(m_nameField->field());
    // An id of 0 means that none is installed. Showing an open window again therefore moves it
    // without adding a second monitor; the observer below follows the same rule.
    if (m_localMonitor == 0) {
        using platform::Application;
        const unsigned long long mask = Application::maskForType(Event::LeftMouseDown)
            | Application::maskForType(Event::RightMouseDown) | Application::maskForType(Event::KeyDown)
            | Application::maskForType(Event::ScrollWheel) | Application::maskForType(Event::OtherMouseDown);
        QPointer<QVClientAddWindow> self(this);
        m_localMonitor = platform::EventMonitor::shared()->addLocalMonitor(mask, [self](const Event &event) {
            if (!self)
                return true;
            self->closeOnEvent(event);
            return true;
        });
    }
    if (m_resignObserver == 0) {
        // A press in another application shows here as our application
        // losing activation.
        QPointer<QVClientAddWindow> self(this);
        m_resignObserver = platform::NotificationCenter::defaultCenter().addObserver(
            static_cast<const void *>(this),
            QString::fromLatin1(platform::EventMonitor::applicationDidResignActiveNotification), nullptr,
            [self](const platform::Notification &) {
                // The picture taker may take activation away while it is in use, and that must not
                // close the window waiting for its picture.
                if (self && !QVClientPhoto::isPictureTakerVisible())
                    self->done(nullptr);
            });
    }
}

// Hides the window without saving or resetting, unlike done: the client, the snapshot and what was
// typed are all kept. Only the monitors go, so events elsewhere no longer reach a hidden window.
void QVClientAddWindow::closeForAnotherState()
{
    if (!isVisible() || !isTransient())
        return;
    removeMonitors();
    orderOut();
}

// The ids are set back to 0, so a second call does nothing. That matters because done,
// closeForAnotherState and the destructor each call this.
void QVClientAddWindow::removeMonitors()
{
    if (m_localMonitor != 0) {
        platform::EventMonitor::shared()->removeMonitor(m_localMonitor);
        m_localMonitor = 0;
    }
    if (m_resignObserver != 0) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_resignObserver);
        m_resignObserver = 0;
    }
}

// Decides whether an event ends the session: a press or scroll outside does, and so does Escape,
// in whichever window it is typed. Other keys never do. The event is handed back unchanged.
const Event &QVClientAddWindow::closeOnEvent(const Event &event)
{
    if (QVClientPhoto::isPictureTakerVisible())
        return event;
    // A press in the currency menu the window opened is meant for it: the
    // menu is a top-level of its own, found by its place on the screen.
    if (!event.window() && event.type() != Event::KeyDown && m_currencyButton->menu()->showsAtScreenPoint(event.locationInWindow()))
        return event;
    bool inside = false;
    // A scroll over this window can arrive addressed to another one, so it is judged by its place.
    // An event without a window carries screen coordinates already, while others are converted
    // first.
    if (event.type() == Event::ScrollWheel && event.window() != this) {
        const QPointF screen = event.window() ? event.window()->convertPointToScreen(event.locationInWindow())
                                              : event.locationInWindow();
        const QPointF local = convertPointFromScreen(screen);
        inside = m_content && m_content->bounds().contains(local);
    }
    if (event.window() != this && event.type() != Event::KeyDown && !inside)
        done(nullptr);
    else if (event.type() == Event::KeyDown && event.keyCode() == Event::KeyEscape)
        done(nullptr);
    return event;
}

void QVClientAddWindow::willShow(QObject *)
{
    // Hidden only: the monitors and the session stay, and closeOnEvent ignores events while the
    // picture taker is visible.
    orderOut();
}

void QVClientAddWindow::willHide(QObject *)
{
    makeKeyAndOrderFront();
}

void QVClientAddWindow::hide()
{
    // Just cancels the picture taker; this method does not itself order the window out or end its
    // session.
    QVClientPhoto::cancelPictureTaker();
}
