/*
 * Runs one preferences window for whichever document setPrefDoc has bound. build makes the panes
 * and sheets once; reload then drops the rows of a former document, decides which panes may open
 * and fills the one shown. Edits come back through registered actions and text field callbacks,
 * are written to the document's preferences and database, and are followed by notifications or a
 * reload of its screens. Values remembered when a pane was filled tell the user's changes from
 * fields left alone. Sheets ask the follow-up questions, and a worker thread fetches exchange
 * rates that the main thread stores.
 */
#include "preferences/QVPreferencesController.h"

#include "model/QVContextDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobalPreferences.h"
#include "app/QVGroupsController.h"
#include "app/QVController.h"
#include "app/QVExchangeRates.h"
#include "controls/DWPhotoImage.h"
#include "controls/QVStandartTimeField.h"
#include "kit/FHCheckboxButton.h"
#include "kit/QVFlippedView.h"
#include "kit/ZVActionList.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVFunctions.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "platform/services/CalendarStore.h"
#include "platform/store/Predicate.h"
#include "platform/store/Context.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SecureTextField.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/projects/QVTimersPool.h"

using platform::Decimal;

// These identifiers serve both as tab identifiers and as the value kept under LastPaneKey. If one
// is changed, a pane stored under the former text is no longer found among the tabs, and
// lastUsedPane falls back to General.
const QString QVPreferencesController::GeneralPane = QStringLiteral("preferencesGeneral.png");
const QString QVPreferencesController::TaxesPane = QStringLiteral("preferencesTaxes.png");
const QString QVPreferencesController::CalendarPane = QStringLiteral("preferencesICal.png");
const QString QVPreferencesController::CloudPane = QStringLiteral("preferencesICloud.png");
const QString QVPreferencesController::MyInfoPane = QStringLiteral("preferencesMyInfo.png");
const QString QVPreferencesController::CurrenciesPane = QStringLiteral("preferencesCurrencies.png");
const QString QVPreferencesController::SecurityPane = QStringLiteral("preferencesSecurity.png");
const QString QVPreferencesController::LastPaneKey = QStringLiteral("QVPreferencesLastPane");
const QString QVPreferencesController::TaxesChangedNotification = QStringLiteral("TaxesChangedNotification");
const QString QVPreferencesController::TaxesEnableDisableNotification =
    QStringLiteral("TaxesEnableDisableNotification");

namespace {

constexpr double WindowWidth = 560;
// Names of the dynamic properties that tie a table cell's control to its column and row. The taxes
// cells carry both; a valid column property is also how the text callbacks tell a tax cell from
// the fields of a pane or a sheet.
const char *const ColumnProperty = "prefsColumn";
const char *const RowProperty = "prefsRow";
const QString CurrenciesChangedNotification = QStringLiteral("CurrenciesChangedNotification");

// The key is read as Latin-1, so a key passed here has to stay within that range; a UTF-8 sequence
// would be split into separate characters and the lookup would then ask for another key.
QString localizedString(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

// The texts of My Info in the order of the pane's fields: where each is
// read from and written to.
struct MyInfoText {
    QString (QVPreferences::*get)() const;
    void (QVPreferences::*set)(const QString &);
};
// The index is the link between three places: this table, the lines array in buildMyInfoPane and
// m_infoFields, which is appended in that order. Index 3, for instance, is the e-mail in each of
// them. A new row has to be put at the same place in both arrays, or a field would be saved into
// its neighbour's setting.
const MyInfoText myInfoTexts[] = {
    {&QVPreferences::infoFirstName, &QVPreferences::setInfoFirstName},
    {&QVPreferences::infoLastName, &QVPreferences::setInfoLastName},
    {&QVPreferences::infoPhone, &QVPreferences::setInfoPhone},
    {&QVPreferences::infoEmail, &QVPreferences::setInfoEmail},
    {&QVPreferences::infoAddressStreet, &QVPreferences::setInfoAddressStreet},
    {&QVPreferences::infoAddressPostalCode, &QVPreferences::setInfoAddressPostalCode},
    {&QVPreferences::infoAddressCity, &QVPreferences::setInfoAddressCity},
    {&QVPreferences::infoAddressCountry, &QVPreferences::setInfoAddressCountry},
    {&QVPreferences::infoCompany, &QVPreferences::setInfoCompany},
    {&QVPreferences::infoCompanyID, &QVPreferences::setInfoCompanyID},
    {&QVPreferences::infoTaxID, &QVPreferences::setInfoTaxID},
};
constexpr int MyInfoTextCount = int(std::size(myInfoTexts));

// The document's My Info text of the pane's field `i`, a missing one empty.
QString myInfoText(const QVPreferences *prefs, int i)
{
    // Taken out of the table before the call, as in myInfoSave.
    const auto get = myInfoTexts[i].get;
    const QString text = (prefs->*get)();
    return text.isNull() ? QString() : text;
}

// The bound document's writes stay out of its undo history; switching the
// registration back on marks the document as changed.
class UndoOff {
public:
    explicit UndoOff(QVDatabase *database) : m_database(database)
    {
        // A null database makes the whole object do nothing, so callers can pass database()
        // straight in without checking whether a document is open.
        if (m_database)
            m_database->disableUndoRegistration();
    }
    // Registration comes back on at the end of the scope, early returns included. Code that should
    // see a settled document, such as a reload of its screens, is therefore placed after the
    // closing brace in several methods below.
    ~UndoOff()
    {
        if (m_database)
            m_database->enableUndoRegistration();
    }
    // A copy would switch registration back on a second time when it is destroyed, without having
    // switched it off.
    UndoOff(const UndoOff &) = delete;
    UndoOff &operator=(const UndoOff &) = delete;

private:
    QVDatabase *m_database;
};

// Makes a text field that behaves as plain text: it cannot be edited or selected and draws no
// frame or background. The pane gets it as a subview, and the pointer is returned so that callers
// can add word wrap, a colour or a later text.
platform::TextField *makeLabel(platform::View *pane, const QRectF &frame, const QString &text,
                               platform::TextAlignment alignment = platform::TextAlignment::Right)
{
    auto *label = new platform::TextField(frame);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setBordered(false);
    label->setDrawsBackground(false);
    label->setFont(platform::Font::systemFont(13));
    label->setAlignment(alignment);
    label->setStringValue(text);
    pane->addSubview(label);
    return label;
}

// The delegate passed in is what connects typing to the controller: controlTextDidChange and
// controlTextDidEndEditing receive the field and tell by its identity, its superview or its
// properties what has to be saved.
platform::TextField *makeField(platform::View *pane, const QRectF &frame, platform::TextFieldDelegate *delegate)
{
    auto *field = new platform::TextField(frame);
    field->setBezeled(true);
    field->setDrawsBackground(true);
    field->setBackgroundColor(platform::Color::deviceWhite(1, 1));
    field->setFont(platform::Font::systemFont(13));
    field->setDelegate(delegate);
    pane->addSubview(field);
    return field;
}

// Unlike makeField, this sets no delegate, so typing a password does not run through the
// controller's text callbacks. The password sheets read these fields when OK is pressed.
platform::SecureTextField *makeSecureField(platform::View *pane, const QRectF &frame)
{
    auto *field = new platform::SecureTextField(frame);
    field->setBezeled(true);
    field->setDrawsBackground(true);
    field->setBackgroundColor(platform::Color::deviceWhite(1, 1));
    field->setFont(platform::Font::systemFont(13));
    pane->addSubview(field);
    return field;
}

// The action is a name that has to match one registered with registerAction, in build or later.
// Target and name are stored here without a check, so a misspelt name shows up only when the
// button is pressed.
platform::Button *makeButton(platform::View *pane, const QRectF &frame, const QString &title,
                             platform::Responder *target, const QByteArray &action)
{
    auto *button = new platform::Button(frame);
    button->setButtonType(platform::Button::ButtonType::MomentaryLight);
    button->setBordered(true);
    button->setImagePosition(platform::Button::ImagePosition::NoImage);
    button->setHighlightsBy(platform::Button::PushInCellMask);
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    pane->addSubview(button);
    return button;
}

// A sheet's OK, which Return presses too, and its Cancel, which Escape does.
platform::Button *makeOkButton(platform::View *pane, const QRectF &frame, platform::Responder *target,
                               const QByteArray &action)
{
    platform::Button *button = makeButton(pane, frame, localizedString("OK"), target, action);
    button->setKeyEquivalent(QStringLiteral("\r"));
    return button;
}

platform::Button *makeCancelButton(platform::View *pane, const QRectF &frame, platform::Responder *target,
                                   const QByteArray &action)
{
    platform::Button *button = makeButton(pane, frame, localizedString("Cancel"), target, action);
    button->setKeyEquivalent(QStringLiteral("\x1b"));
    return button;
}

// The box is a fixed 16 points square, centred in the height of the frame, with the title as a
// separate label 22 points further right. In a frame 20 high the box sits (20 - 16) / 2 = 2 points
// below the top. The returned pointer is the box, so setEnabled on it leaves the label as it is.
FHCheckboxButton *makeCheckBox(platform::View *pane, const QRectF &frame, const QString &title,
                               platform::Responder *target, const QByteArray &action)
{
    auto *box = new FHCheckboxButton(QRectF(frame.x(), frame.y() + (frame.height() - 16) / 2, 16, 16));
    box->awakeFromNib();
    box->setImagePosition(platform::Button::ImagePosition::ImageOnly);
    box->setTarget(target);
    box->setAction(action);
    pane->addSubview(box);
    makeLabel(pane, QRectF(frame.x() + 22, frame.y(), frame.width() - 22, frame.height()), title,
              platform::TextAlignment::Left);
    return box;
}

// Whatever state is not Off counts as on, so a mixed state would read as true. A null box reads as
// off.
bool isOn(const platform::Button *box)
{
    return box && box->state() != platform::Button::OffState;
}

void setOn(platform::Button *box, bool on)
{
    if (box)
        box->setState(on ? platform::Button::OnState : platform::Button::OffState);
}

// A sheet is a window of its own with a flipped content view, so the frames in buildSheets are
// counted from the top left. The delegate is the controller for each sheet too, which is why the
// window callbacks compare the window they get with m_window.
platform::Window *makeSheet(const QSizeF &size, platform::WindowDelegate *delegate)
{
    auto *sheet = new platform::Window(QRectF(QPointF(0, 0), size), platform::Window::Titled);
    auto *content = new QVFlippedView(QRectF(QPointF(0, 0), size));
    sheet->setContentView(content);
    sheet->setDelegate(delegate);
    return sheet;
}

// Builds the scroll view, the header and the table together and returns the table, while the pane
// receives the scroll view. The header takes 23 points, so the table starts 23 points lower than
// the frame: 213 of the 236 points for the taxes.
platform::ViewTableView *makeTable(platform::View *pane, const QRectF &frame, platform::TableViewDataSource *source,
                                   platform::TableViewDelegate *delegate)
{
    auto *scrollView = new platform::ScrollView(frame);
    scrollView->setHasVerticalScroller(true);
    scrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    auto *table = new platform::ViewTableView(QRectF(0, 0, frame.width(), frame.height() - 23));
    table->setRowHeight(20);
    table->setAllowsEmptySelection(true);
    table->setAllowsMultipleSelection(false);
    // A table of text: a click selects a row, drawn selected, and a click
    // into the selected row edits the field clicked.
    table->setSelectionHighlightStyle(platform::ViewTableView::SelectionHighlightStyle::Regular);
    table->setCellViewsTakeFirstClick(false);
    auto *header = new platform::TableHeaderView(QRectF(0, 0, frame.width(), 23));
    header->setTableView(table);
    table->setHeaderView(header);
    table->setDataSource(source);
    table->setDelegate(delegate);
    scrollView->setDocumentView(table);
    pane->addSubview(scrollView);
    return table;
}

// Gives a currency without a title a visible name, so that its row in the default currency's menu
// can still be seen and picked. A null currency gives an empty text.
QString currencyTitle(const QVCurrency *currency)
{
    if (!currency)
        return QString();
    return currency->title().isEmpty() ? localizedString("No Name") : currency->title();
}

// Writes a rate number only when it changes, so that an unchanged rate does
// not mark the record as changed.
void writeOneFromInTo(QVCurrencyRate *rate, const Decimal &value)
{
    // The new value is wrapped in an optional for the comparison, so a rate that has no number yet
    // differs from it and gets written. A null rate is skipped, which lets the callers pass on
    // what the database answered.
    if (rate && rate->oneFromInTo() != std::optional<Decimal>(value))
        rate->setOneFromInTo(value);
}

void writeInFromOneTo(QVCurrencyRate *rate, const Decimal &value)
{
    if (rate && rate->inFromOneTo() != std::optional<Decimal>(value))
        rate->setInFromOneTo(value);
}

} // namespace

// ---- The one controller ----------------------------------------------------------------------

namespace {

// Lives for the process; its window must not outlive the application object
// in a static's destructor.
QVPreferencesController *g_preferencesController = nullptr;

// Selects the whole text when a line editor gets the focus. The filter is a child of the editor it
// watches, so it goes away with it and nobody has to keep the pointer.
class SelectsAllOnFocus : public QObject {
public:
    explicit SelectsAllOnFocus(QLineEdit *editor)
        : QObject(editor)
        , m_editor(editor)
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // After the click that gave the focus has placed the caret.
        if (event->type() == QEvent::FocusIn) {
            // The selection waits for the next turn of the event loop. By then the editor may be
            // destroyed or have lost the focus again, hence the guarded pointer and the check;
            // selecting without it could mark text in a field the user has already left.
            QPointer<QLineEdit> editor(m_editor);
            QTimer::singleShot(0, this, [editor] {
                if (editor && editor->hasFocus())
                    editor->selectAll();
            });
        }
        // False lets the event go on to the editor, which still has to handle its own focus
        // change.
        return false;
    }

private:
    QPointer<QLineEdit> m_editor;
};

} // namespace

QVPreferencesController *QVPreferencesController::sharedInstance()
{
    if (!g_preferencesController) {
        // The pointer is set before build runs, so code called while the window is being built
        // that asks for the instance gets this one and does not start a second.
        g_preferencesController = new QVPreferencesController();
        g_preferencesController->build();
        // Built late, it stands for the document whose window was key last,
        // as if it had been there when that window became key.
        if (QVDocument *document = QVDocument::lastKeyDocument()) {
            // The binding comes before hardReload, since reload looks at the bound document to
            // decide which panes may open and what to fill them with.
            g_preferencesController->setPrefDoc(document);
            g_preferencesController->hardReload();
        }
    }
    return g_preferencesController;
}

// Answers null until sharedInstance has run, so a caller can tell an open preferences controller
// about a change without building the whole window for it.
QVPreferencesController *QVPreferencesController::existingInstance()
{
    return g_preferencesController;
}

QVPreferencesController::QVPreferencesController() = default;

QVPreferencesController::~QVPreferencesController()
{
    delete m_window;
}

QVDocument *QVPreferencesController::prefDoc() const
{
    return qobject_cast<QVDocument *>(m_prefDoc.data());
}

void QVPreferencesController::setPrefDoc(QVDocument *document)
{
    m_prefDoc = document;
}

// The gate for the document's data: null when nothing is bound and also while the bound document
// is locked with its password. settings, database and post go through it, so a locked document's
// values are neither shown nor written by the panes that use them.
QVDocument *QVPreferencesController::openDoc() const
{
    QVDocument *document = prefDoc();
    return document && !document->isLockedWithPassword() ? document : nullptr;
}

QVPreferences *QVPreferencesController::settings() const
{
    QVDocument *document = openDoc();
    return document ? document->preferences() : nullptr;
}

QVDatabase *QVPreferencesController::database() const
{
    QVDocument *document = openDoc();
    return document ? document->database() : nullptr;
}

// Goes past the lock on purpose of its callers: the Security pane has to reach a locked document's
// preferences to change or remove the password. Code for the other panes should use settings
// instead, which stops at the lock.
QVPreferences *QVPreferencesController::passwordSettings() const
{
    QVDocument *document = prefDoc();
    return document ? document->preferences() : nullptr;
}

QVDatabase *QVPreferencesController::passwordDatabase() const
{
    QVDocument *document = prefDoc();
    return document ? document->database() : nullptr;
}

// The document is sent along as the notification's object, so observers can tell which document
// changed. With no open document nothing is posted.
void QVPreferencesController::post(const QString &name)
{
    if (QVDocument *document = openDoc())
        platform::NotificationCenter::defaultCenter().postNotificationName(name, document);
}

void QVPreferencesController::beep()
{
    // The count goes up even when there is no application object to make a sound, so a refused
    // input can be noticed without hearing it.
    ++m_beeps;
    if (platform::Application *app = platform::Application::existing())
        app->beep();
}

// ---- Building the window ---------------------------------------------------------------------

void QVPreferencesController::build()
{
    const double height = 250;
    m_window = new platform::Window(QRectF(0, 0, WindowWidth, height),
                                    platform::Window::Titled | platform::Window::Closable);
    m_window->setDelegate(this);
    m_window->setWindowController(this);
    auto *content = new QVFlippedView(QRectF(0, 0, WindowWidth, height));
    content->setAutoresizesSubviews(true);
    m_window->setContentView(content);

    m_panel = new YRPrefsPanel(QRectF(0, 0, WindowWidth, YRPrefsPanel::Height));
    content->addSubview(m_panel);
    m_tabs = new platform::TabView(QRectF(0, YRPrefsPanel::Height, WindowWidth, height - YRPrefsPanel::Height));
    m_tabs->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    content->addSubview(m_tabs);

    struct Pane {
        QString identifier;
        const char *label;
        platform::View *view;
    };
    // The order here is the order of the tabs, and the index used by m_panel->changePanes comes
    // from it. The pane views are built as the array is filled, so their member pointers are set
    // once it is complete.
    const Pane panes[] = {
        {GeneralPane, "General", buildGeneralPane()},
        {TaxesPane, "Taxes", buildTaxesPane()},
        {CalendarPane, "Calendar", buildCalendarPane()},
        {MyInfoPane, "My Info", buildMyInfoPane()},
        {CurrenciesPane, "Currencies", buildCurrenciesPane()},
        {SecurityPane, "Security", buildSecurityPane()},
        {CloudPane, "Sync", buildCloudPane()},
    };
    for (const Pane &pane : panes) {
        platform::TabView::Item *item = m_tabs->addTabViewItem(pane.identifier, pane.view);
        item->setLabel(localizedString(pane.label));
    }
    buildSheets();

    m_panel->setTabView(m_tabs);
    // Runs before the switch, while the tab being left is still the selected one. That matters
    // because checkIfICalPreferencesHasChanged stops unless the calendar pane is the current one.
    m_panel->setWillChangePanes([this] {
        if (prefDoc())
            storeChangesOfShownPanes();
    });
    // Selecting a pane is what fills it: this callback calls reload, which reads the selected tab.
    // That is why reload itself can select another pane and return, leaving the filling to the
    // nested call.
    m_panel->setDidSelectPane([this] {
        reload();
        placeKeyboardInShownPane();
    });
    // The panel asks for the number of custom lines, so it can take the variable part of My Info
    // into account when it works out the window's height.
    m_panel->setCustomLineCount([this] { return int(m_infoCustomFields.size()); });
    m_panel->awake();

    // Maps the action names used by the buttons and check boxes to methods without parameters.
    // Actions that need the sender or a decision first are registered separately below.
    const std::pair<const char *, void (QVPreferencesController::*)()> actions[] = {
        {"saveGeneralShowPreferences:", &QVPreferencesController::saveGeneralShowPreferences},
        {"taxesEnableDisable:", &QVPreferencesController::taxesEnableDisable},
        {"taxesCombineChanged:", &QVPreferencesController::taxesCombineChanged},
        {"taxesAdd:", &QVPreferencesController::taxesAdd},
        {"taxesRemove:", &QVPreferencesController::taxesRemove},
        {"myInfoSave:", &QVPreferencesController::myInfoSave},
        {"myInfoUpdateFromAddressBook:", &QVPreferencesController::myInfoUpdateFromAddressBook},
        {"myInfoCloseCantFindCardWindow:", &QVPreferencesController::myInfoCloseCantFindCardWindow},
        {"currenciesAdd:", &QVPreferencesController::currenciesAdd},
        {"currenciesAddOk:", &QVPreferencesController::currenciesAddOk},
        {"currenciesAddCancel:", &QVPreferencesController::currenciesAddCancel},
        {"currenciesRemove:", &QVPreferencesController::currenciesRemove},
        {"currenciesDefaultChanged:", &QVPreferencesController::currenciesDefaultChanged},
        {"currenciesStartDownloading:", &QVPreferencesController::currenciesStartDownloading},
        {"currenciesStopDownloading:", &QVPreferencesController::currenciesStopDownloading},
        {"currenciesManualOk:", &QVPreferencesController::currenciesManualOk},
        {"currenciesManualCancel:", &QVPreferencesController::currenciesManualCancel},
        {"currenciesUpdateOk:", &QVPreferencesController::currenciesUpdateOk},
        {"currenciesUpdateCancel:", &QVPreferencesController::currenciesUpdateCancel},
        {"iCalSyncEnableDisable:", &QVPreferencesController::iCalSyncEnableDisable},
        {"iCalCreateOK:", &QVPreferencesController::iCalCreateOK},
        {"iCalCreateCancel:", &QVPreferencesController::iCalCreateCancel},
        {"iCalRemoveEventsYES:", &QVPreferencesController::iCalRemoveEventsYES},
        {"iCalRemoveEventsNO:", &QVPreferencesController::iCalRemoveEventsNO},
        {"iCalKeepDuplicatesYES:", &QVPreferencesController::iCalKeepDuplicatesYES},
        {"iCalKeepDuplicatesNO:", &QVPreferencesController::iCalKeepDuplicatesNO},
        {"securitySetChangePassword:", &QVPreferencesController::securitySetChangePassword},
        {"securityRemovePassword:", &QVPreferencesController::securityRemovePassword},
        {"securitySetPasswordOK:", &QVPreferencesController::securitySetPasswordOK},
        {"securitySetPasswordCancel:", &QVPreferencesController::securitySetPasswordCancel},
        {"securityChangePasswordOK:", &QVPreferencesController::securityChangePasswordOK},
        {"securityChangePasswordCancel:", &QVPreferencesController::securityChangePasswordCancel},
        {"securityRemovePasswordOK:", &QVPreferencesController::securityRemovePasswordOK},
        {"securityRemovePasswordCancel:", &QVPreferencesController::securityRemovePasswordCancel},
    };
    for (const auto &[name, method] : actions) {
        // The method pointer is copied into a plain variable because a structured binding cannot
        // be captured by a lambda before C++20.
        auto handler = method;
        registerAction(QByteArray(name), [this, handler](QObject *) { (this->*handler)(); });
    }
    // The last item of the menu carries the text "new" where the others carry a calendar's uid.
    // Picking it opens the sheet for a name and stores nothing yet; any other pick is compared
    // with the stored choice straight away.
    registerAction(QByteArrayLiteral("iCalCalendarChosen:"), [this](QObject *) {
        platform::MenuItem *item = m_iCalCalendarButton->selectedItem();
        if (item && item->representedObject().toString() == QStringLiteral("new"))
            createCalendar();
        else
            saveCalendarUID();
    });
    // The Swap button turns the direction round: 0 becomes 1 and 1 becomes 0. The method called
    // then reads the stored rate for that direction into the field, so a number typed but not
    // confirmed is replaced.
    registerAction(QByteArrayLiteral("currenciesManualMatrixChanged:"), [this](QObject *) {
        currenciesManualMatrixChanged(m_manualRow == 0 ? 1 : 0);
    });
    registerAction(QByteArrayLiteral("currenciesNewTitlePicked:"), [this](QObject *sender) {
        auto *item = qobject_cast<platform::MenuItem *>(sender);
        if (!item)
            return;
        // A title picked from the list is copied into the title field first, since the code is
        // looked up from that field. The argument true skips the guessing that typed text gets,
        // because the title comes from the list itself.
        m_currenciesNewTitle->setStringValue(item->title());
        updateCurrenciesCodeFromSelection(true);
    });
}

platform::View *QVPreferencesController::buildGeneralPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 192));
    makeLabel(pane, QRectF(20, 14, 150, 20), localizedString("Show in sidebar:"));
    // The order has to match the flags in fillGeneralPane and the setters in
    // saveGeneralShowPreferences, which address the boxes by index. Clients is index 4, for
    // example: column 4 % 3 = 1 at x 300, row 4 / 3 = 1 at y 38.
    const char *titles[] = {"Invoices", "Recurring Invoices", "Inventory", "Projects", "Clients", "Reports"};
    for (int i = 0; i < 6; ++i) {
        // Three columns, the middle one wide enough for "Recurring Invoices".
        const double xs[] = {180, 300, 450};
        const double widths[] = {115, 145, 105};
        const double y = 14 + (i / 3) * 24;
        m_generalShow[i] = makeCheckBox(pane, QRectF(xs[i % 3], y, widths[i % 3], 20), localizedString(titles[i]),
                                        this, "saveGeneralShowPreferences:");
    }
    makeLabel(pane, QRectF(20, 70, 150, 20), localizedString("Next invoice number:"));
    m_invoiceStartNumber = makeField(pane, QRectF(180, 69, 140, 22), this);
    makeLabel(pane, QRectF(20, 102, 150, 20), localizedString("Idle time (h:mm):"));
    // Built by hand because makeField makes a plain text field. The controller is its delegate,
    // and controlTextDidEndEditing saves it together with the check boxes when editing ends, not
    // at each keystroke.
    m_idleTimeField = new QVStandartTimeField(QRectF(180, 101, 70, 22));
    m_idleTimeField->setBezeled(true);
    m_idleTimeField->setDrawsBackground(true);
    m_idleTimeField->setBackgroundColor(platform::Color::deviceWhite(1, 1));
    m_idleTimeField->setFont(platform::Font::systemFont(13));
    m_idleTimeField->setDelegate(this);
    pane->addSubview(m_idleTimeField);
    m_idleDetectionNote = makeLabel(pane, QRectF(260, 102, 290, 20),
                                    localizedString("This desktop cannot tell when you are away."), platform::TextAlignment::Left);
    m_idleDetectionNote->setTextColor(platform::Color::deviceWhite(0.4, 1));
    m_addClientAsCompany =
        makeCheckBox(pane, QRectF(180, 134, 300, 20), localizedString("Add new clients as companies"), this,
                     "saveGeneralShowPreferences:");
    return pane;
}

platform::View *QVPreferencesController::buildTaxesPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 342));
    m_taxesEnabled = makeCheckBox(pane, QRectF(20, 12, 300, 20), localizedString("Enable taxes"), this, "taxesEnableDisable:");
    m_taxesCombined = makeCheckBox(pane, QRectF(20, 36, 520, 20), localizedString("Compute the second tax on the amount with taxes"),
                                   this, "taxesCombineChanged:");
    m_taxesTable = makeTable(pane, QRectF(20, 64, 520, 236), this, this);
    m_taxesTable->addTableColumn(QStringLiteral("name"), 340)->setTitle(localizedString("Name"));
    m_taxesTable->addTableColumn(QStringLiteral("percent"), 160)->setTitle(localizedString("Rate"));
    m_taxesAdd = makeButton(pane, QRectF(20, 306, 28, 24), QStringLiteral("+"), this, "taxesAdd:");
    m_taxesRemove = makeButton(pane, QRectF(50, 306, 28, 24), QStringLiteral("\u2212"), this, "taxesRemove:");
    // The add and remove buttons keep their distance to the bottom edge, while the table above
    // them takes up the change in height when the window is resized.
    m_taxesAdd->setAutoresizingMask(platform::View::MinYMargin);
    m_taxesRemove->setAutoresizingMask(platform::View::MinYMargin);
    return pane;
}

platform::View *QVPreferencesController::buildCloudPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 92));
    makeLabel(pane, QRectF(20, 20, 520, 40),
              localizedString("Documents are not synchronised through a cloud storage here: keep them in a folder that you "
                 "synchronise yourself."),
              platform::TextAlignment::Left)
        ->setLineBreakMode(platform::LineBreakMode::WordWrap);
    return pane;
}

platform::View *QVPreferencesController::buildMyInfoPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 390));
    m_myInfoPane = pane;
    m_infoPhoto = new DWPhotoImage(QRectF(20, 16, 120, 120));
    m_infoPhoto->awakeFromNib();
    m_infoPhoto->imageChangedActions()->addTarget(this, &QVPreferencesController::photoChanged);
    pane->addSubview(m_infoPhoto);

    // One entry for each text of My Info, with the place of its field. The loop below appends the
    // fields in this order, which is the order in which myInfoTexts reads and writes them.
    struct Line {
        const char *label;
        double x;
        double y;
        double width;
    };
    // First name, last name, phone, e-mail, street, postal code, city,
    // country, company, company ID, tax ID: the saving order.
    const Line lines[] = {
        {"First Name", 250, 16, 290},   {"Last Name", 250, 44, 290},   {"Phone", 250, 72, 290},
        {"E-mail", 250, 100, 290},      {"Street", 250, 128, 290},     {"Postal Code", 250, 156, 100},
        {"City", 250, 184, 290},        {"Country", 250, 212, 290},    {"Company", 250, 240, 290},
        {"Company ID", 250, 290, 120},  {"Tax ID", 420, 290, 120},
    };
    for (const Line &line : lines) {
        // The two identifiers stand side by side, so their labels go above the fields instead of
        // to the left. With y at 290 the label starts at 270.
        const bool pairedWithLabelAbove = QByteArray(line.label) == "Company ID" || QByteArray(line.label) == "Tax ID";
        if (pairedWithLabelAbove) {
            makeLabel(pane, QRectF(line.x, line.y - 20, line.width, 18), localizedString(line.label), platform::TextAlignment::Left);
        } else {
            makeLabel(pane, QRectF(150, line.y + 1, 94, 20), localizedString(line.label));
        }
        m_infoFields.append(makeField(pane, QRectF(line.x, line.y, line.width, 22), this));
    }
    m_infoIsCompany = makeCheckBox(pane, QRectF(20, 240, 120, 20), localizedString("Company"), this, "myInfoSave:");
    makeButton(pane, QRectF(20, 146, 120, 24), localizedString("Address Book"), this, "myInfoUpdateFromAddressBook:");
    makeLabel(pane, QRectF(20, 300, 250, 20), localizedString("Custom fields:"), platform::TextAlignment::Left);
    return pane;
}

platform::View *QVPreferencesController::buildCurrenciesPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 302));
    makeLabel(pane, QRectF(20, 13, 130, 20), localizedString("Default currency:"));
    m_defaultCurrency = new platform::PopUpButton(QRectF(160, 10, 220, 24));
    m_defaultCurrency->setTarget(this);
    m_defaultCurrency->setAction("currenciesDefaultChanged:");
    pane->addSubview(m_defaultCurrency);
    m_currenciesTable = makeTable(pane, QRectF(20, 44, 520, 212), this, this);
    // The identifiers are what currenciesObjectValue and the cell maker compare with. The two rate
    // columns get no title here because theirs contain the default currency's code, which
    // fillCurrenciesPane puts in.
    m_currenciesTable->addTableColumn(QStringLiteral("currency"), 220)->setTitle(localizedString("Currency"));
    m_currenciesTable->addTableColumn(QStringLiteral("one"), 120);
    m_currenciesTable->addTableColumn(QStringLiteral("in"), 120);
    m_currenciesTable->addTableColumn(QStringLiteral("active"), 50)->setTitle(localizedString("Auto"));
    // A double click opens the sheet for the selected row; the currency cells themselves are not
    // editable.
    m_currenciesTable->setDoubleAction([this](platform::ViewTableView *) { currenciesManualEdit(); });
    auto *add = makeButton(pane, QRectF(20, 262, 28, 24), QStringLiteral("+"), this, "currenciesAdd:");
    m_currenciesRemove = makeButton(pane, QRectF(50, 262, 28, 24), QStringLiteral("\u2212"), this, "currenciesRemove:");
    add->setAutoresizingMask(platform::View::MinYMargin);
    m_currenciesRemove->setAutoresizingMask(platform::View::MinYMargin);
    m_downloadButton =
        makeButton(pane, QRectF(400, 262, 140, 24), localizedString("Download Rates"), this, "currenciesStartDownloading:");
    m_downloadButton->setAutoresizingMask(platform::View::MinYMargin);
    makeLabel(pane, QRectF(90, 264, 300, 20), localizedString("Double-click a currency to type its rate."),
              platform::TextAlignment::Left)
        ->setTextColor(platform::Color::deviceWhite(0.4, 1));
    return pane;
}

platform::View *QVPreferencesController::buildCalendarPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 102));
    m_iCalSyncEnabled = makeCheckBox(pane, QRectF(20, 16, 520, 20),
                                     localizedString("Show recurring invoices in a calendar"), this,
                                     "iCalSyncEnableDisable:");
    makeLabel(pane, QRectF(20, 51, 120, 20), localizedString("Calendar:"));
    m_iCalCalendarButton = new platform::PopUpButton(QRectF(150, 48, 240, 24));
    m_iCalCalendarButton->setTarget(this);
    m_iCalCalendarButton->setAction("iCalCalendarChosen:");
    pane->addSubview(m_iCalCalendarButton);
    return pane;
}

platform::View *QVPreferencesController::buildSecurityPane()
{
    auto *pane = new QVFlippedView(QRectF(0, 0, WindowWidth, 145));
    makeLabel(pane, QRectF(20, 16, 520, 40),
              localizedString("A password locks this document: it asks for the password before it shows its data."),
              platform::TextAlignment::Left)
        ->setLineBreakMode(platform::LineBreakMode::WordWrap);
    m_securitySet = makeButton(pane, QRectF(20, 70, 170, 26), localizedString("Set Password..."), this,
                               "securitySetChangePassword:");
    m_securityRemove = makeButton(pane, QRectF(200, 70, 170, 26), localizedString("Remove Password..."), this,
                                  "securityRemovePassword:");
    return pane;
}

void QVPreferencesController::buildSheets()
{
    // In every sheet Return presses OK and Escape presses Cancel, as in any
    // dialog; a field's own action, where it has one, comes first.
    // The can't-find-card sheet.
    m_cantFindCardWindow = makeSheet(QSizeF(360, 110), this);
    {
        platform::View *content = m_cantFindCardWindow->contentView();
        makeLabel(content, QRectF(20, 16, 320, 40),
                  localizedString("Cannot find your own card in the address book."), platform::TextAlignment::Left)
            ->setLineBreakMode(platform::LineBreakMode::WordWrap);
        makeOkButton(content, QRectF(260, 70, 80, 26), this, "myInfoCloseCantFindCardWindow:");
    }

    // Adding a currency.
    m_currenciesNewWindow = makeSheet(QSizeF(400, 140), this);
    {
        platform::View *content = m_currenciesNewWindow->contentView();
        makeLabel(content, QRectF(10, 19, 80, 20), localizedString("Title:"));
        m_currenciesNewTitle = makeField(content, QRectF(100, 18, 200, 22), this);
        // A pull-down menu keeps no selection: each of its items sends the
        // pick itself (filled in by currenciesAdd), so the handler knows which.
        auto *list = new platform::PopUpButton(QRectF(306, 17, 80, 24), true);
        list->setTitle(localizedString("Choose"));
        // currenciesAdd finds the pull-down again by this object name, as no member points to it.
        // Renaming it on one side alone would leave the list empty.
        list->setObjectName(QStringLiteral("currenciesNewTitleList"));
        content->addSubview(list);
        makeLabel(content, QRectF(10, 53, 80, 20), localizedString("Code:"));
        m_currenciesNewCode = makeField(content, QRectF(100, 52, 80, 22), this);
        // The code the title filled in is replaced by what is typed, never
        // run into it ("EUREUR"): the field's text is all selected as it
        // takes the focus, a click into it included.
        if (auto *editor = m_currenciesNewCode->findChild<QLineEdit *>())
            new SelectsAllOnFocus(editor);
        makeCancelButton(content, QRectF(210, 100, 80, 26), this, "currenciesAddCancel:");
        makeOkButton(content, QRectF(300, 100, 80, 26), this, "currenciesAddOk:");
    }

    // The calendar's sheets.
    m_iCalCreateWindow = makeSheet(QSizeF(360, 110), this);
    {
        platform::View *content = m_iCalCreateWindow->contentView();
        makeLabel(content, QRectF(10, 19, 110, 20), localizedString("Calendar name:"));
        m_iCalCreateName = makeField(content, QRectF(130, 18, 210, 22), this);
        makeCancelButton(content, QRectF(170, 70, 80, 26), this, "iCalCreateCancel:");
        makeOkButton(content, QRectF(260, 70, 80, 26), this, "iCalCreateOK:");
    }
    m_iCalRemoveEventsWindow = makeSheet(QSizeF(400, 110), this);
    {
        platform::View *content = m_iCalRemoveEventsWindow->contentView();
        makeLabel(content, QRectF(20, 16, 360, 40),
                  localizedString("Remove the events of the recurring invoices from the calendar?"),
                  platform::TextAlignment::Left)
            ->setLineBreakMode(platform::LineBreakMode::WordWrap);
        // These answers come from makeButton, so neither has a key equivalent: the user picks one
        // with the button, unlike in the sheets that have OK and Cancel.
        makeButton(content, QRectF(210, 70, 80, 26), localizedString("No"), this, "iCalRemoveEventsNO:");
        makeButton(content, QRectF(300, 70, 80, 26), localizedString("Yes"), this, "iCalRemoveEventsYES:");
    }
    m_iCalKeepDuplicatesWindow = makeSheet(QSizeF(400, 110), this);
    {
        platform::View *content = m_iCalKeepDuplicatesWindow->contentView();
        makeLabel(content, QRectF(20, 16, 360, 40),
                  localizedString("Keep the events already in the old calendar as well?"),
                  platform::TextAlignment::Left)
            ->setLineBreakMode(platform::LineBreakMode::WordWrap);
        makeButton(content, QRectF(210, 70, 80, 26), localizedString("No"), this, "iCalKeepDuplicatesNO:");
        makeButton(content, QRectF(300, 70, 80, 26), localizedString("Yes"), this, "iCalKeepDuplicatesYES:");
    }

    // The download's progress.
    m_downloadWindow = makeSheet(QSizeF(360, 100), this);
    {
        platform::View *content = m_downloadWindow->contentView();
        m_downloadLabel = makeLabel(content, QRectF(20, 12, 320, 20), QString(), platform::TextAlignment::Left);
        m_downloadProgress = new platform::ProgressIndicator(QRectF(20, 36, 320, 12));
        content->addSubview(m_downloadProgress);
        makeButton(content, QRectF(260, 62, 80, 26), localizedString("Stop"), this, "currenciesStopDownloading:");
    }

    // Typing a rate, and the reverse-rate question.
    m_manualWindow = makeSheet(QSizeF(360, 150), this);
    {
        platform::View *content = m_manualWindow->contentView();
        // One line that reads as the rate it stores, "1 EUR = [rate] USD";
        // Swap turns it round to "1 USD = [rate] EUR".
        m_manualUnit = makeLabel(content, QRectF(20, 29, 90, 20), QString(), platform::TextAlignment::Right);
        m_manualField = makeField(content, QRectF(116, 28, 110, 22), this);
        m_manualLabel = makeLabel(content, QRectF(232, 29, 44, 20), QString(), platform::TextAlignment::Left);
        m_manualSwap = makeButton(content, QRectF(276, 27, 64, 24), localizedString("Swap"), this,
                                  "currenciesManualMatrixChanged:");
        m_manualExplanation = makeLabel(content, QRectF(20, 72, 320, 34), QString(), platform::TextAlignment::Left);
        m_manualExplanation->setLineBreakMode(platform::LineBreakMode::WordWrap);
        makeCancelButton(content, QRectF(170, 110, 80, 26), this, "currenciesManualCancel:");
        makeOkButton(content, QRectF(260, 110, 80, 26), this, "currenciesManualOk:");
    }
    m_updateWindow = makeSheet(QSizeF(420, 120), this);
    {
        platform::View *content = m_updateWindow->contentView();
        m_updateLabel = makeLabel(content, QRectF(20, 16, 380, 50), QString(), platform::TextAlignment::Left);
        m_updateLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
        makeCancelButton(content, QRectF(230, 80, 80, 26), this, "currenciesUpdateCancel:");
        makeOkButton(content, QRectF(320, 80, 80, 26), this, "currenciesUpdateOk:");
    }

    // The password sheets: every field hides what is typed.
    m_setPasswordWindow = makeSheet(QSizeF(380, 130), this);
    {
        platform::View *content = m_setPasswordWindow->contentView();
        makeLabel(content, QRectF(10, 17, 140, 20), localizedString("Password:"));
        m_setPassword1 = makeSecureField(content, QRectF(160, 16, 200, 22));
        makeLabel(content, QRectF(10, 47, 140, 20), localizedString("Repeat password:"));
        m_setPassword2 = makeSecureField(content, QRectF(160, 46, 200, 22));
        makeCancelButton(content, QRectF(190, 90, 80, 26), this, "securitySetPasswordCancel:");
        makeOkButton(content, QRectF(280, 90, 80, 26), this, "securitySetPasswordOK:");
    }
    m_changePasswordWindow = makeSheet(QSizeF(380, 160), this);
    {
        platform::View *content = m_changePasswordWindow->contentView();
        makeLabel(content, QRectF(10, 17, 140, 20), localizedString("Current password:"));
        m_changeOld = makeSecureField(content, QRectF(160, 16, 200, 22));
        makeLabel(content, QRectF(10, 47, 140, 20), localizedString("New password:"));
        m_changePassword1 = makeSecureField(content, QRectF(160, 46, 200, 22));
        makeLabel(content, QRectF(10, 77, 140, 20), localizedString("Repeat password:"));
        m_changePassword2 = makeSecureField(content, QRectF(160, 76, 200, 22));
        makeCancelButton(content, QRectF(190, 120, 80, 26), this, "securityChangePasswordCancel:");
        makeOkButton(content, QRectF(280, 120, 80, 26), this, "securityChangePasswordOK:");
    }
    m_removePasswordWindow = makeSheet(QSizeF(380, 100), this);
    {
        platform::View *content = m_removePasswordWindow->contentView();
        makeLabel(content, QRectF(10, 17, 140, 20), localizedString("Password:"));
        m_removePassword = makeSecureField(content, QRectF(160, 16, 200, 22));
        makeCancelButton(content, QRectF(190, 60, 80, 26), this, "securityRemovePasswordCancel:");
        makeOkButton(content, QRectF(280, 60, 80, 26), this, "securityRemovePasswordOK:");
    }
}

// ---- Showing, binding and filling ------------------------------------------------------------

void QVPreferencesController::show()
{
    const bool opening = m_window && !m_window->isVisible();
    reload();
    // Made without a place, the window would sit in the screen's corner
    // with its title bar off the screen; from the second showing on it
    // stays where the user left it.
    if (!m_placed) {
        m_placed = true;
        m_window->center();
    }
    m_window->makeKeyAndOrderFront();
    if (opening)
        placeKeyboardInShownPane();
}

// The stored identifier is trusted only if a tab has it. With nothing stored yet, or a name no tab
// carries, the answer is General.
QString QVPreferencesController::lastUsedPane() const
{
    const QString stored = platform::UserDefaults::standardUserDefaults().stringForKey(LastPaneKey);
    return m_tabs && m_tabs->indexOfTabViewItemWithIdentifier(stored) >= 0 ? stored : GeneralPane;
}

// Lets go of the document and reloads, which empties the lists and leaves the Sync pane as the one
// that can be used. The window is not ordered out here.
void QVPreferencesController::hide()
{
    setPrefDoc(nullptr);
    reload();
}

QString QVPreferencesController::currentTabIdentifier() const
{
    platform::TabView::Item *item = m_tabs ? m_tabs->selectedTabViewItem() : nullptr;
    return item ? item->identifier().toString() : QString();
}

void QVPreferencesController::selectTabWithIdentifier(const QString &identifier)
{
    const int index = m_tabs ? m_tabs->indexOfTabViewItemWithIdentifier(identifier) : -1;
    if (index >= 0)
        m_panel->changePanes(index);
}

void QVPreferencesController::reload()
{
    if (!m_window)
        return;
    // The rows of the tables are objects of the document they were filled
    // from: they go with a change of binding or a lock, before anything
    // draws them.
    QVDocument *open = openDoc();
    // The second half covers a document that was destroyed: the guarded pointer is then null and
    // equals a null `open`, so the comparison alone would see no change while the lists still hold
    // rows of the vanished document.
    if (m_listsDocument.data() != open || (!m_listsDocument && (!m_taxes.isEmpty() || !m_currencies.isEmpty()))) {
        m_listsDocument = open;
        m_taxes.clear();
        m_currencies.clear();
        m_taxesTable->reloadData();
        m_currenciesTable->reloadData();
        // The default currency's pop-up holds that document's currencies too.
        m_defaultCurrency->removeAllItems();
    }
    // Read after the lists are cleared and used for the rest of the method. The branches that
    // change the pane return afterwards, so this value does not go stale.
    QString shown = currentTabIdentifier();
    if (!open) {
        // No document, or a locked one: the panes of its data stay closed.
        const bool locked = prefDoc() != nullptr;
        // Without a document the Sync pane is the one that may open. With a locked one Security
        // may open as well, since the password can be changed or removed there.
        const auto usable = [locked](const QString &identifier) {
            return identifier == CloudPane || (locked && identifier == SecurityPane);
        };
        // The pane shown now is not the user's choice: the next bound
        // document brings the user's own pane back.
        m_showsStandInPane = true;
        if (!usable(shown)) {
            // Selecting the pane fills it through this same reload.
            selectTabWithIdentifier(locked ? SecurityPane : CloudPane);
            return;
        }
        for (int i = 0; i < m_panel->numberOfItems(); ++i)
            m_panel->setItemEnabled(i, usable(m_panel->itemIdentifier(i)));
        if (shown == SecurityPane)
            updateSecurityButtons();
        return;
    }
    for (int i = 0; i < m_panel->numberOfItems(); ++i)
        m_panel->setItemEnabled(i, true);
    if (m_showsStandInPane) {
        // Back from the sync pane (no document) or the password pane (a
        // locked one) to the pane last used: General the first time.
        m_showsStandInPane = false;
        const QString wanted = lastUsedPane();
        if (wanted != shown) {
            // Selecting the pane fills it through this same reload.
            selectTabWithIdentifier(wanted);
            return;
        }
    }
    // Reached only with an open document, so the panes shown in place of the user's own are not
    // remembered as the last used one. The write is skipped when the value is the same already.
    if (shown != platform::UserDefaults::standardUserDefaults().stringForKey(LastPaneKey))
        platform::UserDefaults::standardUserDefaults().setObject(shown, LastPaneKey);
    if (shown == GeneralPane)
        fillGeneralPane();
    else if (shown == TaxesPane)
        fillTaxesPane();
    else if (shown == CalendarPane)
        fillCalendarPane();
    else if (shown == MyInfoPane)
        fillMyInfoPane();
    else if (shown == CurrenciesPane)
        fillCurrenciesPane();
    else if (shown == SecurityPane)
        updateSecurityButtons();
}

// Decides where the keyboard goes after a pane switch or when the window opens. What can be known
// now is taken at once: who has the keyboard and whether a pane button was pressed with a key. The
// rest waits for a queued call.
void QVPreferencesController::placeKeyboardInShownPane()
{
    platform::TabView::Item *item = m_tabs ? m_tabs->selectedTabViewItem() : nullptr;
    if (!m_window || !item)
        return;
    // The pane button pressed from the keyboard keeps it, so that Tab goes
    // on along the buttons; anywhere else the keyboard leaves the pane that
    // went, and the next Tab starts in the one shown.
    auto *first = dynamic_cast<platform::View *>(m_window->firstResponder());
    QPointer<platform::View> keeps;
    if (first && m_panel->isSwitchingByButtonKey() && first->isDescendantOf(m_panel))
        keeps = first;
    // After the window has passed the keyboard on from the view the pane
    // switch hid (to whatever now stands where it stood), which it does
    // once the events at hand are done.
    QPointer<platform::View> pane = item->view();
    QMetaObject::invokeMethod(
        this,
        [this, pane, keeps] {
            // By the time the queued call runs the user may have gone on to another pane. Acting
            // then would set a first responder inside a hidden view, so the pane is compared with
            // the one selected now.
            if (!m_window || !pane || !m_tabs || !m_tabs->selectedTabViewItem()
                || m_tabs->selectedTabViewItem()->view() != pane.data())
                return;
            // Tab goes first to the pane's first field (else its first
            // control), not round the pane buttons above it. A table's
            // cells are no form's fields.
            platform::View *start = nullptr;
            for (platform::View *view : m_window->keyViewLoop()) {
                if (!view->isDescendantOf(pane.data()))
                    continue;
                // The search goes on past buttons and check boxes until an editable field outside
                // the tables turns up, and remembers the first control it passed. In the General
                // pane that control is a check box, but the start becomes the field for the next
                // invoice number.
                auto *field = dynamic_cast<platform::TextField *>(view);
                if (field && field->isEditable() && !view->isDescendantOf(m_taxesTable)
                    && !view->isDescendantOf(m_currenciesTable)) {
                    start = view;
                    break;
                }
                if (!start)
                    start = view;
            }
            m_window->setInitialFirstResponder(start);
            if (keeps) {
                m_window->makeFirstResponder(keeps.data());
                return;
            }
            // The initial responder set above takes effect with the next Tab. Until then no view
            // holds the keyboard, so typing does not land in a control the user did not choose.
            if (dynamic_cast<platform::View *>(m_window->firstResponder()))
                m_window->makeFirstResponder(nullptr);
        },
        Qt::QueuedConnection);
}

void QVPreferencesController::commitEditing()
{
    if (m_window)
        m_window->commitEditing();
}

// Has to run before the objects of a document go away, because the tables and the pop-up hold
// plain pointers to its taxes and currencies. Lists filled from another document are left alone.
// The lists are emptied before reloadData, which asks numberOfRowsInTableView and then gets zero.
void QVPreferencesController::forgetObjectsOfDocument(QVDocument *document)
{
    if (!m_window || !document || m_listsDocument.data() != static_cast<QObject *>(document))
        return;
    m_listsDocument = nullptr;
    m_taxes.clear();
    m_currencies.clear();
    m_taxesTable->reloadData();
    m_currenciesTable->reloadData();
    m_defaultCurrency->removeAllItems();
}

// Takes over values that changed in the document from outside while the window is open. The shown
// pane alone is refreshed, as the others are filled when they are selected. Unlike reload, this
// keeps the text the user is typing, so it sets single values wherever it can.
void QVPreferencesController::takeFollowedValues(QVDocument *document)
{
    if (!m_window || !m_window->isVisible() || !document || openDoc() != document)
        return;
    if (currentTabIdentifier() == MyInfoPane) {
        followMyInfo();
        return;
    }
    if (currentTabIdentifier() == GeneralPane) {
        // The number being typed keeps its typing (the field holds it and
        // its typing then meets the change at the save); left alone, the
        // field shows the file's.
        if (QVPreferences *prefs = settings())
            m_invoiceStartNumber->setStringValue(
                ZVFunctions::isEmptyString(prefs->nextInvoiceNumber()) ? QString() : prefs->nextInvoiceNumber());
        return;
    }
    if (currentTabIdentifier() == CurrenciesPane) {
        // The default currency's pop-up shows the file's, its menu open too.
        updateDefaultCurrencyButton();
        return;
    }
    if (currentTabIdentifier() != TaxesPane)
        return;
    QVDatabase *db = database();
    if (!db || !showTaxesSwitches())
        return;
    // The lists are compared object by object and in order. A tax added or removed makes them
    // differ, and so does a new name that changes the sorting; the table then has to be filled
    // again. A changed rate leaves them equal and is handled below.
    if (db->getTaxesSortedByName() != m_taxes) {
        fillTaxesPane();
        return;
    }
    // The same rows: each cell made is given its value, the one being typed
    // in too, which keeps what the user types.
    for (int row = 0; row < m_taxesTable->numberOfRows(); ++row)
        for (int column = 0; column < m_taxesTable->numberOfColumns(); ++column) {
            // The last argument is false, so no cell is made just to be updated. A row without one
            // gets the current value when the table asks for its cell.
            auto *cell = dynamic_cast<platform::TextField *>(m_taxesTable->viewAtColumn(column, row, false));
            if (cell && cell->property(ColumnProperty).isValid())
                cell->setStringValue(taxesObjectValue(cell->property(ColumnProperty).toString(), row));
        }
}

// Used after the binding has changed: ends the open sheets, which belong to what was shown before,
// stops a download and fills the window anew. It uses the sheets without a check, so build must
// have run.
void QVPreferencesController::hardReload()
{
    // An ended sheet gives no answer: its question is dropped.
    if (m_iCalRemoveEventsWindow->isVisibleWindow() || m_iCalKeepDuplicatesWindow->isVisibleWindow())
        dropCalendarQuestion();
    if (m_iCalCreateWindow->isVisibleWindow())
        endSheet(m_iCalCreateWindow);
    if (m_downloadWindow->isVisibleWindow() || isDownloading())
        currenciesHideDownloadWindow();
    for (platform::Window *sheet : {m_cantFindCardWindow, m_currenciesNewWindow, m_manualWindow, m_updateWindow,
                                    m_setPasswordWindow, m_changePasswordWindow, m_removePasswordWindow}) {
        if (sheet && sheet->isVisibleWindow())
            endSheet(sheet);
    }
    reload();
    // My Info is selected once more so that the panel gives the window the height for this
    // document's custom lines. Animation is off because the pane does not change for the user.
    if (currentTabIdentifier() == MyInfoPane) {
        YRPrefsPanel::disableAnimation();
        selectTabWithIdentifier(MyInfoPane);
        YRPrefsPanel::enableAnimation();
    }
}

// For a change in the list of calendars. reload fills the pane from the document, which would undo
// a choice not stored yet, so switch and calendar are read before and put back after. If the
// calendar is gone from the new list, the pop-up shows None.
void QVPreferencesController::reloadButSaveCalendarStatesIfNeeded()
{
    if (currentTabIdentifier() != CalendarPane)
        return;
    // The user's unsaved choices survive a rebuild of the calendar list.
    const bool on = isOn(m_iCalSyncEnabled);
    const std::optional<QString> uid = shownCalendarUID();
    reload();
    setOn(m_iCalSyncEnabled, on);
    m_iCalCalendarButton->setEnabled(on);
    selectCalendarWithUID(uid);
}

void QVPreferencesController::showICal()
{
    selectTabWithIdentifier(CalendarPane);
    if (m_window)
        m_window->orderFront();
}

QRectF QVPreferencesController::windowWillPositionSheet(platform::Window *window, platform::Window *,
                                                        const QRectF &rect)
{
    // A sheet hangs from the bottom of the toolbar, which stays in sight
    // above it, as every window with a toolbar shows its sheets.
    if (window != m_window || !m_panel)
        return rect;
    // mapTo counts from the top of the window, the sheet's place from its bottom, hence the
    // subtraction. In a window 400 high with a toolbar ending at 60 the sheet hangs at 340.
    const double toolbarBottom = m_panel->mapTo(window, QPoint(0, m_panel->height())).y();
    return QRectF(rect.x(), window->height() - toolbarBottom, rect.width(), 0);
}

bool QVPreferencesController::windowShouldClose(platform::Window *window)
{
    // The sheets ask this delegate too, and closing one of them must not unbind the document. The
    // values are stored before setPrefDoc(nullptr), since afterwards settings would answer null
    // and nothing could be written.
    if (window == m_window && prefDoc()) {
        storeChangesOfShownPanes();
        setPrefDoc(nullptr);
    }
    return true;
}

void QVPreferencesController::storeChangesOfShownPanes()
{
    // A pane holds the document's values only once it was shown with that
    // document; one never shown holds empty fields that are nobody's word.
    if (calendarChoiceChangedHere())
        checkIfICalPreferencesHasChanged();
    myInfoSave();
}

// ---- Sheets ----------------------------------------------------------------------------------

void QVPreferencesController::beginSheet(platform::Window *sheet)
{
    if (!m_window->isVisibleWindow())
        m_window->orderFront();
    m_window->beginSheet(sheet, [sheet](int) { sheet->orderOut(); });
}

// A sheet that is not the attached one is simply ordered out, so callers need not know how it was
// shown. The password sheets go through here for both OK and Cancel, which makes this the place
// where their fields are emptied.
void QVPreferencesController::endSheet(platform::Window *sheet)
{
    if (m_window->attachedSheet() == sheet)
        m_window->endSheet(sheet);
    else
        sheet->orderOut();
    if (sheet == m_setPasswordWindow || sheet == m_changePasswordWindow || sheet == m_removePasswordWindow)
        clearPasswordFields();
}

void QVPreferencesController::focus(platform::Window *sheet, platform::TextField *field)
{
    // A sheet shown again keeps its field as first responder, which would
    // leave the shown value unselected: what is typed must replace it, not
    // run on into another number.
    sheet->makeFirstResponder(field);
    field->selectText();
}

void QVPreferencesController::clearPasswordFields()
{
    // What was typed never stays in a field once its sheet is gone.
    for (platform::SecureTextField *field : {m_setPassword1, m_setPassword2, m_changeOld, m_changePassword1,
                                             m_changePassword2, m_removePassword})
        field->setStringValue(QString());
}

// ---- Calendar --------------------------------------------------------------------------------

void QVPreferencesController::fillCalendarPane()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    const bool on = prefs->iCalSyncEnabled().value_or(false);
    setOn(m_iCalSyncEnabled, on);
    m_iCalCalendarButton->setEnabled(on);
    updateICalCalendars();
    const QString stored = prefs->iCalUID();
    selectCalendarWithUID(ZVFunctions::isEmptyString(stored) ? std::nullopt : std::optional<QString>(stored));
    // What is shown is remembered, not what is stored. If the stored calendar is missing from the
    // list, the pop-up stands on None, and the remembered uid is empty as well, so leaving the
    // pane untouched does not count as a choice.
    m_calendarAsFilled = {isOn(m_iCalSyncEnabled), shownCalendarUID().value_or(QString())};
    m_calendarFilledFrom = openDoc();
}

// Tells whether the user changed the switch or the calendar since the pane was filled. Controls
// filled from another document, or not filled at all, count as unchanged.
bool QVPreferencesController::calendarChoiceChangedHere() const
{
    if (!openDoc() || m_calendarFilledFrom.data() != static_cast<QObject *>(openDoc()))
        return false;
    return std::pair<bool, QString>(isOn(m_iCalSyncEnabled), shownCalendarUID().value_or(QString()))
           != m_calendarAsFilled;
}

void QVPreferencesController::updateICalCalendars()
{
    m_iCalCalendarButton->removeAllItems();
    QList<platform::CalendarStoreCalendar> calendars = platform::CalendarStore::defaultCalendarStore().calendars();
    std::sort(calendars.begin(), calendars.end(),
              [](const platform::CalendarStoreCalendar &a, const platform::CalendarStoreCalendar &b) {
                  return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
              });
    platform::Menu *menu = m_iCalCalendarButton->menu();
    m_iCalCalendarButton->addItemWithTitle(localizedString("None"));
    bool listed = false;
    for (const platform::CalendarStoreCalendar &calendar : std::as_const(calendars)) {
        // Calendars that cannot be written to are left out, as the invoices' events have to be
        // created there.
        if (!calendar.writable || calendar.title == QStringLiteral("Mail To Do"))
            continue;
        // The separator goes in front of the first calendar that is really listed. With none that
        // can be used the menu keeps None, the separator below and the item for a new calendar.
        if (!listed)
            menu->addItem(platform::MenuItem::separatorItem());
        listed = true;
        m_iCalCalendarButton->addItemWithTitle(calendar.title)->setRepresentedObject(calendar.uid);
    }
    menu->addItem(platform::MenuItem::separatorItem());
    m_iCalCalendarButton->addItemWithTitle(localizedString("Create New..."))
        ->setRepresentedObject(QStringLiteral("new"));
}

// Starts from None and then looks for the item that carries the uid, so a calendar that is not in
// the list leaves None selected. The item is found by its represented object, as two calendars may
// have the same title.
void QVPreferencesController::selectCalendarWithUID(const std::optional<QString> &uid)
{
    m_iCalSelectedUID.reset();
    m_iCalCalendarButton->selectItemAtIndex(0);
    if (!uid)
        return;
    for (int i = 0; i < m_iCalCalendarButton->numberOfItems(); ++i) {
        platform::MenuItem *item = m_iCalCalendarButton->itemAtIndex(i);
        if (item && !item->isSeparatorItem() && item->representedObject().toString() == *uid) {
            m_iCalSelectedUID = *uid;
            m_iCalCalendarButton->selectItemAtIndex(i);
            return;
        }
    }
}

// Gives the uid of the selected item. None carries no uid, and the item for a new calendar carries
// "new", which is no uid either; both answer nullopt so that neither can be stored as a calendar.
std::optional<QString> QVPreferencesController::shownCalendarUID() const
{
    platform::MenuItem *item = m_iCalCalendarButton->selectedItem();
    const QString uid = item ? item->representedObject().toString() : QString();
    if (uid.isEmpty() || uid == QStringLiteral("new"))
        return std::nullopt;
    return uid;
}

void QVPreferencesController::saveCalendarUID()
{
    m_iCalSelectedUID = shownCalendarUID();
    checkIfICalPreferencesHasChanged();
}

void QVPreferencesController::createCalendar()
{
    m_iCalCreateName->setStringValue(QString());
    beginSheet(m_iCalCreateWindow);
    focus(m_iCalCreateWindow, m_iCalCreateName);
}

void QVPreferencesController::iCalCreateOK()
{
    QString error;
    const std::optional<platform::CalendarStoreCalendar> made =
        platform::CalendarStore::defaultCalendarStore().createCalendar(m_iCalCreateName->stringValue(), &error);
    // If the calendar store refuses, the sheet stays open with the name in it, so the user can
    // type another one or cancel.
    if (!made) {
        beep();
        return;
    }
    // The list is rebuilt so that it contains the new calendar, which can then be selected. The
    // sheet ends before the check, because the check may itself begin a sheet with a question
    // about the events.
    updateICalCalendars();
    selectCalendarWithUID(made->uid);
    endSheet(m_iCalCreateWindow);
    checkIfICalPreferencesHasChanged();
}

void QVPreferencesController::iCalCreateCancel()
{
    selectCalendarWithUID(m_iCalSelectedUID);
    endSheet(m_iCalCreateWindow);
}

void QVPreferencesController::iCalSyncEnableDisable()
{
    const bool on = isOn(m_iCalSyncEnabled);
    m_iCalCalendarButton->setEnabled(on);
    // With the switch off no calendar is chosen: the pop-up goes to None before the check, which
    // then sees an empty uid next to the switch.
    if (!on) {
        m_iCalCalendarButton->selectItemAtIndex(0);
        m_iCalSelectedUID.reset();
    }
    checkIfICalPreferencesHasChanged();
}

// Compares the stored switch and calendar with the shown ones and decides what happens to the
// invoices' events. Either the choice is stored at once, with events made if needed, or a sheet
// asks first, and then the calendar's uid stays as stored until one of the answers runs.
void QVPreferencesController::checkIfICalPreferencesHasChanged()
{
    QVPreferences *prefs = settings();
    if (!prefs || !m_window || !m_window->isVisibleWindow() || currentTabIdentifier() != CalendarPane)
        return;
    // The stored pair is read before the switch is written below; afterwards the comparison would
    // find the switch unchanged.
    const bool stored = prefs->iCalSyncEnabled().value_or(false);
    const bool shown = isOn(m_iCalSyncEnabled);
    const QString storedUID = ZVFunctions::isEmptyString(prefs->iCalUID()) ? QString() : prefs->iCalUID();
    const QString shownUID = shownCalendarUID().value_or(QString());
    // The switch itself is an edit of the document like any other.
    prefs->setICalSyncEnabled(shown);
    enum class Outcome { Store, StoreAndCreate, AskRemove, AskDuplicates } outcome = Outcome::Store;
    // Turning off asks about the events only if a calendar was stored. Turning on makes events
    // once a calendar is chosen. With the switch on before and after, None to A makes events, A to
    // None asks about removing them, A to B asks about duplicates and A to A just stores.
    if (stored && !shown) {
        outcome = storedUID.isEmpty() ? Outcome::Store : Outcome::AskRemove;
    } else if (!stored && shown) {
        outcome = shownUID.isEmpty() ? Outcome::Store : Outcome::StoreAndCreate;
    } else if (stored && shown) {
        if (storedUID.isEmpty())
            outcome = shownUID.isEmpty() ? Outcome::Store : Outcome::StoreAndCreate;
        else if (shownUID.isEmpty())
            outcome = Outcome::AskRemove;
        else
            outcome = shownUID == storedUID ? Outcome::Store : Outcome::AskDuplicates;
    }
    switch (outcome) {
    case Outcome::Store:
        storeCalendarChoice();
        break;
    case Outcome::StoreAndCreate:
        storeCalendarChoice();
        askInvoices(true);
        break;
    case Outcome::AskRemove:
        // Kept so that dropCalendarQuestion can put the switch back if the sheet is ended without
        // an answer. The four answers reset it, since the choice is then final.
        m_iCalFlagBeforeQuestion = stored;
        beginSheet(m_iCalRemoveEventsWindow);
        break;
    case Outcome::AskDuplicates:
        m_iCalFlagBeforeQuestion = stored;
        beginSheet(m_iCalKeepDuplicatesWindow);
        break;
    }
}

// Writes the switch and the calendar together and takes them as the new state to compare with, so
// the same choice is not found changed again when the pane is left. With None selected an empty
// uid is stored.
void QVPreferencesController::storeCalendarChoice()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    UndoOff undoOff(database());
    prefs->setICalSyncEnabled(isOn(m_iCalSyncEnabled));
    prefs->setICalUID(shownCalendarUID().value_or(QString()));
    m_calendarAsFilled = {isOn(m_iCalSyncEnabled), shownCalendarUID().value_or(QString())};
    m_calendarFilledFrom = openDoc();
}

// Creates or deletes the calendar events of the invoices and the recurring invoices. The callers
// place it before or after storeCalendarChoice depending on which calendar should be the stored
// one while the events are handled.
void QVPreferencesController::askInvoices(bool create)
{
    QVDatabase *db = database();
    if (!db)
        return;
    UndoOff undoOff(db);
    for (QVInvoice *invoice : db->getInvoices()) {
        if (create)
            invoice->createICalEvent();
        else
            invoice->deleteICalEvent();
    }
    for (QVRecurringInvoice *invoice : db->getRecurringInvoices()) {
        if (create)
            invoice->createICalEvent();
        else
            invoice->deleteICalEvent();
    }
}

// Makes the invoices forget their events without touching the events themselves. Used when the
// user keeps them in the calendar but stops showing invoices there.
void QVPreferencesController::clearEventUIDs()
{
    QVDatabase *db = database();
    if (!db)
        return;
    UndoOff undoOff(db);
    for (QVInvoice *invoice : db->getInvoices())
        invoice->setEventUID(QString());
    for (QVRecurringInvoice *invoice : db->getRecurringInvoices())
        invoice->setEventUID(QString());
}

void QVPreferencesController::dropCalendarQuestion()
{
    for (platform::Window *sheet : {m_iCalRemoveEventsWindow, m_iCalKeepDuplicatesWindow}) {
        if (sheet->isVisibleWindow())
            endSheet(sheet);
    }
    // No answer is no change: the flag written before the question goes back,
    // so that the stored pair never points the invoices at a calendar whose
    // events they did not follow.
    QVPreferences *prefs = settings();
    // Without a remembered flag no question was pending, and the stored switch stays as it is.
    if (prefs && m_iCalFlagBeforeQuestion) {
        UndoOff undoOff(database());
        prefs->setICalSyncEnabled(*m_iCalFlagBeforeQuestion);
    }
    m_iCalFlagBeforeQuestion.reset();
}

void QVPreferencesController::iCalRemoveEventsYES()
{
    endSheet(m_iCalRemoveEventsWindow);
    m_iCalFlagBeforeQuestion.reset();
    // The events are deleted while the old calendar is still the stored one; storing the new
    // choice first would already have replaced its uid.
    askInvoices(false);
    storeCalendarChoice();
}

void QVPreferencesController::iCalRemoveEventsNO()
{
    endSheet(m_iCalRemoveEventsWindow);
    m_iCalFlagBeforeQuestion.reset();
    storeCalendarChoice();
    clearEventUIDs();
}

void QVPreferencesController::iCalKeepDuplicatesYES()
{
    endSheet(m_iCalKeepDuplicatesWindow);
    m_iCalFlagBeforeQuestion.reset();
    storeCalendarChoice();
    // Events are made again with the new calendar stored, and those in the old calendar are left
    // where they are.
    askInvoices(true);
}

void QVPreferencesController::iCalKeepDuplicatesNO()
{
    endSheet(m_iCalKeepDuplicatesWindow);
    m_iCalFlagBeforeQuestion.reset();
    // Removed from the old calendar while it is still the stored one, made in
    // the new one once that is stored.
    askInvoices(false);
    storeCalendarChoice();
    askInvoices(true);
}

// ---- General ---------------------------------------------------------------------------------

void QVPreferencesController::fillGeneralPane()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    // The order is that of the boxes built in buildGeneralPane. A flag the document has not stored
    // shows as off.
    const std::optional<bool> flags[] = {prefs->showInvoices(), prefs->showRecurring(), prefs->showInventory(),
                                         prefs->showProjects(), prefs->showClients(),   prefs->showReports()};
    for (int i = 0; i < 6; ++i)
        setOn(m_generalShow[i], flags[i].value_or(false));
    m_invoiceStartNumber->setStringValue(ZVFunctions::isEmptyString(prefs->nextInvoiceNumber())
                                             ? QString()
                                             : prefs->nextInvoiceNumber());
    // The idle time comes from the shared global preferences and not from the bound document,
    // unlike the rest of this pane.
    m_idleTimeField->setIntegerValue(QVGlobalPreferences::sharedInstance()->idleTime());
    m_idleDetectionNote->setHidden(QVTimersPool::sharedInstance()->isIdleDetectionAvailable());
    setOn(m_addClientAsCompany, prefs->newClientAsCompany().value_or(false));
}

void QVPreferencesController::saveInvoiceStartNumber()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    UndoOff undoOff(database());
    // Written at every keystroke, the number is what the user typed: the
    // save checks it against the file like any typed value, and typing kept
    // over another program's change of it is typed over that change.
    platform::TypedValues typed(prefs, true);
    // Read before the setter runs. The begin and end calls enclose this one write and depend on
    // the same flag, so they stay paired; a return added between them would leave the mark on for
    // later writes.
    const bool over = m_invoiceStartNumber->typedOverChange();
    if (over)
        platform::Context::beginTypedOverChange();
    prefs->setNextInvoiceNumber(m_invoiceStartNumber->stringValue());
    if (over)
        platform::Context::endTypedOverChange();
}

// Writes the whole group at once, whichever box or field caused it: the six sidebar flags, the
// client option and the idle time. Values the user did not touch are written back as shown.
void QVPreferencesController::saveGeneralShowPreferences()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    {
        UndoOff undoOff(database());
        prefs->setShowInvoices(isOn(m_generalShow[0]));
        prefs->setShowRecurring(isOn(m_generalShow[1]));
        prefs->setShowInventory(isOn(m_generalShow[2]));
        prefs->setShowProjects(isOn(m_generalShow[3]));
        prefs->setShowClients(isOn(m_generalShow[4]));
        prefs->setShowReports(isOn(m_generalShow[5]));
        prefs->setNewClientAsCompany(isOn(m_addClientAsCompany));
        QVGlobalPreferences::sharedInstance()->setIdleTime(m_idleTimeField->integerValue());
    }
    // The sidebar is rebuilt after the scope above has ended, so it reads the stored flags with
    // undo registration back on.
    if (QVDocument *document = openDoc()) {
        if (QVGroupsController *groups = document->groupsController())
            groups->reloadGroups();
    }
}

// ---- Taxes -----------------------------------------------------------------------------------

bool QVPreferencesController::showTaxesSwitches()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return false;
    setOn(m_taxesEnabled, prefs->taxesEnabled().value_or(false));
    setOn(m_taxesCombined, prefs->taxesCombined().value_or(false));
    updateTaxesEnable();
    return true;
}

void QVPreferencesController::fillTaxesPane()
{
    QVDatabase *db = database();
    if (!db || !showTaxesSwitches())
        return;
    m_taxes = db->getTaxesSortedByName();
    m_taxesTable->reloadData();
}

void QVPreferencesController::updateTaxesEnable()
{
    QVPreferences *prefs = settings();
    const bool enabled = prefs && prefs->taxesEnabled().value_or(false);
    m_taxesCombined->setEnabled(enabled);
    m_taxesAdd->setEnabled(enabled);
    // Remove needs taxes to be on and a row to be selected. tableViewSelectionDidChange calls this
    // method, so the button follows the selection.
    m_taxesRemove->setEnabled(enabled && m_taxesTable->selectedRow() >= 0
                              && m_taxesTable->numberOfSelectedRows() > 0);
    // The table takes no clicks while taxes are off.
    m_taxesTable->setAlphaValue(enabled ? 1.0 : 0.5);
    m_taxesTable->setEnabled(enabled);
}

// Counts the sent and paid invoices whose total would differ under the proposed settings, without
// storing anything. Drafts and other states are left out, as are recurring invoices.
int QVPreferencesController::issuedInvoicesChangedByTaxes(QVDocument *document, bool enabled, bool combined)
{
    QVDatabase *db = document ? document->database() : nullptr;
    if (!db)
        return 0;
    int changed = 0;
    for (QVInvoice *invoice : db->getInvoices()) {
        if (!invoice || dynamic_cast<QVRecurringInvoice *>(invoice))
            continue;
        const qint64 status = invoice->statusValue();
        if (status != QVInvoiceStatusSent && status != QVInvoiceStatusPaid)
            continue;
        // What the user sees now against what the recomputation will store.
        const std::optional<platform::Decimal> after = invoice->totalWithTaxes(enabled, combined);
        // A missing stored total is taken as zero. An invoice showing 120 that would come to 100
        // counts; one without a total that would come to 0 does not, nor does one for which no new
        // total can be worked out.
        if (after && *after != invoice->total().value_or(platform::Decimal()))
            ++changed;
    }
    return changed;
}

// Answers whether the new settings may be stored. It says yes without asking when nothing changes
// or when no issued invoice gets another total; otherwise it shows an alert and the first button
// means yes. The alert runs its own event loop, so callers must check afterwards that the
// controller and the settings still exist.
bool QVPreferencesController::confirmTaxSettings(bool enabled, bool combined)
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return false;
    const bool switched = enabled != prefs->taxesEnabled().value_or(false);
    if (!switched && combined == prefs->taxesCombined().value_or(false))
        return true;
    // Issued invoices are the client's already: their totals change only
    // when the user says so, knowing how many.
    const int issued = issuedInvoicesChangedByTaxes(prefDoc(), enabled, combined);
    if (issued == 0)
        return true;
    QString message;
    // A change of the main switch decides the wording; the text about the second tax is used when
    // only that option differs. Singular and plural are separate keys, so a translation can word
    // them differently.
    if (switched) {
        if (issued == 1)
            message = enabled ? localizedString("Turning taxes on changes the total of 1 sent or paid invoice.")
                              : localizedString("Turning taxes off changes the total of 1 sent or paid invoice.");
        else
            message = (enabled ? localizedString("Turning taxes on changes the totals of %1 sent or paid invoices.")
                               : localizedString("Turning taxes off changes the totals of %1 sent or paid invoices."))
                          .arg(issued);
    } else {
        if (issued == 1)
            message = combined ? localizedString("Computing the second tax on the amount with taxes changes the total "
                                                 "of 1 sent or paid invoice.")
                               : localizedString("Computing the second tax on the amount without taxes changes the "
                                                 "total of 1 sent or paid invoice.");
        else
            message = (combined ? localizedString("Computing the second tax on the amount with taxes changes the "
                                                  "totals of %1 sent or paid invoices.")
                                : localizedString("Computing the second tax on the amount without taxes changes the "
                                                  "totals of %1 sent or paid invoices."))
                          .arg(issued);
    }
    platform::Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(localizedString(
        "Their payments stay as they are: what an invoice has left to pay follows its new total, and an "
        "invoice paid above it shows what was paid over."));
    if (switched)
        alert.addButtonWithTitle(enabled ? localizedString("Turn Taxes On") : localizedString("Turn Taxes Off"));
    else
        alert.addButtonWithTitle(localizedString("Change Totals"));
    alert.addButtonWithTitle(localizedString("Cancel"));
    return alert.runModal() == platform::Alert::FirstButtonReturn;
}

void QVPreferencesController::taxesEnableDisable()
{
    QVPreferences *before = settings();
    if (!before)
        return;
    const bool on = isOn(m_taxesEnabled);
    QPointer<QVPreferencesController> self(this);
    const bool confirmed = confirmTaxSettings(on, before->taxesCombined().value_or(false));
    if (!self)
        return;
    if (!confirmed) {
        // A refused change puts the box back to the state it had before the click, as the click
        // itself had already turned it.
        setOn(m_taxesEnabled, !on);
        return;
    }
    // The settings are fetched again because the document may have been closed or locked while the
    // alert was open; the pointer from before the question must not be used here.
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    {
        UndoOff undoOff(database());
        prefs->setTaxesEnabled(isOn(m_taxesEnabled));
    }
    updateTaxesEnable();
    QPointer<QVDocument> document(prefDoc());
    // The totals are worked out after the new setting is stored and before observers hear of it,
    // so whoever reads an invoice in answer to the notification finds totals that fit the setting.
    recomputeTotals(document);
    post(TaxesEnableDisableNotification);
    // Observers of the notification can do a great deal, closing the document included, so both
    // guarded pointers are checked before the screens are reloaded.
    if (self && document) {
        if (QVGroupsController *groups = document->groupsController())
            groups->reload();
    }
}

void QVPreferencesController::recomputeTotals(QVDocument *document)
{
    // Every invoice's stored totals (which cards, tables, sums and reports
    // read) follow the document's tax settings at once, issued ones too: the
    // rows an invoice shows are always those of the current settings, and
    // only totals worked out under them add up from those rows.
    if (document)
        document->updateInvoicesCache();
}

void QVPreferencesController::taxesCombineChanged()
{
    QVPreferences *before = settings();
    if (!before)
        return;
    // Follows the same path as the main switch: ask, put the box back if refused, fetch the
    // settings again, store, recompute, notify and reload the screens.
    const bool combined = isOn(m_taxesCombined);
    QPointer<QVPreferencesController> self(this);
    const bool confirmed = confirmTaxSettings(before->taxesEnabled().value_or(false), combined);
    if (!self)
        return;
    if (!confirmed) {
        setOn(m_taxesCombined, !combined);
        return;
    }
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    {
        UndoOff undoOff(database());
        prefs->setTaxesCombined(isOn(m_taxesCombined));
    }
    updateTaxesEnable();
    QPointer<QVDocument> document(prefDoc());
    recomputeTotals(document);
    post(TaxesEnableDisableNotification);
    if (document) {
        if (QVGroupsController *groups = document->groupsController())
            groups->reload();
    }
}

void QVPreferencesController::taxesAdd()
{
    QVDatabase *db = database();
    if (!db)
        return;
    QVTax *tax = nullptr;
    {
        UndoOff undoOff(db);
        tax = db->createTax();
        if (tax)
            tax->setName(localizedString("Tax"));
    }
    if (!tax)
        return;
    // The new tax is put at the end and not in its sorted place, so its row is known and can be
    // edited at once. It moves to its place by name when the pane is next filled.
    m_taxes.append(tax);
    m_taxesTable->reloadData();
    const int row = int(m_taxes.size()) - 1;
    m_taxesTable->selectRowIndexes({row}, false);
    m_window->makeFirstResponder(m_taxesTable);
    post(TaxesChangedNotification);
    // The new tax's name is in edit, its text selected.
    m_taxesTable->scrollRowToVisible(row);
    // The last argument is true, so the cell is made if it does not exist yet. Scrolling to the
    // row comes first so that the field about to get the keyboard is in sight.
    if (auto *field = dynamic_cast<platform::TextField *>(m_taxesTable->viewAtColumn(0, row, true))) {
        m_window->makeFirstResponder(field);
        field->selectText();
    }
}

void QVPreferencesController::taxesRemove()
{
    // A name or rate in edit is stored before the rows move: ended by the
    // reload, it would land on the tax that took its row.
    if (m_window && !m_window->makeFirstResponder(m_taxesTable))
        return;
    // The row is read after editing has ended, since storing a cell can lead to a change of the
    // table.
    const int row = m_taxesTable->selectedRow();
    QVDatabase *db = database();
    if (!db || row < 0 || row >= m_taxes.size())
        return;
    {
        UndoOff undoOff(db);
        db->deleteObject(m_taxes.at(row));
    }
    m_taxes.removeAt(row);
    m_taxesTable->reloadData();
    // The selection stays at the same row, which now shows the next tax, or moves up one after the
    // last row. Removing row 2 of three leaves two rows and selects row 1; removing the sole row
    // selects nothing.
    if (row >= m_taxes.size() && row >= 1)
        m_taxesTable->selectRowIndexes({row - 1}, false);
    else if (row < m_taxes.size())
        m_taxesTable->selectRowIndexes({row}, false);
    updateTaxesEnable();
    post(TaxesChangedNotification);
}

// Turns a stored fraction into a percentage: 0.075 becomes 7.5 and is shown with two decimals and
// the locale's separator. NaN, and a rate that rounds to zero such as 0.00004, give a plain 0%, so
// no minus sign can stand before a zero.
QString QVPreferencesController::taxPercentText(const Decimal &value, const QLocale &locale)
{
    if (value.isNaN())
        return QStringLiteral("0%");
    const Decimal percent = (value * Decimal(100)).rounded(2, Decimal::RoundingMode::Plain);
    if (percent.isZero())
        return QStringLiteral("0%");
    QString text = ZVFunctions::decimalFormatter(percent.abs(), 2u);
    // The fraction is always two digits behind the locale's separator.
    const qsizetype point = text.lastIndexOf(QRegularExpression(QStringLiteral("[.,]")));
    // Everything before the last separator is reduced to digits, which drops grouping marks. The
    // sign was taken off with abs before formatting and is put in front again at the end, so it
    // does not get lost in this step.
    if (point >= 0)
        text = text.left(point).remove(QRegularExpression(QStringLiteral("[^0-9]"))) + locale.decimalPoint()
               + text.mid(point + 1);
    return (percent.isNegative() ? QStringLiteral("-") : QString()) + text + QLatin1Char('%');
}

// The reverse of taxPercentText: the number typed is a percentage and a hundredth of it is
// returned, so 7.5 gives 0.075. Text that cannot be read as a number gives a default Decimal
// instead of an error.
Decimal QVPreferencesController::taxValueFromText(const QString &text, const QLocale &locale)
{
    QString digits = ZVConvert::decimalStringFromString(text);
    const QString point = locale.decimalPoint();
    // The locale's grouping goes; its decimal separator becomes the point.
    if (point == QStringLiteral(",")) {
        // The points go before the comma is turned into one; the other way round the new decimal
        // point would be removed too. With a comma locale, 1.234,5 becomes 1234,5 and then 1234.5.
        digits.remove(QLatin1Char('.'));
        digits.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        digits.remove(QLatin1Char(','));
    }
    bool ok = false;
    const Decimal number = Decimal::fromString(digits, &ok);
    if (!ok || number.isNaN())
        return Decimal();
    return number / Decimal(100);
}

QString QVPreferencesController::taxesObjectValue(const QString &column, int row) const
{
    if (row < 0 || row >= m_taxes.size())
        return QString();
    QVTax *tax = m_taxes.at(row);
    if (column == QStringLiteral("name"))
        return tax->name();
    if (column == QStringLiteral("percent"))
        return taxPercentText(tax->value().value_or(Decimal()), QLocale());
    return QString();
}

// Stores the text of one cell and tells observers. A row out of range or an unknown column changes
// nothing and posts nothing. The text of a rate is parsed with the same locale that
// taxesObjectValue uses to show it.
void QVPreferencesController::taxesSetObjectValue(const QString &text, const QString &column, int row)
{
    if (row < 0 || row >= m_taxes.size())
        return;
    QVTax *tax = m_taxes.at(row);
    if (column == QStringLiteral("name")) {
        UndoOff undoOff(database());
        tax->setName(text);
    } else if (column == QStringLiteral("percent")) {
        UndoOff undoOff(database());
        tax->setValue(taxValueFromText(text, QLocale()));
    } else {
        return;
    }
    post(TaxesChangedNotification);
}

// ---- Tables ----------------------------------------------------------------------------------

int QVPreferencesController::numberOfRowsInTableView(platform::ViewTableView *table)
{
    if (table == m_taxesTable)
        return int(m_taxes.size());
    if (table == m_currenciesTable)
        return int(m_currencies.size());
    return 0;
}

// Makes the control for one cell. The Auto column of the currencies gets a check box inside a
// plain view, so it keeps its 16 points and is centred; every other column gets a text field,
// editable in the taxes table and fixed in the currencies table.
platform::View *QVPreferencesController::tableViewViewForTableColumn(platform::ViewTableView *table,
                                                                     platform::TableColumn *column, int row)
{
    if (!column)
        return nullptr;
    const QString identifier = column->identifier();
    if (table == m_currenciesTable && identifier == QStringLiteral("active")) {
        if (row < 0 || row >= m_currencies.size())
            return nullptr;
        auto *cell = new QVFlippedView(QRectF(0, 0, column->width(), table->rowHeight()));
        auto *box = new FHCheckboxButton(QRectF((column->width() - 16) / 2, (table->rowHeight() - 16) / 2, 16, 16));
        box->awakeFromNib();
        box->setImagePosition(platform::Button::ImagePosition::ImageOnly);
        setOn(box, m_currencies.at(row)->automaticallyDownload().value_or(false));
        // The row is fixed when the cell is made and read back when the box is clicked. It holds
        // as long as the table is reloaded after rows move, as the methods that add or remove
        // currencies do.
        box->setProperty(RowProperty, row);
        box->setTarget(this);
        box->setAction("currenciesActiveChanged:");
        // Registered when the first such cell is made; the check keeps later cells from
        // registering the same action again.
        if (!respondsToAction(QByteArrayLiteral("currenciesActiveChanged:"))) {
            registerAction(QByteArrayLiteral("currenciesActiveChanged:"), [this](QObject *sender) {
                auto *button = qobject_cast<platform::Button *>(sender);
                if (button)
                    currenciesSetActive(isOn(button), button->property(RowProperty).toInt());
            });
        }
        cell->addSubview(box);
        return cell;
    }
    auto *field = new platform::TextField(QRectF(0, 0, column->width(), table->rowHeight()));
    field->setBezeled(false);
    field->setBordered(false);
    field->setDrawsBackground(false);
    field->setFont(platform::Font::systemFont(13));
    if (table == m_taxesTable) {
        field->setStringValue(taxesObjectValue(identifier, row));
        field->setEditable(true);
        field->setProperty(ColumnProperty, identifier);
        field->setProperty(RowProperty, row);
        field->setDelegate(this);
        // The rates stay at the left like the names: a cell made by the
        // table, a new row's and one just edited all draw them alike.
        if (identifier == QStringLiteral("percent"))
            field->setFormatter(ZVFormatting::typedTaxRateFormatter());
    } else if (table == m_currenciesTable) {
        field->setStringValue(currenciesObjectValue(identifier, row));
        field->setEditable(false);
        field->setSelectable(false);
        if (identifier != QStringLiteral("currency"))
            field->setAlignment(platform::TextAlignment::Right);
    }
    return field;
}

void QVPreferencesController::tableViewSelectionDidChange(platform::ViewTableView *table)
{
    if (table == m_taxesTable)
        updateTaxesEnable();
    else if (table == m_currenciesTable)
        updateCurrenciesEnable();
}

// Sorts typing by field. The new currency's title looks up its code, the invoice number is saved
// at once, and the My Info fields save the pane. While m_fillingMyInfo is set the texts come from
// the document and are not saved back.
void QVPreferencesController::controlTextDidChange(platform::TextField *field)
{
    if (!field)
        return;
    if (field == m_currenciesNewTitle) {
        updateCurrenciesCodeFromSelection(false);
        return;
    }
    if (field == m_invoiceStartNumber) {
        saveInvoiceStartNumber();
        return;
    }
    if (m_myInfoPane && field->superview() == m_myInfoPane && !m_fillingMyInfo) {
        // Saving can have effects beyond this window, so the field is guarded before it is looked
        // at again. A new line is considered only after typing in a custom label, not in a custom
        // value.
        QPointer<platform::TextField> changed(field);
        myInfoSave();
        if (changed && m_infoCustomFields.contains(changed.data()))
            myInfoCustomColumnChanged();
    }
}

void QVPreferencesController::controlTextDidEndEditing(platform::TextField *field)
{
    if (!field)
        return;
    if (field == m_idleTimeField) {
        saveGeneralShowPreferences();
        return;
    }
    const QVariant column = field->property(ColumnProperty);
    if (column.isValid() && field->superview() && field->isDescendantOf(m_taxesTable)) {
        // Row and text are taken from the field first, because storing them posts a notification
        // and the table may change in answer.
        const int row = field->property(RowProperty).toInt();
        const QString text = field->stringValue();
        {
            // Typed, the value is the user's even as the tax holds it: the
            // save meets another program's change of it.
            platform::TypedValues typed(row >= 0 && row < m_taxes.size() ? m_taxes.at(row) : nullptr,
                                        field->endedWithTyping());
            taxesSetObjectValue(text, column.toString(), row);
        }
        // The rate shows as it was understood.
        if (column.toString() == QStringLiteral("percent"))
            field->setStringValue(taxesObjectValue(column.toString(), row));
    }
}

// Handles Return in a cell of the taxes table by moving the keyboard to the table. True says the
// command is done; false leaves other commands and other fields to their usual handling, such as
// Return pressing a sheet's OK.
bool QVPreferencesController::doCommandBySelector(platform::TextField *field, const QByteArray &command)
{
    if (command != "insertNewline:" || !field || !m_window || !field->property(ColumnProperty).isValid()
        || !field->isDescendantOf(m_taxesTable))
        return false;
    // The cell resigns, which stores it (controlTextDidEndEditing); its row
    // stays selected.
    m_window->makeFirstResponder(m_taxesTable);
    return true;
}

// ---- My Info ---------------------------------------------------------------------------------

void QVPreferencesController::resizeWindowBy(double delta)
{
    const QRectF frame = m_window->frame();
    // The pane keeps its views where they are from its top: the window only
    // grows (or shrinks) at its bottom edge.
    m_window->setFrame(QRectF(frame.x(), frame.y(), frame.width(), frame.height() + delta));
}

// Fills the pane and then remembers what it shows, so myInfoSave can tell later edits from these
// values. The filling flag is on for the whole time, which keeps the text and photo callbacks from
// saving a half-filled pane.
void QVPreferencesController::fillMyInfoPane()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    m_fillingMyInfo = true;
    const QRectF frame = m_window->frame();
    m_infoPhoto->setCurrentImage(prefs->infoPhotoValue());
    for (int i = 0; i < m_infoFields.size() && i < MyInfoTextCount; ++i)
        m_infoFields.at(i)->setStringValue(myInfoText(prefs, i));
    setOn(m_infoIsCompany, prefs->infoIsCompany().value_or(false));

    // Label and value fields are kept in two lists of equal length and are taken from the ends
    // together. They are deleted later and not at once, since the refill may have been started by
    // an event of one of them.
    while (!m_infoCustomFields.isEmpty()) {
        platform::TextField *label = m_infoCustomFields.takeLast();
        platform::TextField *value = m_infoCustomValues.takeLast();
        label->removeFromSuperview();
        value->removeFromSuperview();
        label->deleteLater();
        value->deleteLater();
    }
    const QList<QVariantMap> stored = prefs->infoCustomValues();
    // Stored lines beyond the maximum are not shown. Below it one empty line is added after the
    // stored ones, so the user has a place to type the next.
    for (const QVariantMap &line : stored) {
        if (m_infoCustomFields.size() >= MaximumCustomLines)
            break;
        addCustomField();
        m_infoCustomFields.constLast()->setStringValue(line.value(QStringLiteral("column")).toString());
        m_infoCustomValues.constLast()->setStringValue(line.value(QStringLiteral("value")).toString());
    }
    if (m_infoCustomFields.size() < MaximumCustomLines)
        addCustomField();
    // The pane switcher gives the window its height for the lines.
    m_window->setFrame(frame);
    // Taken after the last field has its text and before the flag goes off. Taken earlier, it
    // would make the first save treat the filling itself as changes.
    m_myInfoAsFilled = shownMyInfo();
    m_myInfoFilledFrom = openDoc();
    m_fillingMyInfo = false;
}

// Brings the texts up to date with the document without refilling the pane, so the keyboard and
// the typing stay. It covers the eleven fixed texts; the photo, the company box and the custom
// lines are not touched.
void QVPreferencesController::followMyInfo()
{
    QVPreferences *prefs = settings();
    if (!prefs || m_infoFields.size() < MyInfoTextCount || m_fillingMyInfo
        || m_myInfoFilledFrom.data() != static_cast<QObject *>(openDoc()))
        return;
    // Each field is given the document's value: one the user left alone
    // shows it, one being typed in keeps the typing, which meets that value
    // at the save as typed over it (see platform::TextField).
    m_fillingMyInfo = true;
    for (int i = 0; i < MyInfoTextCount; ++i) {
        platform::TextField *field = m_infoFields.at(i);
        const QString value = myInfoText(prefs, i);
        if (field->stringValue() != value)
            field->setStringValue(value);
        // The remembered text moves along with the field. Otherwise the next save would find a
        // difference and write the followed value back as if the user had typed it.
        if (i < m_myInfoAsFilled.texts.size())
            m_myInfoAsFilled.texts[i] = field->stringValue();
    }
    m_fillingMyInfo = false;
}

void QVPreferencesController::addCustomField()
{
    const int n = int(m_infoCustomFields.size());
    if (n >= 2 && currentTabIdentifier() == MyInfoPane)
        resizeWindowBy(30);
    // The lines run down from below the identifiers, one every 30 points.
    const double y = 326 + 30 * n;
    auto *label = makeField(m_myInfoPane, QRectF(250, y, 103, 22), this);
    label->setPlaceholderString(localizedString("Custom"));
    auto *value = makeField(m_myInfoPane, QRectF(359, y, 181, 22), this);
    m_infoCustomFields.append(label);
    m_infoCustomValues.append(value);
}

// Reads the pane into one value that can be compared with an earlier reading. A custom line
// without a label is left out, so its value alone is not stored and does not count as a change.
QVPreferencesController::MyInfoShown QVPreferencesController::shownMyInfo() const
{
    MyInfoShown shown;
    for (platform::TextField *field : m_infoFields)
        shown.texts.append(field->stringValue());
    shown.isCompany = isOn(m_infoIsCompany);
    for (int i = 0; i < m_infoCustomFields.size(); ++i) {
        const QString label = m_infoCustomFields.at(i)->stringValue();
        if (!ZVFunctions::isEmptyString(label))
            shown.customs.append({label, m_infoCustomValues.at(i)->stringValue()});
    }
    return shown;
}

// Writes the difference between the pane and what it showed when filled. It does nothing while the
// pane is being filled or if its fields come from another document; without that test the values
// of one document could be written into the next.
void QVPreferencesController::myInfoSave()
{
    QVPreferences *prefs = settings();
    if (!prefs || m_infoFields.size() < MyInfoTextCount || m_fillingMyInfo
        || m_myInfoFilledFrom.data() != static_cast<QObject *>(openDoc()))
        return;
    // The pane saves when it is left, when the window closes and at every
    // keystroke: only the fields the user changed since they were shown go
    // in, so that a value another program stored meanwhile, or one the
    // pane never showed, is left as the document has it.
    const MyInfoShown shown = shownMyInfo();
    // This is a reference to the remembered state, so that state may be replaced only after the
    // last comparison, which is why the assignment stands at the end.
    const MyInfoShown &was = m_myInfoAsFilled;
    const bool textsChanged = shown.texts != was.texts;
    if (!textsChanged && shown.isCompany == was.isCompany && shown.customs == was.customs)
        return;
    UndoOff undoOff(database());
    // What changed in the pane is what the user typed: a field typed away
    // and back to the value saved meets another program's change of it.
    platform::TypedValues typed(prefs, true);
    for (int i = 0; i < MyInfoTextCount && i < shown.texts.size(); ++i) {
        if (i >= was.texts.size() || shown.texts.at(i) != was.texts.at(i)) {
            // Typing kept over another program's change of the value is
            // typed over it: the save tells so.
            const bool over = m_infoFields.at(i)->typedOverChange();
            if (over)
                platform::Context::beginTypedOverChange();
            // Taken out of the table before the call: GCC's bounds check,
            // met with a call through an element of a static table of
            // member pointers, checks an index of its own making and
            // stops the program in a sanitized build.
            const auto set = myInfoTexts[i].set;
            (prefs->*set)(shown.texts.at(i));
            if (over)
                platform::Context::endTypedOverChange();
        }
    }
    if (shown.isCompany != was.isCompany)
        prefs->setInfoIsCompany(shown.isCompany);
    // The custom lines have no identity of their own, so a change in one of them replaces the
    // whole list: the stored lines are deleted and the shown ones added in order.
    if (shown.customs != was.customs) {
        prefs->deleteCustoms();
        for (const QPair<QString, QString> &line : shown.customs)
            prefs->addCustomWithColumn(line.first, line.second);
    }
    m_myInfoAsFilled = shown;
}

// Adds an empty line once every label has text, up to the maximum. As long as one label is empty
// the user still has a free line, so typing does not pile up more of them.
void QVPreferencesController::myInfoCustomColumnChanged()
{
    for (platform::TextField *label : std::as_const(m_infoCustomFields)) {
        if (ZVFunctions::isEmptyString(label->stringValue()))
            return;
    }
    if (m_infoCustomFields.size() < MaximumCustomLines)
        addCustomField();
}

void QVPreferencesController::photoChanged(QObject *)
{
    if (m_fillingMyInfo)
        return;
    myInfoImageSave();
}

void QVPreferencesController::myInfoImageSave()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    UndoOff undoOff(database());
    prefs->setInfoPhotoValue(m_infoPhoto->currentImage());
}

void QVPreferencesController::myInfoUpdateFromAddressBook()
{
    QVPreferences *prefs = settings();
    if (!prefs)
        return;
    // Without an own card nothing is changed, and a sheet says so. With one, the document is
    // updated first and the pane is then refilled from it by reload.
    if (!platform::AddressBook::sharedAddressBook().me()) {
        beginSheet(m_cantFindCardWindow);
        return;
    }
    {
        UndoOff undoOff(database());
        prefs->updateFromAddressBook();
    }
    reload();
}

void QVPreferencesController::myInfoCloseCantFindCardWindow()
{
    endSheet(m_cantFindCardWindow);
}

// ---- Currencies ------------------------------------------------------------------------------

QVCurrency *QVPreferencesController::defaultCurrency() const
{
    QVDatabase *db = database();
    return db ? db->getDefaultCurrency() : nullptr;
}

// The table's selection is the record of which currency is meant, also while a rate sheet is open:
// the methods behind those sheets ask again here and cope with null if the row is gone.
QVCurrency *QVPreferencesController::selectedCurrency() const
{
    const int row = m_currenciesTable->selectedRow();
    if (row < 0 || row >= m_currencies.size() || m_currenciesTable->numberOfSelectedRows() == 0)
        return nullptr;
    return m_currencies.at(row);
}

void QVPreferencesController::fillCurrenciesPane()
{
    QVDatabase *db = database();
    if (!db)
        return;
    // The default currency is left out of the table, because the rows show rates against it and
    // its own would say nothing. It appears in the pop-up instead.
    QVCurrency *defaultOne = db->getDefaultCurrency();
    m_currencies.clear();
    for (QVCurrency *currency : db->getCurrenciesSortedByTitle()) {
        if (currency != defaultOne)
            m_currencies.append(currency);
    }
    updateDefaultCurrencyButton();
    const QString code = defaultOne ? defaultOne->code() : QString();
    // The titles name the direction of the rate. With EUR as default the first column is "in EUR",
    // what one unit of the row's currency costs, and the second is "1 EUR", how many units of it
    // one euro buys.
    if (platform::TableColumn *one = m_currenciesTable->tableColumnWithIdentifier(QStringLiteral("one")))
        one->setTitle(localizedString("in %1").arg(code));
    if (platform::TableColumn *in = m_currenciesTable->tableColumnWithIdentifier(QStringLiteral("in")))
        in->setTitle(localizedString("1 %1").arg(code));
    if (platform::View *header = m_currenciesTable->headerView())
        header->setNeedsDisplay();
    m_currenciesTable->reloadData();
    updateCurrenciesEnable();
}

QString QVPreferencesController::currenciesObjectValue(const QString &column, int row) const
{
    if (row < 0 || row >= m_currencies.size())
        return QString();
    QVCurrency *currency = m_currencies.at(row);
    if (column == QStringLiteral("currency"))
        return currency->title();
    QVDatabase *db = database();
    QVCurrency *defaultOne = defaultCurrency();
    if (!db || !defaultOne)
        return QString();
    if (column == QStringLiteral("one") || column == QStringLiteral("in")) {
        // Showing a rate must not make its record: a look at this pane
        // would mark the document edited.
        const QVCurrencyRate *rate = QVContextDatabase::findCurrencyRateFromCurrency(defaultOne, currency, db->context());
        if (!rate)
            return QString();
        // The record runs from the default currency to the row's currency. With EUR as default and
        // USD in the row, inFromOneTo is the euros for one dollar and oneFromInTo the dollars for
        // one euro. A missing number shows as an empty cell.
        const std::optional<Decimal> value = column == QStringLiteral("one") ? rate->inFromOneTo() : rate->oneFromInTo();
        return value ? ZVFunctions::decimalFormatter(*value) : QString();
    }
    return QString();
}

void QVPreferencesController::currenciesSetActive(bool on, int row)
{
    if (row < 0 || row >= m_currencies.size())
        return;
    // Registered for undo like any edit of the document.
    m_currencies.at(row)->setAutomaticallyDownload(on);
}

void QVPreferencesController::updateCurrenciesEnable()
{
    m_currenciesRemove->setEnabled(selectedCurrency() != nullptr);
}

void QVPreferencesController::updateDefaultCurrencyButton()
{
    QVDatabase *db = database();
    const QList<QVCurrency *> currencies = db ? db->getCurrenciesSortedByTitle() : QList<QVCurrency *>();
    QVCurrency *defaultOne = db ? db->getDefaultCurrency() : nullptr;
    // The menu open keeps its rows while they stand for the same
    // currencies: their titles and the check mark follow the file, and the
    // highlight with it, so that Return keeps the file's default.
    bool sameRows = m_defaultCurrency->isMenuOpen() && m_defaultCurrency->numberOfItems() == currencies.size();
    // The rows are compared as objects and in order, with the menu open as the first condition.
    // One currency more, fewer or in another place means the menu is built again.
    for (qsizetype i = 0; sameRows && i < currencies.size(); ++i)
        sameRows = m_defaultCurrency->itemAtIndex(int(i))->representedObject().value<platform::ManagedObject *>()
                   == currencies.at(i);
    if (sameRows) {
        for (qsizetype i = 0; i < currencies.size(); ++i) {
            m_defaultCurrency->itemAtIndex(int(i))->setTitle(currencyTitle(currencies.at(i)));
            if (currencies.at(i) == defaultOne)
                m_defaultCurrency->selectItemAtIndex(int(i));
        }
        return;
    }
    m_defaultCurrency->removeAllItems();
    if (!db)
        return;
    // Stays -1 if no currency is the default; the pop-up is then left without a selection set
    // here.
    int selected = -1;
    for (QVCurrency *currency : currencies) {
        platform::MenuItem *item = m_defaultCurrency->addItemWithTitle(currencyTitle(currency));
        item->setRepresentedObject(QVariant::fromValue<platform::ManagedObject *>(currency));
        if (currency == defaultOne)
            selected = m_defaultCurrency->numberOfItems() - 1;
    }
    if (selected >= 0)
        m_defaultCurrency->selectItemAtIndex(selected);
}

void QVPreferencesController::showAddCurrency()
{
    selectTabWithIdentifier(CurrenciesPane);
    m_window->orderFront();
    currenciesAdd();
}

// Reads the bundled list into a map from title to code. A line has the code before the bar and the
// title after it, so EUR|Euro gives Euro for the title and EUR as its code. Lines with fewer than
// two parts are skipped, a repeated title keeps the later code, and a file that cannot be opened
// gives an empty map.
QHash<QString, QString> QVPreferencesController::knownCurrencies()
{
    QHash<QString, QString> titlesAndCodes;
    QFile file(platform::Resources::path(QStringLiteral("DFCL.fclf")));
    if (!file.open(QIODevice::ReadOnly))
        return titlesAndCodes;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() < 2)
            continue;
        titlesAndCodes.insert(fields.at(1).trimmed(), fields.at(0).trimmed());
    }
    return titlesAndCodes;
}

void QVPreferencesController::currenciesAdd()
{
    if (!openDoc())
        return;
    m_allCurrenciesTitlesAndCodes = knownCurrencies();
    m_allCurrenciesTitles = m_allCurrenciesTitlesAndCodes.keys();
    std::sort(m_allCurrenciesTitles.begin(), m_allCurrenciesTitles.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (auto *list = m_currenciesNewWindow->contentView()->findChild<platform::PopUpButton *>(
            QStringLiteral("currenciesNewTitleList"))) {
        list->removeAllItems();
        for (const QString &title : std::as_const(m_allCurrenciesTitles)) {
            platform::MenuItem *item = list->addItemWithTitle(title);
            // Each item is given its own target and action, as the pull-down keeps no selection
            // that could be asked for later. The title is set again at the end because the items
            // have just been replaced.
            item->setTarget(this);
            item->setAction("currenciesNewTitlePicked:");
        }
        list->setTitle(localizedString("Choose"));
    }
    m_currenciesNewTitle->setStringValue(QString());
    m_currenciesNewCode->setStringValue(QString());
    beginSheet(m_currenciesNewWindow);
    focus(m_currenciesNewWindow, m_currenciesNewTitle);
}

// Guesses which known title is meant by a part of it, ignoring case and accents. One match is an
// answer; none or several lead to a second try with the text in parentheses, which finds a title
// that carries it as a bracketed mark. If that is not unique either, nothing is guessed.
QString QVPreferencesController::completedCurrencyTitle(const QString &typed) const
{
    if (typed.isEmpty())
        return QString();
    const auto matches = [this](const QString &needle) {
        QStringList found;
        const platform::PredicatePtr contains =
            platform::Predicate::predicateWithFormat(QStringLiteral("SELF CONTAINS[cd] %@"), {needle});
        for (const QString &title : m_allCurrenciesTitles) {
            if (contains && contains->evaluateWithObject(QVariant(title)))
                found.append(title);
        }
        return found;
    };
    QStringList found = matches(typed);
    if (found.size() == 1)
        return found.constFirst();
    found = matches(QStringLiteral("(%1)").arg(typed));
    return found.size() == 1 ? found.constFirst() : QString();
}

// Fills the code that belongs to the title. Typed text that is no known title goes through the
// completion, but the completed title is used for the lookup alone and the field keeps what was
// typed. If no title is found the code stays as it is.
void QVPreferencesController::updateCurrenciesCodeFromSelection(bool fromList)
{
    QString title = m_currenciesNewTitle->stringValue();
    if (!fromList && !m_allCurrenciesTitlesAndCodes.contains(title)) {
        const QString completed = completedCurrencyTitle(title);
        if (!completed.isEmpty())
            title = completed;
    }
    const auto code = m_allCurrenciesTitlesAndCodes.constFind(title);
    if (code != m_allCurrenciesTitlesAndCodes.constEnd())
        m_currenciesNewCode->setStringValue(code.value());
}

void QVPreferencesController::currenciesAddOk()
{
    QVDatabase *db = database();
    const QString title = m_currenciesNewTitle->stringValue();
    const QString code = m_currenciesNewCode->stringValue();
    // An empty field is refused with a beep and gets the keyboard, the title first if both are
    // empty. The sheet stays open, here as with the refused codes below.
    if (title.isEmpty() || code.isEmpty()) {
        beep();
        focus(m_currenciesNewWindow, title.isEmpty() ? m_currenciesNewTitle : m_currenciesNewCode);
        return;
    }
    if (!db) {
        endSheet(m_currenciesNewWindow);
        return;
    }
    // Codes are the three capital letters of ISO 4217: they are shown in
    // every amount and rate, and fetched rates are found by them.
    static const QRegularExpression isoCode(QStringLiteral("^[A-Z]{3}$"));
    // A code refused says why and goes back to its field.
    const auto refuseCode = [this](const char *reason) {
        platform::Alert alert;
        alert.setMessageText(localizedString("Error"));
        alert.setInformativeText(localizedString(reason));
        alert.addButtonWithTitle(localizedString("OK"));
        // The alert runs an event loop in which the controller could go away, so it is checked
        // before the sheet's field is given the keyboard.
        QPointer<QVPreferencesController> self(this);
        alert.runModal();
        if (self)
            focus(m_currenciesNewWindow, m_currenciesNewCode);
    };
    if (!isoCode.match(code).hasMatch()) {
        refuseCode("A currency code is three capital letters, such as EUR or GBP");
        return;
    }
    if (db->getCurrencyWithCode(code)) {
        refuseCode("Currency with this code already exists");
        return;
    }
    QVCurrency *currency = nullptr;
    {
        UndoOff undoOff(db);
        currency = db->createCurrency();
        if (currency) {
            currency->setCode(code);
            currency->setTitle(title);
        }
    }
    if (!currency)
        return;
    // As with a new tax, the row is appended unsorted so that it can be selected by its index. Its
    // place by title comes with the next filling of the pane.
    m_currencies.append(currency);
    m_currenciesTable->reloadData();
    m_currenciesTable->selectRowIndexes({int(m_currencies.size()) - 1}, false);
    endSheet(m_currenciesNewWindow);
    updateDefaultCurrencyButton();
    post(CurrenciesChangedNotification);
}

void QVPreferencesController::currenciesAddCancel()
{
    endSheet(m_currenciesNewWindow);
}

void QVPreferencesController::currenciesRemove()
{
    QVCurrency *currency = selectedCurrency();
    QVDatabase *db = database();
    if (!currency || !db)
        return;
    // A currency still listed in a relationship is kept and the user is told why. Nothing of the
    // document has been changed at this point.
    if (!currency->clientsRelationships().isEmpty()) {
        platform::Alert alert;
        alert.setMessageText(localizedString("Error"));
        alert.setInformativeText(localizedString("Cannot remove currency that is used by some transactions"));
        alert.addButtonWithTitle(localizedString("OK"));
        alert.runModal();
        return;
    }
    // The row is read before the deletion, because the list and the selection are adjusted by it
    // afterwards.
    const int row = m_currenciesTable->selectedRow();
    {
        UndoOff undoOff(db);
        db->deleteObject(currency);
    }
    m_currencies.removeAt(row);
    m_currenciesTable->reloadData();
    if (row >= m_currencies.size() && row >= 1)
        m_currenciesTable->selectRowIndexes({row - 1}, false);
    else if (row < m_currencies.size())
        m_currenciesTable->selectRowIndexes({row}, false);
    updateCurrenciesEnable();
    updateDefaultCurrencyButton();
    QPointer<QVDocument> document(prefDoc());
    if (document) {
        if (QVGroupsController *groups = document->groupsController()) {
            if (QVController *screen = groups->currentController())
                screen->reload();
        }
    }
    post(CurrenciesChangedNotification);
}

void QVPreferencesController::currenciesDefaultChanged()
{
    QVDatabase *db = database();
    if (!db)
        return;
    platform::MenuItem *item = m_defaultCurrency->selectedItem();
    // The menu items carry the currency as a ManagedObject pointer, so it is cast back to the
    // currency here. An item without one gives null and nothing is changed.
    auto *chosen = item ? dynamic_cast<QVCurrency *>(item->representedObject().value<platform::ManagedObject *>())
                        : nullptr;
    if (!chosen)
        return;
    {
        UndoOff undoOff(db);
        // The old default is cleared before the new one is set, so that choosing the same currency
        // again ends with it being the default. The new one is also marked for automatic download.
        if (QVCurrency *old = db->getDefaultCurrency())
            old->setIsDefault(false);
        chosen->setIsDefault(true);
        chosen->setAutomaticallyDownload(true);
    }
    QPointer<QVDocument> document(prefDoc());
    // reload fills the table again, since the former default now belongs in it and the new one
    // leaves it, and the column titles take the new code.
    reload();
    post(CurrenciesChangedNotification);
    if (document) {
        if (QVGroupsController *groups = document->groupsController())
            groups->reload();
    }
}

// ---- Downloaded exchange rates ----------------------------------------------------------------

QStringList QVPreferencesController::downloadableCodes(const QList<QVCurrency *> &currencies)
{
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    QStringList codes;
    for (QVCurrency *currency : currencies) {
        const QString code = currency ? currency->code() : QString();
        if (threeLetters.match(code).hasMatch() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// Needs a flag that is not set and a thread that still exists. The thread deletes itself when
// finished, and the stop path resets both members, so either way a new download can start.
bool QVPreferencesController::isDownloading() const
{
    return m_downloadCancelled && !m_downloadCancelled->load() && m_downloadThread;
}

void QVPreferencesController::showDownloadProgress()
{
    m_downloadLabel->setStringValue(localizedString("Downloading exchange rates..."));
    m_downloadProgress->setMinValue(0);
    m_downloadProgress->setMaxValue(m_downloadTotal);
    m_downloadProgress->setDoubleValue(m_downloadDone);
}

void QVPreferencesController::currenciesStartDownloading()
{
    QVDatabase *db = database();
    if (!db || isDownloading())
        return;
    const QStringList codes = downloadableCodes(db->getCurrencies());
    const QStringList batches = QVExchangeRates::symbolBatches(codes);
    m_downloadDone = 0;
    // Each currency is asked for against each other one, both ways: 4 codes give 4 * 3 = 12 rates.
    // m_downloadDone counts the rates stored and moves the bar towards this number.
    m_downloadTotal = int(codes.size() * (codes.size() - 1));
    showDownloadProgress();
    beginSheet(m_downloadWindow);
    const std::optional<QUrl> service = QVExchangeRates::quoteServiceUrl();
    // With nothing to ask for or no service, the end is reached straight away; the sheet already
    // shown is closed again by downloadFinished.
    if (batches.isEmpty() || !service) {
        downloadFinished();
        return;
    }
    // The requests wait for their answers on a thread of their own; each
    // answer comes back to the main thread, where the rates are written.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_downloadCancelled = cancelled;
    QPointer<QVPreferencesController> self(this);
    const QUrl url = *service;
    // The thread works on copies of the batches, codes and address and on the shared flag, and
    // does not use the controller itself. `self` is passed through to the queued calls and is
    // tested there, on the main thread.
    m_downloadThread = QThread::create([self, batches, codes, url, cancelled] {
        for (const QString &batch : batches) {
            if (cancelled->load())
                return;
            const std::optional<QString> answer =
                QVExchangeRates::downloadCurrencyRatesFrom(QVExchangeRates::requestUrl(url, batch), cancelled);
            // A batch without an answer is passed over and the next one is tried, so one failure
            // does not end the download. After a cancel the loop reaches its first check and
            // returns.
            if (!answer || cancelled->load())
                continue;
            const QString text = *answer;
            QMetaObject::invokeMethod(
                qApp,
                [self, text, codes, cancelled] {
                    // The flag is tested again on the main thread: the download may have been
                    // stopped after this call was queued, and its rates must not be written then.
                    if (self && !cancelled->load())
                        self->applyDownloadedAnswer(text, codes);
                },
                Qt::QueuedConnection);
        }
        // Queued after the answers and to the same receiver, so it runs when they have been
        // handled, and the table is redrawn with the last rates in it.
        QMetaObject::invokeMethod(
            qApp,
            [self, cancelled] {
                if (self && !cancelled->load())
                    self->downloadFinished();
            },
            Qt::QueuedConnection);
    });
    m_downloadThread->setObjectName(QStringLiteral("PreferencesExchangeRates"));
    connect(m_downloadThread.data(), &QThread::finished, m_downloadThread.data(), &QObject::deleteLater);
    m_downloadThread->start();
}

// Stores the rates of one batch in the open document. A document closed or locked meanwhile gives
// no database, and the answer is dropped.
void QVPreferencesController::applyDownloadedAnswer(const QString &answer, const QStringList &codes)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QList<QVExchangeRates::Rate> rates;
    // Only the pairs that were asked for are written.
    for (const QVExchangeRates::Rate &rate : QVExchangeRates::parseRatesFromCSV(answer)) {
        // The service's answer is checked against the codes that were asked for, and a currency
        // against itself is left out, so the answer cannot bring in other pairs.
        if (codes.contains(rate.from) && codes.contains(rate.to) && rate.from != rate.to)
            rates.append(rate);
    }
    {
        UndoOff undoOff(db);
        QVExchangeRates::storeRates(db, rates);
    }
    m_downloadDone += int(rates.size());
    showDownloadProgress();
}

void QVPreferencesController::downloadFinished()
{
    // The flag and the thread are let go first, so that the shared clean-up at the end finds
    // nothing left to cancel and just closes the sheet.
    m_downloadCancelled.reset();
    m_downloadThread.clear();
    m_currenciesTable->reloadData();
    if (QVDocument *document = prefDoc()) {
        if (QVGroupsController *groups = document->groupsController()) {
            if (QVController *screen = groups->currentController())
                screen->reload();
        }
    }
    currenciesHideDownloadWindow();
}

// Shared by the normal end, the Stop button and hardReload. Setting the flag reaches the thread
// and the calls already queued, since they hold the same shared object; resetting the member here
// does not take it from them.
void QVPreferencesController::currenciesHideDownloadWindow()
{
    // What has not come yet is dropped; the thread ends by itself.
    if (m_downloadCancelled)
        m_downloadCancelled->store(true);
    m_downloadCancelled.reset();
    m_downloadThread.clear();
    endSheet(m_downloadWindow);
}

void QVPreferencesController::currenciesStopDownloading()
{
    currenciesHideDownloadWindow();
    m_currenciesTable->reloadData();
}

// ---- Typed exchange rates --------------------------------------------------------------------

namespace {

// Four fraction digits while they hold four significant digits, else four
// significant digits.
int fourDigitsScale(const Decimal &positive)
{
    // The exponent is that of the first significant digit. The logarithm is taken of a double and
    // may land one off near a power of ten, so the two loops correct it with exact decimal
    // comparisons. The value must be above zero, which both callers check.
    int exponent = int(std::floor(std::log10(positive.toDouble())));
    while (exponent > Decimal::MinExponent && Decimal::fromParts(1, exponent) > positive)
        --exponent;
    while (exponent < Decimal::MaxExponent && Decimal::fromParts(1, exponent + 1) <= positive)
        ++exponent;
    // For 1.25 the exponent is 0 and the scale max(4, 3) = 4. For 0.006667 it is -3, and the scale
    // 3 + 3 = 6 keeps four significant digits where four decimals would leave 0.0067.
    return std::max(4, 3 - exponent);
}

} // namespace

// Works out the rate for the other direction, rounded as it is shown. For 150 it is 1 / 150 =
// 0.00666..., which has a scale of 6 and gives 0.006667. Zero, negative and NaN values have no
// reverse, nor has one that rounds to zero.
std::optional<Decimal> QVPreferencesController::reverseRate(const Decimal &value)
{
    if (value.isNaN() || value <= Decimal())
        return std::nullopt;
    const Decimal reverse = Decimal::one() / value;
    if (reverse.isNaN() || reverse <= Decimal())
        return std::nullopt;
    const Decimal rounded = reverse.rounded(fourDigitsScale(reverse), Decimal::RoundingMode::Plain);
    if (rounded.isZero() || rounded.isNaN())
        return std::nullopt;
    return rounded;
}

QString QVPreferencesController::reverseRateText(const Decimal &reverse)
{
    if (reverse.isNaN() || reverse <= Decimal())
        return QString();
    return ZVFunctions::decimalFormatter(reverse, unsigned(fourDigitsScale(reverse)));
}

// Reads the rate sheet's field. An empty text, an unreadable number, zero and negative numbers all
// give nullopt, so the callers deal with one kind of refusal.
std::optional<Decimal> QVPreferencesController::manualValue() const
{
    const QString text = m_manualField->stringValue();
    if (ZVFunctions::isEmptyString(text))
        return std::nullopt;
    const Decimal value = ZVConvert::decimalNumberFromString(text);
    if (value.isNaN() || value <= Decimal())
        return std::nullopt;
    return value;
}

void QVPreferencesController::currenciesManualEdit()
{
    QVCurrency *currency = selectedCurrency();
    QVCurrency *defaultOne = defaultCurrency();
    QVDatabase *db = database();
    if (!currency || !defaultOne || !db)
        return;
    // Starts with the price of one unit of the row's currency in the default currency. The fields
    // are filled before the sheet appears, and focus runs again afterwards because the sheet has
    // to be up for the selection to show.
    m_manualRow = 0;
    currenciesManualMatrixChanged(0);
    beginSheet(m_manualWindow);
    focus(m_manualWindow, m_manualField);
}

void QVPreferencesController::currenciesManualMatrixChanged(int row)
{
    QVCurrency *currency = selectedCurrency();
    QVCurrency *defaultOne = defaultCurrency();
    QVDatabase *db = database();
    if (!currency || !defaultOne || !db)
        return;
    // The number remembers the direction for the OK methods. With EUR as default and USD selected,
    // 0 reads "1 USD = [rate] EUR" and 1 reads "1 EUR = [rate] USD". Anything other than 1 counts
    // as 0.
    m_manualRow = row == 1 ? 1 : 0;
    const QVCurrencyRate *rate = QVContextDatabase::findCurrencyRateFromCurrency(defaultOne, currency, db->context());
    const std::optional<Decimal> value = !rate ? std::nullopt : m_manualRow == 0 ? rate->inFromOneTo() : rate->oneFromInTo();
    m_manualField->setStringValue(value ? ZVFunctions::decimalFormatter(*value) : QString());
    m_manualLabel->setStringValue(m_manualRow == 0 ? defaultOne->code() : currency->code());
    const QString unit = m_manualRow == 0 ? currency->code() : defaultOne->code();
    // The line before the field and the code after it read as the rate.
    m_manualUnit->setStringValue(QStringLiteral("1 %1 =").arg(unit));
    const QString priced = m_manualRow == 0 ? defaultOne->code() : currency->code();
    m_manualExplanation->setStringValue(
        localizedString("Type how many %1 one %2 is worth: 1 %2 = this number of %1.").arg(priced, unit));
    focus(m_manualWindow, m_manualField);
}

void QVPreferencesController::currenciesManualOk()
{
    const std::optional<Decimal> value = manualValue();
    if (!value) {
        beep();
        return;
    }
    QVCurrency *currency = selectedCurrency();
    QVCurrency *defaultOne = defaultCurrency();
    QVDatabase *db = database();
    if (!currency || !defaultOne || !db) {
        endSheet(m_manualWindow);
        return;
    }
    {
        UndoOff undoOff(db);
        // `dx` runs from the default currency to the selected one and `xd` the other way. Both
        // records hold the same fact from their own side, so both are written: 0.8 EUR for one USD
        // goes into inFromOneTo of the first and oneFromInTo of the second.
        QVCurrencyRate *dx = db->getCurrencyRateFromCurrency(defaultOne, currency);
        QVCurrencyRate *xd = db->getCurrencyRateFromCurrency(currency, defaultOne);
        if (m_manualRow == 0) {
            writeInFromOneTo(dx, *value);
            writeOneFromInTo(xd, *value);
        } else {
            writeOneFromInTo(dx, *value);
            writeInFromOneTo(xd, *value);
        }
    }
    m_currenciesTable->reloadData();
    // The sheet ends before the notification and before the second question, as that question is a
    // sheet on the same window.
    endSheet(m_manualWindow);
    // The sums converted with the rate follow it at once.
    QPointer<QVPreferencesController> self(this);
    post(CurrenciesChangedNotification);
    if (!self)
        return;

    const std::optional<Decimal> reverse = reverseRate(*value);
    if (!reverse)
        return;
    // One unit of `priced` was given a value; the question offers the other way.
    const QString priced = m_manualRow == 0 ? currency->code() : defaultOne->code();
    const QString other = m_manualRow == 0 ? defaultOne->code() : currency->code();
    // Continuing the example, 0.8 has the reverse 1.25, and the question names EUR -> USD with 1
    // EUR = 1.25 USD. The texts go in with one call of arg, so a percent sign inside one of them
    // is not taken for a place to fill.
    m_updateLabel->setStringValue(QStringLiteral("%1 %2 -> %3 (1 %4 = %5 %6) %7?")
                                      .arg(localizedString("Do you want automatically update"), other, priced, other,
                                           reverseRateText(*reverse), priced, localizedString("exchange rate")));
    beginSheet(m_updateWindow);
}

void QVPreferencesController::currenciesManualCancel()
{
    endSheet(m_manualWindow);
}

void QVPreferencesController::currenciesUpdateOk()
{
    // The rate is read again from the field of the sheet that has already closed, and the
    // direction from m_manualRow. Both therefore have to stay as they are until this question is
    // answered.
    const std::optional<Decimal> value = manualValue();
    const std::optional<Decimal> reverse = value ? reverseRate(*value) : std::nullopt;
    QVCurrency *currency = selectedCurrency();
    QVCurrency *defaultOne = defaultCurrency();
    QVDatabase *db = database();
    if (!reverse || !currency || !defaultOne || !db) {
        endSheet(m_updateWindow);
        return;
    }
    {
        UndoOff undoOff(db);
        QVCurrencyRate *dx = db->getCurrencyRateFromCurrency(defaultOne, currency);
        QVCurrencyRate *xd = db->getCurrencyRateFromCurrency(currency, defaultOne);
        // Writes the two numbers that currenciesManualOk left alone. For 0.8 typed as EUR for one
        // USD, the 1.25 goes into inFromOneTo of `xd` and oneFromInTo of `dx`, so the two records
        // then hold both directions.
        if (m_manualRow == 0) {
            // One D in X.
            writeInFromOneTo(xd, *reverse);
            writeOneFromInTo(dx, *reverse);
        } else {
            // One X in D.
            writeOneFromInTo(xd, *reverse);
            writeInFromOneTo(dx, *reverse);
        }
    }
    m_currenciesTable->reloadData();
    endSheet(m_updateWindow);
    post(CurrenciesChangedNotification);
}

void QVPreferencesController::currenciesUpdateCancel()
{
    endSheet(m_updateWindow);
}

// ---- Security --------------------------------------------------------------------------------

void QVPreferencesController::updateSecurityButtons()
{
    QVPreferences *prefs = passwordSettings();
    const bool locked = prefs && prefs->hasLockPassword();
    m_securitySet->setTitle(locked ? localizedString("Change Password...") : localizedString("Set Password..."));
    m_securityRemove->setEnabled(locked);
}

void QVPreferencesController::securitySetChangePassword()
{
    QVPreferences *prefs = passwordSettings();
    if (!prefs)
        return;
    // The fields are emptied before a sheet opens as well as after it ends, so a sheet starts
    // blank however the last one went away.
    clearPasswordFields();
    if (!prefs->hasLockPassword()) {
        beginSheet(m_setPasswordWindow);
        focus(m_setPasswordWindow, m_setPassword1);
    } else {
        beginSheet(m_changePasswordWindow);
        focus(m_changePasswordWindow, m_changeOld);
    }
}

void QVPreferencesController::securityRemovePassword()
{
    if (!passwordSettings())
        return;
    clearPasswordFields();
    beginSheet(m_removePasswordWindow);
    focus(m_removePasswordWindow, m_removePassword);
}

void QVPreferencesController::securitySetPasswordOK()
{
    QVPreferences *prefs = passwordSettings();
    const QString p1 = m_setPassword1->stringValue();
    const QString p2 = m_setPassword2->stringValue();
    // The checks go from the first field down, and an empty one gets the keyboard. On each refusal
    // the sheet stays open, because endSheet is reached only after the password was stored.
    if (p1.isEmpty()) {
        focus(m_setPasswordWindow, m_setPassword1);
        beep();
        return;
    }
    if (p2.isEmpty()) {
        focus(m_setPasswordWindow, m_setPassword2);
        beep();
        return;
    }
    if (p1 != p2 || !prefs) {
        beep();
        return;
    }
    bool stored = false;
    {
        UndoOff undoOff(passwordDatabase());
        stored = prefs->setLockPassword(p1);
    }
    if (!stored) {
        beep();
        return;
    }
    if (QVDocument *document = prefDoc())
        document->unlockWithoutReload();
    updateSecurityButtons();
    endSheet(m_setPasswordWindow);
}

bool QVPreferencesController::isCurrentPassword(QVPreferences *prefs, const QString &typed)
{
    if (!prefs)
        return false;
    const QString passwordKey = QStringLiteral("password");
    // Read before the test, because a successful test may itself replace the stored value.
    // Comparing the two afterwards is how the replacement is noticed.
    const QVariant stored = prefs->valueForKey(passwordKey);
    const bool matches = prefs->testLockPassword(typed);
    // An older plain-text password is replaced by its hash on a match: a
    // change to save but not to undo. A wrong guess changes nothing, so the
    // document does not count as changed either (a locked one least of all).
    if (matches && prefs->valueForKey(passwordKey) != stored) {
        // The scope is empty because its end is what counts: switching the registration back on
        // marks the document as changed, and the new form of the password then gets saved.
        UndoOff undoOff(passwordDatabase());
    }
    return matches;
}

void QVPreferencesController::securitySetPasswordCancel()
{
    endSheet(m_setPasswordWindow);
}

void QVPreferencesController::securityChangePasswordOK()
{
    QVPreferences *prefs = passwordSettings();
    const QString current = m_changeOld->stringValue();
    const QString p1 = m_changePassword1->stringValue();
    const QString p2 = m_changePassword2->stringValue();
    if (current.isEmpty()) {
        focus(m_changePasswordWindow, m_changeOld);
        beep();
        return;
    }
    if (p1.isEmpty()) {
        focus(m_changePasswordWindow, m_changePassword1);
        beep();
        return;
    }
    if (p2.isEmpty()) {
        focus(m_changePasswordWindow, m_changePassword2);
        beep();
        return;
    }
    // The current password is tested before the two new ones are compared, so a wrong one is
    // reported first and puts the keyboard back into its field. prefs may be null here; the test
    // answers false for it, and the code below is not reached.
    const bool matches = isCurrentPassword(prefs, current);
    if (!matches) {
        focus(m_changePasswordWindow, m_changeOld);
        beep();
        return;
    }
    if (p1 != p2) {
        beep();
        return;
    }
    bool stored = false;
    {
        UndoOff undoOff(passwordDatabase());
        stored = prefs->setLockPassword(p1);
    }
    if (!stored) {
        beep();
        return;
    }
    updateSecurityButtons();
    endSheet(m_changePasswordWindow);
}

void QVPreferencesController::securityChangePasswordCancel()
{
    endSheet(m_changePasswordWindow);
}

void QVPreferencesController::securityRemovePasswordOK()
{
    QVPreferences *prefs = passwordSettings();
    const QString typed = m_removePassword->stringValue();
    // The test for a password comes before the comparison of the text, so a document without one
    // does not have its stored value examined. A null prefs also ends in the beep.
    const bool matches = prefs && prefs->hasLockPassword() && isCurrentPassword(prefs, typed);
    if (!matches) {
        beep();
        return;
    }
    {
        UndoOff undoOff(passwordDatabase());
        prefs->clearLockPassword();
    }
    // A document that was locked is no longer: its panes open with the
    // buttons.
    reload();
    endSheet(m_removePasswordWindow);
}

void QVPreferencesController::securityRemovePasswordCancel()
{
    endSheet(m_removePasswordWindow);
}
