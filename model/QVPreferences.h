#pragma once

#include "model/QVObject.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace platform {
class Image;
struct CalendarStoreCalendar;
}

// The settings of one document: screens shown, numbering, tax switches, the
// business's own data, calendar, view state and password. One object per
// document.
class QVPreferences : public QVObject {
public:
    QVPreferences();

    // Whether lists may scroll elastically (always on this platform).
    static bool isLion();

    // The logo, fitted into 2000 by 2000 points and kept as PNG; an absent
    // image (or one that cannot be fitted) removes it.
    void setInfoPhotoValue(const platform::Image &image);
    platform::Image infoPhotoValue() const;

    // "First Last", or whichever of the two is there.
    QString fullName() const;
    // Street, city, postal code and country that are there, joined by ", ".
    QString fullAddress() const;

    // The custom information fields, kept as "column,value|column,value".
    // Commas and bars are taken out of what is added.
    void addCustomWithColumn(const QString &column, const QString &value);
    // Records with the keys "column" and "value", in stored order.
    QList<QVariantMap> infoCustomValues() const;
    // The value of the first field whose column matches, case ignored.
    QString infoCustomValueForColumn(const QString &column) const;
    void deleteCustoms();

    // The business's own data from the user's own address-book card; no
    // card changes nothing.
    void updateFromAddressBook();

    // The calendar that receives the events of recurring invoices: the
    // calendar store's calendar of `iCalUID` while calendar sync is on;
    // none when sync is off, no calendar is chosen or the store has none of
    // that identifier.
    std::optional<platform::CalendarStoreCalendar> calendar() const;

    // INV-0041 becomes INV-0042, INV-99 INV-100, A7B A7B1, 0041 42.
    void increaseNextInvoiceNumber();
    // The number the counter goes on to after `number` (its last digits
    // counted up, "INV-0099" to "INV-0100"); an empty one stays empty.
    static QString invoiceNumberAfter(const QString &number);
    // Which of two numbers of one form (the same text before their last
    // digits) comes later: -1, 0 or 1; none for numbers of other forms.
    static std::optional<int> compareInvoiceNumbers(const QString &a, const QString &b);

    // The lock password. Only its Argon2id hash is ever stored; an empty
    // text removes the password. False when the hash cannot be made (then
    // nothing changes).
    bool setLockPassword(const QString &password);
    void clearLockPassword();
    bool hasLockPassword() const;
    // Whether the typed text is the password, compared in constant time.
    // Without a password only the empty text matches. A password that an
    // older version stored as typed is accepted once and then replaced by
    // its hash (a change not registered for undo).
    bool testLockPassword(const QString &typed);

    QVariant valueForKey(const QString &key) const override;
    // A key-value write of "password" keeps the lock's rule: a text is
    // stored as its hash, and a value that already is one of our hashes (a
    // copy of these settings) as it is.
    void setValueForKey(const QVariant &value, const QString &key) override;

    // Switches.
    std::optional<bool> showInvoices() const;
    void setShowInvoices(const std::optional<bool> &value);
    std::optional<bool> showRecurring() const;
    void setShowRecurring(const std::optional<bool> &value);
    std::optional<bool> showInventory() const;
    void setShowInventory(const std::optional<bool> &value);
    std::optional<bool> showProjects() const;
    void setShowProjects(const std::optional<bool> &value);
    std::optional<bool> showClients() const;
    void setShowClients(const std::optional<bool> &value);
    std::optional<bool> showReports() const;
    void setShowReports(const std::optional<bool> &value);
    std::optional<bool> newClientAsCompany() const;
    void setNewClientAsCompany(const std::optional<bool> &value);
    std::optional<bool> taxesEnabled() const;
    void setTaxesEnabled(const std::optional<bool> &value);
    std::optional<bool> taxesCombined() const;
    void setTaxesCombined(const std::optional<bool> &value);
    std::optional<bool> infoIsCompany() const;
    void setInfoIsCompany(const std::optional<bool> &value);
    std::optional<bool> iCalSyncEnabled() const;
    void setICalSyncEnabled(const std::optional<bool> &value);
    std::optional<bool> groupsExpandedProjects() const;
    void setGroupsExpandedProjects(const std::optional<bool> &value);
    std::optional<bool> tableViewInInvoices() const;
    void setTableViewInInvoices(const std::optional<bool> &value);
    std::optional<bool> tableViewInRecurring() const;
    void setTableViewInRecurring(const std::optional<bool> &value);
    std::optional<bool> tableViewInProjects() const;
    void setTableViewInProjects(const std::optional<bool> &value);
    std::optional<bool> invoicesGridShowArchived() const;
    void setInvoicesGridShowArchived(const std::optional<bool> &value);
    std::optional<bool> projectsGridShowArchived() const;
    void setProjectsGridShowArchived(const std::optional<bool> &value);
    std::optional<bool> invoicesTableShowArchived() const;
    void setInvoicesTableShowArchived(const std::optional<bool> &value);
    std::optional<bool> projectsTableShowArchived() const;
    void setProjectsTableShowArchived(const std::optional<bool> &value);
    std::optional<bool> backupMobileMeEnabled() const;
    void setBackupMobileMeEnabled(const std::optional<bool> &value);
    std::optional<bool> projectsShowInvoiced() const;
    void setProjectsShowInvoiced(const std::optional<bool> &value);
    std::optional<bool> timersShowInvoiced() const;
    void setTimersShowInvoiced(const std::optional<bool> &value);

    // Texts.
    QString nextInvoiceNumber() const;
    void setNextInvoiceNumber(const QString &value);
    QString infoFirstName() const;
    void setInfoFirstName(const QString &value);
    QString infoLastName() const;
    void setInfoLastName(const QString &value);
    QString infoCompany() const;
    void setInfoCompany(const QString &value);
    QString infoCompanyID() const;
    void setInfoCompanyID(const QString &value);
    QString infoTaxID() const;
    void setInfoTaxID(const QString &value);
    QString infoPhone() const;
    void setInfoPhone(const QString &value);
    QString infoEmail() const;
    void setInfoEmail(const QString &value);
    QString infoAddressStreet() const;
    void setInfoAddressStreet(const QString &value);
    QString infoAddressPostalCode() const;
    void setInfoAddressPostalCode(const QString &value);
    QString infoAddressCity() const;
    void setInfoAddressCity(const QString &value);
    QString infoAddressCountry() const;
    void setInfoAddressCountry(const QString &value);
    QString infoCustoms() const;
    void setInfoCustoms(const QString &value);
    QString iCalUID() const;
    void setICalUID(const QString &value);
    QString lastProjectID() const;
    void setLastProjectID(const QString &value);
    QString windowFrame() const;
    void setWindowFrame(const QString &value);
    QString backupFolderLocation() const;
    void setBackupFolderLocation(const QString &value);

    // Data: the logo as PNG and the lists' archived view state.
    QByteArray infoPhoto() const;
    void setInfoPhoto(const QByteArray &value);
    QByteArray invoicesTableColumns() const;
    void setInvoicesTableColumns(const QByteArray &value);
    QByteArray recurringTableColumns() const;
    void setRecurringTableColumns(const QByteArray &value);
    QByteArray projectsTableColumns() const;
    void setProjectsTableColumns(const QByteArray &value);
    QByteArray invoicesTableSettings() const;
    void setInvoicesTableSettings(const QByteArray &value);
    QByteArray recurringTableSettings() const;
    void setRecurringTableSettings(const QByteArray &value);
    QByteArray projectsTableSettings() const;
    void setProjectsTableSettings(const QByteArray &value);
    QByteArray inventoryTableSettings() const;
    void setInventoryTableSettings(const QByteArray &value);
    QByteArray clientsTableSettings() const;
    void setClientsTableSettings(const QByteArray &value);
    QByteArray reportProjectTableSettings() const;
    void setReportProjectTableSettings(const QByteArray &value);
    QByteArray reportInvoicesTableSettings() const;
    void setReportInvoicesTableSettings(const QByteArray &value);
    QByteArray reportPaymentsTableSettings() const;
    void setReportPaymentsTableSettings(const QByteArray &value);
    QByteArray reportBilledCollectedTableSettings() const;
    void setReportBilledCollectedTableSettings(const QByteArray &value);
    QByteArray reportClientsSummaryTableSettings() const;
    void setReportClientsSummaryTableSettings(const QByteArray &value);

private:
    // The stored text of the lock: a hash, or what an older version stored
    // as typed. Only the lock operations above reach it.
    QString password() const;
    void setPassword(const QString &value);
};
