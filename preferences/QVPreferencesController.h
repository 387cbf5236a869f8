#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/Decimal.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/WindowDelegate.h"

class DWPhotoImage;
class FHCheckboxButton;
class QLocale;
class QVCurrency;
class QVDatabase;
class QVDocument;
class QVPreferences;
class QVStandartTimeField;
class QVTax;
class YRPrefsPanel;

namespace platform {
class Button;
class PopUpButton;
class ProgressIndicator;
class SecureTextField;
class TabView;
class TextField;
class View;
class ViewTableView;
class Window;
} // namespace platform

// The preferences window, bound to one open document at a time: its panes
// write every change into that document at once, with undo registration
// suspended (so the changes are saved but not undone), except where a pane
// says otherwise. Without a bound document only the cloud-sync pane can be
// chosen; it says that no cloud storage is offered here. A bound document
// that is locked with its password shows none of its data here and takes
// none: only its Security pane (whose sheets ask for the current password)
// and the sync pane can be chosen until the document is opened.
//
// One controller per process. It is the data source and delegate of the
// window's two tables, the delegate of its text fields and of the window,
// and it runs the window's sheets.
class QVPreferencesController : public QObject,
                                public platform::Responder,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::TextFieldDelegate,
                                public platform::WindowDelegate {
    Q_OBJECT
public:
    // Pane identifiers.
    static const QString GeneralPane;    // "preferencesGeneral.png"
    static const QString TaxesPane;      // "preferencesTaxes.png"
    static const QString CalendarPane;   // "preferencesICal.png"
    static const QString CloudPane;      // "preferencesICloud.png"
    static const QString MyInfoPane;     // "preferencesMyInfo.png"
    static const QString CurrenciesPane; // "preferencesCurrencies.png"
    static const QString SecurityPane;   // "preferencesSecurity.png"

    // The user default that keeps the pane last shown with a document.
    static const QString LastPaneKey; // "QVPreferencesLastPane"

    static const QString TaxesChangedNotification;       // "TaxesChangedNotification"
    static const QString TaxesEnableDisableNotification; // "TaxesEnableDisableNotification"

    static constexpr int MaximumCustomLines = 10;

    static QVPreferencesController *sharedInstance();
    // The controller once something has asked for it, else null: opening a
    // document does not build the preferences window.
    static QVPreferencesController *existingInstance();
    ~QVPreferencesController() override;

    // The bound document (held weakly); null when none. Setting refills nothing.
    QVDocument *prefDoc() const;
    void setPrefDoc(QVDocument *document);
    // The bound document while its data may be shown and changed here: none
    // while it is locked with its password.
    QVDocument *openDoc() const;

    // Fills the window and brings it to the front; the first time in the
    // middle of the screen.
    void show();
    // Unbinds the document and refills: only the cloud-sync pane stays usable.
    void hide();
    // Fills the shown pane from the bound document.
    void reload();
    // Ends the window's sheets without their answers, then reloads.
    void hardReload();
    // Before the bound document's objects move to a context on another file:
    // the field being edited stores what is typed, as when the keyboard
    // leaves it.
    void commitEditing();
    // The document's objects go with their context: the tables and the
    // default currency's pop-up let go of them, and the next reload fills
    // them from the new one. The sheets keep what is typed in them.
    void forgetObjectsOfDocument(QVDocument *document);
    // The document took another program's commit in place: the taxes shown
    // are given their values again (a cell being typed in keeps the typing
    // itself); the list is filled again where its rows changed.
    void takeFollowedValues(QVDocument *document);
    // Refills the calendar pane, keeping its unsaved choice.
    void reloadButSaveCalendarStatesIfNeeded();
    // Selects the calendar pane and brings the window to the front.
    void showICal();
    // Asks what to do with calendar events when the calendar settings on
    // show differ from the stored ones.
    void checkIfICalPreferencesHasChanged();

    QString currentTabIdentifier() const;
    // The pane a bound document's window opens on: the one last shown with
    // a document (kept in the user defaults), General the first time.
    QString lastUsedPane() const;
    void selectTabWithIdentifier(const QString &identifier);

    platform::Window *window() const { return m_window; }
    YRPrefsPanel *panel() const { return m_panel; }
    platform::TabView *tabs() const { return m_tabs; }

    // ---- General ----------------------------------------------------------
    FHCheckboxButton *generalShowInvoicesButton() const { return m_generalShow[0]; }
    FHCheckboxButton *generalShowRecurringInvoicesButton() const { return m_generalShow[1]; }
    FHCheckboxButton *generalShowInventoryButton() const { return m_generalShow[2]; }
    FHCheckboxButton *generalShowProjectsButton() const { return m_generalShow[3]; }
    FHCheckboxButton *generalShowClientsButton() const { return m_generalShow[4]; }
    FHCheckboxButton *generalShowReportsButton() const { return m_generalShow[5]; }
    platform::TextField *generalInvoiceStartNumberField() const { return m_invoiceStartNumber; }
    QVStandartTimeField *idleTimeField() const { return m_idleTimeField; }
    FHCheckboxButton *addClientAsCompanyButton() const { return m_addClientAsCompany; }
    platform::TextField *idleDetectionNote() const { return m_idleDetectionNote; }
    void saveGeneralShowPreferences();
    // The next invoice number as the user types it.
    void saveInvoiceStartNumber();

    // ---- Calendar ---------------------------------------------------------
    // Recurring invoices keep an event in one calendar of the calendar store
    // while sync is on; the pane switches it and chooses the calendar, and
    // brings the events into line when the choice changes.
    FHCheckboxButton *iCalSyncEnabledButton() const { return m_iCalSyncEnabled; }
    platform::PopUpButton *iCalCalendarButton() const { return m_iCalCalendarButton; }
    platform::Window *iCalCreateWindow() const { return m_iCalCreateWindow; }
    platform::TextField *iCalCreateName() const { return m_iCalCreateName; }
    platform::Window *iCalRemoveEventsWindow() const { return m_iCalRemoveEventsWindow; }
    platform::Window *iCalKeepDuplicatesWindow() const { return m_iCalKeepDuplicatesWindow; }
    std::optional<QString> iCalSelectedUID() const { return m_iCalSelectedUID; }
    void updateICalCalendars();
    void selectCalendarWithUID(const std::optional<QString> &uid);
    void saveCalendarUID();
    void createCalendar();
    void iCalCreateOK();
    void iCalCreateCancel();
    void iCalSyncEnableDisable();
    void iCalRemoveEventsYES();
    void iCalRemoveEventsNO();
    void iCalKeepDuplicatesYES();
    void iCalKeepDuplicatesNO();

    // ---- Taxes ------------------------------------------------------------
    FHCheckboxButton *taxesEnabledButton() const { return m_taxesEnabled; }
    FHCheckboxButton *taxesCombinedButton() const { return m_taxesCombined; }
    platform::Button *taxesAddButton() const { return m_taxesAdd; }
    platform::Button *taxesRemoveButton() const { return m_taxesRemove; }
    platform::ViewTableView *taxesTable() const { return m_taxesTable; }
    const QList<QVTax *> &taxes() const { return m_taxes; }
    // The stored totals of every invoice after a change of the tax settings.
    static void recomputeTotals(QVDocument *document);
    // How many sent or paid invoices of the document would show another
    // total with taxes switched on or off and the second tax taken on the
    // amount with taxes or not, as given.
    static int issuedInvoicesChangedByTaxes(QVDocument *document, bool enabled, bool combined);
    // Whether the tax settings may become those given: when they would change
    // the totals of sent or paid invoices, the user is asked first, told how
    // many. True also when nothing changes.
    bool confirmTaxSettings(bool enabled, bool combined);
    void taxesEnableDisable();
    void taxesCombineChanged();
    void taxesAdd();
    void taxesRemove();
    void updateTaxesEnable();
    // The text of a tax rate: 0.2 as "20.00%", 0 as "0%", -0.05 as "-5.00%",
    // with the locale's decimal separator.
    static QString taxPercentText(const platform::Decimal &value, const QLocale &locale);
    // A typed rate as a fraction: "20" and "20%" give 0.2; what does not read
    // as a number gives 0.
    static platform::Decimal taxValueFromText(const QString &text, const QLocale &locale);
    // The table's cells as text, and the edits the user makes in them.
    QString taxesObjectValue(const QString &column, int row) const;
    void taxesSetObjectValue(const QString &text, const QString &column, int row);

    // ---- My Info ----------------------------------------------------------
    DWPhotoImage *infoPhoto() const { return m_infoPhoto; }
    // The eleven fields in their saving order: first name, last name,
    // phone, e-mail, street, postal code, city, country, company, company
    // ID, tax ID.
    const QList<platform::TextField *> &infoFields() const { return m_infoFields; }
    FHCheckboxButton *infoIsCompany() const { return m_infoIsCompany; }
    const QList<platform::TextField *> &infoCustomFields() const { return m_infoCustomFields; }
    const QList<platform::TextField *> &infoCustomValues() const { return m_infoCustomValues; }
    platform::Window *infoCantFindCardWindow() const { return m_cantFindCardWindow; }
    // Writes what the user changed in the pane since it was filled from the
    // open document: nothing when the pane never showed that document's
    // values, and no field the user left as it was shown.
    void myInfoSave();
    void myInfoCustomColumnChanged();
    void addCustomField();
    void myInfoImageSave();
    void myInfoUpdateFromAddressBook();
    void myInfoCloseCantFindCardWindow();

    // ---- Currencies -------------------------------------------------------
    platform::ViewTableView *currenciesTable() const { return m_currenciesTable; }
    platform::Button *currenciesRemoveButton() const { return m_currenciesRemove; }
    platform::PopUpButton *currenciesDefaultCurrency() const { return m_defaultCurrency; }
    const QList<QVCurrency *> &currencies() const { return m_currencies; }
    platform::Window *currenciesNewWindow() const { return m_currenciesNewWindow; }
    platform::TextField *currenciesNewTitle() const { return m_currenciesNewTitle; }
    platform::TextField *currenciesNewCode() const { return m_currenciesNewCode; }
    const QStringList &allCurrenciesTitles() const { return m_allCurrenciesTitles; }
    QString currenciesObjectValue(const QString &column, int row) const;
    void currenciesSetActive(bool on, int row);
    void updateCurrenciesEnable();
    void updateDefaultCurrencyButton();
    void showAddCurrency();
    void currenciesAdd();
    void currenciesAddOk();
    void currenciesAddCancel();
    void currenciesRemove();
    void currenciesDefaultChanged();
    // The title the typed text completes to: the one title containing it
    // (case and accents ignored), else the one containing it in parentheses.
    QString completedCurrencyTitle(const QString &typed) const;
    void updateCurrenciesCodeFromSelection(bool fromList);
    // The known currencies, title to code, from the application's list.
    static QHash<QString, QString> knownCurrencies();

    // ---- Downloaded exchange rates ----------------------------------------
    // The rates of every two currencies of the document, from the quote
    // service, fetched off the main thread behind a progress sheet; each
    // answer is applied on the main thread as it comes. Stop drops what has
    // not come yet.
    platform::Button *currenciesDownloadButton() const { return m_downloadButton; }
    platform::Window *currencyDownloadWindow() const { return m_downloadWindow; }
    platform::TextField *currencyDownloadLabel() const { return m_downloadLabel; }
    platform::ProgressIndicator *currencyDownloadProgress() const { return m_downloadProgress; }
    bool isDownloading() const;
    void currenciesStartDownloading();
    void currenciesStopDownloading();
    void currenciesHideDownloadWindow();
    // The codes a request may carry: exactly three letters A to Z.
    static QStringList downloadableCodes(const QList<QVCurrency *> &currencies);

    // ---- Typed exchange rates ---------------------------------------------
    platform::Window *currenciesManualWindow() const { return m_manualWindow; }
    // "1 EUR =" before the field, and the button that turns the rate round.
    platform::TextField *currenciesManualUnit() const { return m_manualUnit; }
    platform::Button *currenciesManualSwap() const { return m_manualSwap; }
    platform::TextField *currenciesManualField() const { return m_manualField; }
    platform::TextField *currenciesManualLabel() const { return m_manualLabel; }
    platform::TextField *currenciesManualExplanation() const { return m_manualExplanation; }
    platform::Window *currenciesUpdateWindow() const { return m_updateWindow; }
    platform::TextField *currenciesUpdateLabel() const { return m_updateLabel; }
    int currenciesManualSelectedRow() const { return m_manualRow; }
    void currenciesManualEdit();
    void currenciesManualMatrixChanged(int row);
    void currenciesManualOk();
    void currenciesManualCancel();
    void currenciesUpdateOk();
    void currenciesUpdateCancel();
    // 1 / v kept to four fraction digits while that leaves four significant
    // digits, else rounded to four significant digits; never zero. None for
    // a value that is not above zero.
    static std::optional<platform::Decimal> reverseRate(const platform::Decimal &value);
    // A reverse rate as the question shows it: 1.2500, 0.3333, 0.00004000.
    static QString reverseRateText(const platform::Decimal &reverse);

    // ---- Security ---------------------------------------------------------
    platform::Button *securitySetPasswordButton() const { return m_securitySet; }
    platform::Button *securityRemovePasswordButton() const { return m_securityRemove; }
    platform::Window *securitySetPasswordWindow() const { return m_setPasswordWindow; }
    platform::Window *securityChangePasswordWindow() const { return m_changePasswordWindow; }
    platform::Window *securityRemovePasswordWindow() const { return m_removePasswordWindow; }
    platform::SecureTextField *securitySetPasswordWindowPassword1() const { return m_setPassword1; }
    platform::SecureTextField *securitySetPasswordWindowPassword2() const { return m_setPassword2; }
    platform::SecureTextField *securityChangePasswordWindowOldPassword() const { return m_changeOld; }
    platform::SecureTextField *securityChangePasswordWindowPassword1() const { return m_changePassword1; }
    platform::SecureTextField *securityChangePasswordWindowPassword2() const { return m_changePassword2; }
    platform::SecureTextField *securityRemovePasswordWindowPassword() const { return m_removePassword; }
    void updateSecurityButtons();
    void securitySetChangePassword();
    void securityRemovePassword();
    void securitySetPasswordOK();
    void securitySetPasswordCancel();
    void securityChangePasswordOK();
    void securityChangePasswordCancel();
    void securityRemovePasswordOK();
    void securityRemovePasswordCancel();

    // Beeps since the controller was made (tests read it).
    int beeps() const { return m_beeps; }

    // platform::TableViewDataSource / TableViewDelegate
    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void tableViewSelectionDidChange(platform::ViewTableView *table) override;
    // platform::TextFieldDelegate
    void controlTextDidChange(platform::TextField *field) override;
    void controlTextDidEndEditing(platform::TextField *field) override;
    // Return in a cell of the taxes table stores the cell and ends its
    // editing: the table takes the keyboard back.
    bool doCommandBySelector(platform::TextField *field, const QByteArray &command) override;
    // platform::WindowDelegate
    bool windowShouldClose(platform::Window *window) override;
    QRectF windowWillPositionSheet(platform::Window *window, platform::Window *sheet, const QRectF &rect) override;

    QObject *responderObject() override { return this; }

private:
    QVPreferencesController();
    void build();
    platform::View *buildGeneralPane();
    platform::View *buildTaxesPane();
    platform::View *buildCloudPane();
    platform::View *buildMyInfoPane();
    platform::View *buildCurrenciesPane();
    platform::View *buildSecurityPane();
    platform::View *buildCalendarPane();
    void fillCalendarPane();
    // The identifier of the pop-up's chosen calendar; none for "None".
    std::optional<QString> shownCalendarUID() const;
    // Writes the pane's choice: sync as the check box says, the calendar as
    // the pop-up says.
    void storeCalendarChoice();
    void askInvoices(bool create);
    void clearEventUIDs();
    // A question about the events ended without an answer: the stored flag
    // goes back to what it was before the question.
    void dropCalendarQuestion();
    void buildSheets();
    // After a pane switch: the next Tab reaches the shown pane's first field.
    void placeKeyboardInShownPane();
    void photoChanged(QObject *sender);

    void fillGeneralPane();
    void fillTaxesPane();
    // The switches of the taxes pane as the preferences hold them; false
    // without preferences.
    bool showTaxesSwitches();
    void fillMyInfoPane();
    // The pane shows the document's values taken from another program.
    void followMyInfo();
    void fillCurrenciesPane();

    // The settings and data of the open document (none while it is locked).
    QVPreferences *settings() const;
    QVDatabase *database() const;
    // The bound document's, locked or not: the password sheets, which ask
    // for the current password before they change anything.
    QVPreferences *passwordSettings() const;
    QVDatabase *passwordDatabase() const;
    bool isCurrentPassword(QVPreferences *prefs, const QString &typed);
    void post(const QString &name);
    void beep();
    void beginSheet(platform::Window *sheet);
    void endSheet(platform::Window *sheet);
    void focus(platform::Window *sheet, platform::TextField *field);
    void clearPasswordFields();
    QVCurrency *selectedCurrency() const;
    QVCurrency *defaultCurrency() const;
    std::optional<platform::Decimal> manualValue() const;
    void resizeWindowBy(double delta);

    platform::Window *m_window = nullptr;
    YRPrefsPanel *m_panel = nullptr;
    platform::TabView *m_tabs = nullptr;
    QPointer<QObject> m_prefDoc;
    // The document whose objects the tables' rows are.
    QPointer<QObject> m_listsDocument;
    int m_beeps = 0;
    // The sync or password pane is shown because no open document is bound,
    // not because the user chose it.
    bool m_showsStandInPane = false;
    bool m_placed = false;

    // General
    FHCheckboxButton *m_generalShow[6] = {};
    platform::TextField *m_invoiceStartNumber = nullptr;
    QVStandartTimeField *m_idleTimeField = nullptr;
    FHCheckboxButton *m_addClientAsCompany = nullptr;
    platform::TextField *m_idleDetectionNote = nullptr;

    // Calendar
    FHCheckboxButton *m_iCalSyncEnabled = nullptr;
    platform::PopUpButton *m_iCalCalendarButton = nullptr;
    platform::Window *m_iCalCreateWindow = nullptr;
    platform::TextField *m_iCalCreateName = nullptr;
    platform::Window *m_iCalRemoveEventsWindow = nullptr;
    platform::Window *m_iCalKeepDuplicatesWindow = nullptr;
    std::optional<QString> m_iCalSelectedUID;
    std::optional<bool> m_iCalFlagBeforeQuestion;
    // The choice the pane showed as filled or last stored, and the document
    // it came from: leaving the pane stores nothing the user did not change.
    std::pair<bool, QString> m_calendarAsFilled;
    QPointer<QObject> m_calendarFilledFrom;
    bool calendarChoiceChangedHere() const;
    // Leaving the pane or the window: what the user changed in the calendar
    // pane is stored (or asked about), the My Info pane's fields written.
    void storeChangesOfShownPanes();

    // Taxes
    FHCheckboxButton *m_taxesEnabled = nullptr;
    FHCheckboxButton *m_taxesCombined = nullptr;
    platform::Button *m_taxesAdd = nullptr;
    platform::Button *m_taxesRemove = nullptr;
    platform::ViewTableView *m_taxesTable = nullptr;
    QList<QVTax *> m_taxes;

    // My Info
    platform::View *m_myInfoPane = nullptr;
    DWPhotoImage *m_infoPhoto = nullptr;
    QList<platform::TextField *> m_infoFields;
    FHCheckboxButton *m_infoIsCompany = nullptr;
    QList<platform::TextField *> m_infoCustomFields;
    QList<platform::TextField *> m_infoCustomValues;
    platform::Window *m_cantFindCardWindow = nullptr;
    bool m_fillingMyInfo = false;
    // What the pane shows as filled (or as last written), and the document
    // it came from: the measure of what the user changed in it.
    struct MyInfoShown {
        QStringList texts;
        bool isCompany = false;
        QList<QPair<QString, QString>> customs;
    };
    MyInfoShown shownMyInfo() const;
    MyInfoShown m_myInfoAsFilled;
    QPointer<QObject> m_myInfoFilledFrom;

    // Currencies
    platform::ViewTableView *m_currenciesTable = nullptr;
    platform::Button *m_currenciesRemove = nullptr;
    platform::PopUpButton *m_defaultCurrency = nullptr;
    QList<QVCurrency *> m_currencies;
    QStringList m_allCurrenciesTitles;
    QHash<QString, QString> m_allCurrenciesTitlesAndCodes;
    platform::Window *m_currenciesNewWindow = nullptr;
    platform::TextField *m_currenciesNewTitle = nullptr;
    platform::TextField *m_currenciesNewCode = nullptr;
    platform::Button *m_downloadButton = nullptr;
    platform::Window *m_downloadWindow = nullptr;
    platform::TextField *m_downloadLabel = nullptr;
    platform::ProgressIndicator *m_downloadProgress = nullptr;
    std::shared_ptr<std::atomic<bool>> m_downloadCancelled;
    QPointer<QThread> m_downloadThread;
    int m_downloadTotal = 0;
    int m_downloadDone = 0;
    void applyDownloadedAnswer(const QString &answer, const QStringList &codes);
    void downloadFinished();
    void showDownloadProgress();
    platform::Window *m_manualWindow = nullptr;
    platform::TextField *m_manualUnit = nullptr;
    platform::Button *m_manualSwap = nullptr;
    int m_manualRow = 0;
    platform::TextField *m_manualField = nullptr;
    platform::TextField *m_manualLabel = nullptr;
    platform::TextField *m_manualExplanation = nullptr;
    platform::Window *m_updateWindow = nullptr;
    platform::TextField *m_updateLabel = nullptr;

    // Security
    platform::Button *m_securitySet = nullptr;
    platform::Button *m_securityRemove = nullptr;
    platform::Window *m_setPasswordWindow = nullptr;
    platform::Window *m_changePasswordWindow = nullptr;
    platform::Window *m_removePasswordWindow = nullptr;
    platform::SecureTextField *m_setPassword1 = nullptr;
    platform::SecureTextField *m_setPassword2 = nullptr;
    platform::SecureTextField *m_changeOld = nullptr;
    platform::SecureTextField *m_changePassword1 = nullptr;
    platform::SecureTextField *m_changePassword2 = nullptr;
    platform::SecureTextField *m_removePassword = nullptr;
};
