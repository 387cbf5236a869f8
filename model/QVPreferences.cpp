#include "model/QVPreferences.h"

#include "model/QVValueAccess.h"

QVPreferences::QVPreferences() = default;

std::optional<bool> QVPreferences::showInvoices() const { return QVValueAccess::boolean(this, QStringLiteral("showInvoices")); }
void QVPreferences::setShowInvoices(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showInvoices"), value); }
std::optional<bool> QVPreferences::showRecurring() const { return QVValueAccess::boolean(this, QStringLiteral("showRecurring")); }
void QVPreferences::setShowRecurring(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showRecurring"), value); }
std::optional<bool> QVPreferences::showInventory() const { return QVValueAccess::boolean(this, QStringLiteral("showInventory")); }
void QVPreferences::setShowInventory(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showInventory"), value); }
std::optional<bool> QVPreferences::showProjects() const { return QVValueAccess::boolean(this, QStringLiteral("showProjects")); }
void QVPreferences::setShowProjects(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showProjects"), value); }
std::optional<bool> QVPreferences::showClients() const { return QVValueAccess::boolean(this, QStringLiteral("showClients")); }
void QVPreferences::setShowClients(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showClients"), value); }
std::optional<bool> QVPreferences::showReports() const { return QVValueAccess::boolean(this, QStringLiteral("showReports")); }
void QVPreferences::setShowReports(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("showReports"), value); }
std::optional<bool> QVPreferences::newClientAsCompany() const { return QVValueAccess::boolean(this, QStringLiteral("newClientAsCompany")); }
void QVPreferences::setNewClientAsCompany(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("newClientAsCompany"), value); }
std::optional<bool> QVPreferences::taxesEnabled() const { return QVValueAccess::boolean(this, QStringLiteral("taxesEnabled")); }
void QVPreferences::setTaxesEnabled(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("taxesEnabled"), value); }
std::optional<bool> QVPreferences::taxesCombined() const { return QVValueAccess::boolean(this, QStringLiteral("taxesCombined")); }
void QVPreferences::setTaxesCombined(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("taxesCombined"), value); }
std::optional<bool> QVPreferences::infoIsCompany() const { return QVValueAccess::boolean(this, QStringLiteral("infoIsCompany")); }
void QVPreferences::setInfoIsCompany(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("infoIsCompany"), value); }
std::optional<bool> QVPreferences::iCalSyncEnabled() const { return QVValueAccess::boolean(this, QStringLiteral("iCalSyncEnabled")); }
void QVPreferences::setICalSyncEnabled(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("iCalSyncEnabled"), value); }
std::optional<bool> QVPreferences::groupsExpandedProjects() const { return QVValueAccess::boolean(this, QStringLiteral("groupsExpandedProjects")); }
void QVPreferences::setGroupsExpandedProjects(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("groupsExpandedProjects"), value); }
std::optional<bool> QVPreferences::tableViewInInvoices() const { return QVValueAccess::boolean(this, QStringLiteral("tableViewInInvoices")); }
void QVPreferences::setTableViewInInvoices(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("tableViewInInvoices"), value); }
std::optional<bool> QVPreferences::tableViewInRecurring() const { return QVValueAccess::boolean(this, QStringLiteral("tableViewInRecurring")); }
void QVPreferences::setTableViewInRecurring(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("tableViewInRecurring"), value); }
std::optional<bool> QVPreferences::tableViewInProjects() const { return QVValueAccess::boolean(this, QStringLiteral("tableViewInProjects")); }
void QVPreferences::setTableViewInProjects(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("tableViewInProjects"), value); }
std::optional<bool> QVPreferences::invoicesGridShowArchived() const { return QVValueAccess::boolean(this, QStringLiteral("invoicesGridShowArchived")); }
void QVPreferences::setInvoicesGridShowArchived(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("invoicesGridShowArchived"), value); }
std::optional<bool> QVPreferences::projectsGridShowArchived() const { return QVValueAccess::boolean(this, QStringLiteral("projectsGridShowArchived")); }
void QVPreferences::setProjectsGridShowArchived(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("projectsGridShowArchived"), value); }
std::optional<bool> QVPreferences::invoicesTableShowArchived() const { return QVValueAccess::boolean(this, QStringLiteral("invoicesTableShowArchived")); }
void QVPreferences::setInvoicesTableShowArchived(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("invoicesTableShowArchived"), value); }
std::optional<bool> QVPreferences::projectsTableShowArchived() const { return QVValueAccess::boolean(this, QStringLiteral("projectsTableShowArchived")); }
void QVPreferences::setProjectsTableShowArchived(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("projectsTableShowArchived"), value); }
std::optional<bool> QVPreferences::backupMobileMeEnabled() const { return QVValueAccess::boolean(this, QStringLiteral("backupMobileMeEnabled")); }
void QVPreferences::setBackupMobileMeEnabled(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("backupMobileMeEnabled"), value); }
std::optional<bool> QVPreferences::projectsShowInvoiced() const { return QVValueAccess::boolean(this, QStringLiteral("projectsShowInvoiced")); }
void QVPreferences::setProjectsShowInvoiced(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("projectsShowInvoiced"), value); }
std::optional<bool> QVPreferences::timersShowInvoiced() const { return QVValueAccess::boolean(this, QStringLiteral("timersShowInvoiced")); }
void QVPreferences::setTimersShowInvoiced(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, QStringLiteral("timersShowInvoiced"), value); }
QString QVPreferences::nextInvoiceNumber() const { return QVValueAccess::string(this, QStringLiteral("nextInvoiceNumber")); }
void QVPreferences::setNextInvoiceNumber(const QString &value) { QVValueAccess::setString(this, QStringLiteral("nextInvoiceNumber"), value); }
QString QVPreferences::infoFirstName() const { return QVValueAccess::string(this, QStringLiteral("infoFirstName")); }
void QVPreferences::setInfoFirstName(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoFirstName"), value); }
QString QVPreferences::infoLastName() const { return QVValueAccess::string(this, QStringLiteral("infoLastName")); }
void QVPreferences::setInfoLastName(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoLastName"), value); }
QString QVPreferences::infoCompany() const { return QVValueAccess::string(this, QStringLiteral("infoCompany")); }
void QVPreferences::setInfoCompany(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoCompany"), value); }
QString QVPreferences::infoCompanyID() const { return QVValueAccess::string(this, QStringLiteral("infoCompanyID")); }
void QVPreferences::setInfoCompanyID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoCompanyID"), value); }
QString QVPreferences::infoTaxID() const { return QVValueAccess::string(this, QStringLiteral("infoTaxID")); }
void QVPreferences::setInfoTaxID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoTaxID"), value); }
QString QVPreferences::infoPhone() const { return QVValueAccess::string(this, QStringLiteral("infoPhone")); }
void QVPreferences::setInfoPhone(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoPhone"), value); }
QString QVPreferences::infoEmail() const { return QVValueAccess::string(this, QStringLiteral("infoEmail")); }
void QVPreferences::setInfoEmail(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoEmail"), value); }
QString QVPreferences::infoAddressStreet() const { return QVValueAccess::string(this, QStringLiteral("infoAddressStreet")); }
void QVPreferences::setInfoAddressStreet(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoAddressStreet"), value); }
QString QVPreferences::infoAddressPostalCode() const { return QVValueAccess::string(this, QStringLiteral("infoAddressPostalCode")); }
void QVPreferences::setInfoAddressPostalCode(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoAddressPostalCode"), value); }
QString QVPreferences::infoAddressCity() const { return QVValueAccess::string(this, QStringLiteral("infoAddressCity")); }
void QVPreferences::setInfoAddressCity(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoAddressCity"), value); }
QString QVPreferences::infoAddressCountry() const { return QVValueAccess::string(this, QStringLiteral("infoAddressCountry")); }
void QVPreferences::setInfoAddressCountry(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoAddressCountry"), value); }
QString QVPreferences::infoCustoms() const { return QVValueAccess::string(this, QStringLiteral("infoCustoms")); }
void QVPreferences::setInfoCustoms(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoCustoms"), value); }
QString QVPreferences::iCalUID() const { return QVValueAccess::string(this, QStringLiteral("iCalUID")); }
void QVPreferences::setICalUID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("iCalUID"), value); }
QString QVPreferences::lastProjectID() const { return QVValueAccess::string(this, QStringLiteral("lastProjectID")); }
void QVPreferences::setLastProjectID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("lastProjectID"), value); }
QString QVPreferences::windowFrame() const { return QVValueAccess::string(this, QStringLiteral("windowFrame")); }
void QVPreferences::setWindowFrame(const QString &value) { QVValueAccess::setString(this, QStringLiteral("windowFrame"), value); }
QString QVPreferences::password() const { return QVValueAccess::string(this, QStringLiteral("password")); }
void QVPreferences::setPassword(const QString &value) { QVValueAccess::setString(this, QStringLiteral("password"), value); }
QString QVPreferences::backupFolderLocation() const { return QVValueAccess::string(this, QStringLiteral("backupFolderLocation")); }
void QVPreferences::setBackupFolderLocation(const QString &value) { QVValueAccess::setString(this, QStringLiteral("backupFolderLocation"), value); }
QByteArray QVPreferences::infoPhoto() const { return QVValueAccess::data(this, QStringLiteral("infoPhoto")); }
void QVPreferences::setInfoPhoto(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("infoPhoto"), value); }
QByteArray QVPreferences::invoicesTableColumns() const { return QVValueAccess::data(this, QStringLiteral("invoicesTableColumns")); }
void QVPreferences::setInvoicesTableColumns(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("invoicesTableColumns"), value); }
QByteArray QVPreferences::recurringTableColumns() const { return QVValueAccess::data(this, QStringLiteral("recurringTableColumns")); }
void QVPreferences::setRecurringTableColumns(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("recurringTableColumns"), value); }
QByteArray QVPreferences::projectsTableColumns() const { return QVValueAccess::data(this, QStringLiteral("projectsTableColumns")); }
void QVPreferences::setProjectsTableColumns(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("projectsTableColumns"), value); }
QByteArray QVPreferences::invoicesTableSettings() const { return QVValueAccess::data(this, QStringLiteral("invoicesTableSettings")); }
void QVPreferences::setInvoicesTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("invoicesTableSettings"), value); }
QByteArray QVPreferences::recurringTableSettings() const { return QVValueAccess::data(this, QStringLiteral("recurringTableSettings")); }
void QVPreferences::setRecurringTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("recurringTableSettings"), value); }
QByteArray QVPreferences::projectsTableSettings() const { return QVValueAccess::data(this, QStringLiteral("projectsTableSettings")); }
void QVPreferences::setProjectsTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("projectsTableSettings"), value); }
QByteArray QVPreferences::inventoryTableSettings() const { return QVValueAccess::data(this, QStringLiteral("inventoryTableSettings")); }
void QVPreferences::setInventoryTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("inventoryTableSettings"), value); }
QByteArray QVPreferences::clientsTableSettings() const { return QVValueAccess::data(this, QStringLiteral("clientsTableSettings")); }
void QVPreferences::setClientsTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("clientsTableSettings"), value); }
QByteArray QVPreferences::reportProjectTableSettings() const { return QVValueAccess::data(this, QStringLiteral("reportProjectTableSettings")); }
void QVPreferences::setReportProjectTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("reportProjectTableSettings"), value); }
QByteArray QVPreferences::reportInvoicesTableSettings() const { return QVValueAccess::data(this, QStringLiteral("reportInvoicesTableSettings")); }
void QVPreferences::setReportInvoicesTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("reportInvoicesTableSettings"), value); }
QByteArray QVPreferences::reportPaymentsTableSettings() const { return QVValueAccess::data(this, QStringLiteral("reportPaymentsTableSettings")); }
void QVPreferences::setReportPaymentsTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("reportPaymentsTableSettings"), value); }
QByteArray QVPreferences::reportBilledCollectedTableSettings() const { return QVValueAccess::data(this, QStringLiteral("reportBilledCollectedTableSettings")); }
void QVPreferences::setReportBilledCollectedTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("reportBilledCollectedTableSettings"), value); }
QByteArray QVPreferences::reportClientsSummaryTableSettings() const { return QVValueAccess::data(this, QStringLiteral("reportClientsSummaryTableSettings")); }
void QVPreferences::setReportClientsSummaryTableSettings(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("reportClientsSummaryTableSettings"), value); }
