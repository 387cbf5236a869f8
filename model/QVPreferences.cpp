/*
 * Keeps a document's settings, the user's own contact details and the lock password as attributes
 * of one stored object. The plain accessors, except setPassword, pass straight to QVValueAccess
 * with a fixed key, and the helpers after them build on those accessors. The custom fields share
 * one packed string, so its writer and its two readers must agree on the separators. Invoice
 * numbers are advanced and compared as text. The lock password has its own path: setValueForKey
 * and setLockPassword turn typed text into a hash before setPassword stores it, and
 * testLockPassword checks typed text against what is stored.
 */
#include "model/QVPreferences.h"

#include "model/QVContextDatabase.h"
#include "model/QVValueAccess.h"

#include "kit/ZVConvert.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/SystemLibrary.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"
#include "platform/services/CalendarStore.h"

#include <QStringList>

#include <sodium.h>

#include "BuildConfig.h"

QVPreferences::QVPreferences() = default;

// Getter and setter of a pair must use the same key: it is looked up as a string, so the compiler
// cannot catch a misspelling. The optional keeps a flag without a value apart from one set to
// false, and the caller picks the default, as calendar() does with value_or(false).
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
// Kept as text so that a prefix and leading zeros, as in INV-009, survive.
// increaseNextInvoiceNumber() reads it, counts up its trailing digits and writes it back.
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
// All custom fields in one string, packed as column,value|column,value. addCustomWithColumn()
// strips both separators from what it adds. A string set here directly has to follow the same
// form, because the readers skip a piece that does not have exactly one comma.
QString QVPreferences::infoCustoms() const { return QVValueAccess::string(this, QStringLiteral("infoCustoms")); }
void QVPreferences::setInfoCustoms(const QString &value) { QVValueAccess::setString(this, QStringLiteral("infoCustoms"), value); }
// calendar() looks the calendar up by this identifier, and only while iCalSyncEnabled is true.
QString QVPreferences::iCalUID() const { return QVValueAccess::string(this, QStringLiteral("iCalUID")); }
void QVPreferences::setICalUID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("iCalUID"), value); }
QString QVPreferences::lastProjectID() const { return QVValueAccess::string(this, QStringLiteral("lastProjectID")); }
void QVPreferences::setLastProjectID(const QString &value) { QVValueAccess::setString(this, QStringLiteral("lastProjectID"), value); }
QString QVPreferences::windowFrame() const { return QVValueAccess::string(this, QStringLiteral("windowFrame")); }
void QVPreferences::setWindowFrame(const QString &value) { QVValueAccess::setString(this, QStringLiteral("windowFrame"), value); }
// The stored form, which is not meant for comparison with typed text: an Argon2 hash, or plain
// text that has not been replaced yet. testLockPassword() handles both.
QString QVPreferences::password() const { return QVValueAccess::string(this, QStringLiteral("password")); }
// Stores the text as given, so callers pass a finished hash, or null to clear the attribute. The
// qualified call to QVObject matters: this class's own setValueForKey() sends the password key
// back here, and a virtual call would recurse without end.
void QVPreferences::setPassword(const QString &value)
{
    QVObject::setValueForKey(value.isNull() ? QVariant() : QVariant(value), QStringLiteral("password"));
}
QString QVPreferences::backupFolderLocation() const { return QVValueAccess::string(this, QStringLiteral("backupFolderLocation")); }
void QVPreferences::setBackupFolderLocation(const QString &value) { QVValueAccess::setString(this, QStringLiteral("backupFolderLocation"), value); }
// The encoded image. setInfoPhotoValue() writes PNG data here and infoPhotoValue() decodes it; an
// empty array means there is no photo.
QByteArray QVPreferences::infoPhoto() const { return QVValueAccess::data(this, QStringLiteral("infoPhoto")); }
void QVPreferences::setInfoPhoto(const QByteArray &value) { QVValueAccess::setData(this, QStringLiteral("infoPhoto"), value); }
// Column layouts and table settings are opaque bytes to this class. Nothing here decodes them, so
// their format is a matter between the code that writes them and the code that reads them.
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

// ---- Computed values and helpers -------------------------------------------------

bool QVPreferences::isLion()
{
    return true;
}

// Limits the picture to 2000 × 2000 and stores it as PNG. An invalid image, a failed resize and a
// failed encoding all fall through to the last line, which clears the photo, so an earlier picture
// never remains after a failed replacement.
void QVPreferences::setInfoPhotoValue(const platform::Image &image)
{
    if (image.isValid()) {
        const platform::Image fitted = ZVGraphics::resizeImageProportionally(image, QSizeF(2000, 2000));
        const QByteArray png = fitted.isValid() ? ZVConvert::pngRepresentationFromImage(fitted) : QByteArray();
        if (!png.isEmpty()) {
            setInfoPhoto(png);
            return;
        }
    }
    setInfoPhoto(QByteArray());
}

platform::Image QVPreferences::infoPhotoValue() const
{
    const QByteArray png = infoPhoto();
    return png.isEmpty() ? platform::Image() : platform::Image::fromData(png);
}

// Puts a space between the names only when both are present, so a single name carries no stray
// blank. The result is never null: when both names are missing, the last line turns a null string
// into an empty one.
QString QVPreferences::fullName() const
{
    const QString first = infoFirstName();
    const QString last = infoLastName();
    if (!first.isEmpty() && !last.isEmpty())
        return QStringLiteral("%1 %2").arg(first, last);
    if (!first.isEmpty())
        return first;
    return last.isNull() ? QString(QLatin1String("")) : last;
}

QString QVPreferences::fullAddress() const
{
    // Every part that is not empty brings its own trailing separator, and the last separator is
    // cut off at the end. With only the city Graz and the country Austria the loop builds "Graz,
    // Austria, " and the chop leaves "Graz, Austria".
    QString address = QLatin1String("");
    for (const QString &part : {infoAddressStreet(), infoAddressCity(), infoAddressPostalCode(), infoAddressCountry()}) {
        if (!ZVFunctions::isEmptyString(part))
            address += part + QStringLiteral(", ");
    }
    // With no part added there is no separator to chop.
    if (address.size() < 2)
        return QString(QLatin1String(""));
    address.chop(2);
    return address;
}

namespace {

// Removes the two characters that delimit the packed custom fields. If they stayed, a comma inside
// a value would split its piece into three parts, which both readers skip, and a bar would cut the
// field into two pieces.
QString withoutSeparators(QString text)
{
    text.remove(QLatin1Char('|'));
    text.remove(QLatin1Char(','));
    return text;
}

} // namespace

// Appends one field to the packed string. With "Reg,77" stored, adding column "Bank" with value
// "A,B|C" gives "Reg,77|Bank,ABC". Columns are not checked for duplicates, so adding the same one
// twice keeps both entries.
void QVPreferences::addCustomWithColumn(const QString &column, const QString &value)
{
    // The two-argument form of arg() fills both places in one pass, so a "%2" typed as part of a
    // column name stays ordinary text.
    const QString field = QStringLiteral("%1,%2").arg(withoutSeparators(column), withoutSeparators(value));
    const QString customs = infoCustoms();
    setInfoCustoms(customs.isEmpty() ? field : QStringLiteral("%1|%2").arg(customs, field));
}

// Unpacks the fields in the order they were added, duplicates included. A null or empty string
// gives an empty list, since splitting empty text yields one piece with no comma in it.
QList<QVariantMap> QVPreferences::infoCustomValues() const
{
    QList<QVariantMap> records;
    const QString customs = infoCustoms();
    if (customs.isNull())
        return records;
    for (const QString &piece : customs.split(QLatin1Char('|'))) {
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() == 2)
            records.append(QVariantMap{{QStringLiteral("column"), parts[0]}, {QStringLiteral("value"), parts[1]}});
    }
    return records;
}

// Finds a value by its column name without regard to case; of several entries with the same name
// the first one wins. A null result means there is no such column, whereas a column stored without
// a value gives an empty string that is not null.
QString QVPreferences::infoCustomValueForColumn(const QString &column) const
{
    const QString customs = infoCustoms();
    if (column.isNull() || customs.isNull())
        return QString();
    const QString wanted = column.toUpper();
    for (const QString &piece : customs.split(QLatin1Char('|'))) {
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() == 2 && parts[0].toUpper() == wanted)
            return parts[1];
    }
    return QString();
}

void QVPreferences::deleteCustoms()
{
    // Both readers take the null string to mean that there are no custom fields.
    setInfoCustoms(QString());
}

// Overwrites the contact details with those of the address book's own-person card. Without such a
// card nothing is touched. With one, a detail it lacks replaces the existing value with empty
// text, so the result never mixes old and new details.
void QVPreferences::updateFromAddressBook()
{
    const std::optional<platform::AddressBookPerson> me = platform::AddressBook::sharedAddressBook().me();
    if (!me)
        return;
    const auto text = [](const QString &value) { return value.isNull() ? QString(QLatin1String("")) : value; };
    setInfoFirstName(text(me->firstName));
    setInfoLastName(text(me->lastName));
    setInfoCompany(text(me->organization));
    setInfoIsCompany(me->isCompany);
    const platform::Image picture = platform::Image::fromData(me->imageData);
    // The card's picture is reduced to 60 × 60 before it is stored. If the card has no readable
    // picture, the invalid image passed on makes setInfoPhotoValue() clear the photo.
    setInfoPhotoValue(picture.isValid() ? ZVGraphics::resizeImage(picture, QSizeF(60, 60)) : platform::Image());
    // value(0) returns a default-constructed entry when the list is empty, so a card without an
    // e-mail, phone or address needs no check of its own.
    setInfoEmail(text(me->emails.value(0)));
    setInfoPhone(text(me->phones.value(0)));
    const platform::AddressBookAddress address = me->addresses.value(0);
    setInfoAddressCity(text(address.city));
    setInfoAddressCountry(text(address.country));
    setInfoAddressPostalCode(text(address.postalCode));
    setInfoAddressStreet(text(address.street));
}

namespace {

// The decimal text plus one, of any length (leading zeros dropped).
QString incremented(const QString &digits)
{
    // Expects only the digits 0 to 9, or nothing, which counts as zero and gives "1". The carry
    // runs from the right: "199" becomes "190", then "100", and the 1 then rises to 2 for "200".
    // When every digit was a 9 the loop runs out, as with "99", which has become "00" and gets a
    // leading 1 for "100".
    QString number = digits;
    while (number.size() > 1 && number.at(0) == QLatin1Char('0'))
        number.remove(0, 1);
    if (number.isEmpty())
        number = QStringLiteral("0");
    qsizetype i = number.size() - 1;
    while (i >= 0) {
        if (number.at(i) == QLatin1Char('9')) {
            number[i] = QLatin1Char('0');
            --i;
        } else {
            // The digits are consecutive in Unicode, so the next code unit is the next digit; 9
            // was dealt with above.
            number[i] = QChar(number.at(i).unicode() + 1);
            return number;
        }
    }
    return QStringLiteral("1") + number;
}

// Narrower than QChar::isDigit(), which also accepts the digits of other scripts. incremented()
// relies on the range ending at '9', so other digits must count as part of the prefix.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Advances the trailing digits and keeps everything before them, including the width where the new
// count still fits. "INV-009" gives "INV-010", "INV-99" grows to "INV-100", and "2024/07" gives
// "2024/08" because the leading digits belong to the prefix. A number without trailing digits gets
// a 1, so "INV-" gives "INV-1". An empty number is returned unchanged.
QString QVPreferences::invoiceNumberAfter(const QString &number)
{
    if (ZVFunctions::isEmptyString(number))
        return number;
    qsizetype first = 0;
    qsizetype last = number.size();
    while (first < last && isAsciiDigit(number.at(first)))
        ++first;
    while (last > first && isAsciiDigit(number.at(last - 1)))
        --last;
    // What remains between the leading and the trailing digits. It is empty only when the whole
    // number consists of digits, and then there is no prefix to keep.
    const QString core = number.mid(first, last - first);
    bool hasPrefix = false;
    QString prefix;
    QString numberPart = number;
    if (!core.isEmpty()) {
        // The core starts with the first character that is not a digit, so its first occurrence is
        // the one just measured, and the prefix ends exactly where the trailing digits begin.
        const qsizetype end = number.indexOf(core) + core.size();
        hasPrefix = true;
        prefix = number.left(end);
        numberPart = number.mid(end);
    }
    // Counted as text, so a number of any length advances (no 64-bit limit).
    const QString digits = incremented(numberPart);
    // The count has become longer than its old place, as from "99" to "100" or from nothing to
    // "1", so it follows the whole prefix.
    if (digits.size() > numberPart.size())
        return prefix + digits;
    // Only the end of the old text is replaced, which keeps the padding: for "INV-009" the count
    // is "10", the first five characters "INV-0" stay, and the result is "INV-010".
    if (hasPrefix)
        return number.left(number.size() - digits.size()) + digits;
    return digits;
}

// Returns -1, 0 or 1 for two numbers with the same prefix, and nothing when they cannot be
// ordered. "INV-9" comes before "INV-010", since the tails are compared as 9 and 10, while "INV-7"
// and "INV-007" are equal.
std::optional<int> QVPreferences::compareInvoiceNumbers(const QString &a, const QString &b)
{
    // Cuts a number into the text before its trailing digits and those digits without leading
    // zeros. One zero is left standing, so "INV-000" keeps the tail "0" and is not mistaken for a
    // number without digits.
    auto split = [](const QString &number) {
        qsizetype digits = number.size();
        while (digits > 0 && isAsciiDigit(number.at(digits - 1)))
            --digits;
        QString tail = number.mid(digits);
        while (tail.size() > 1 && tail.at(0) == QLatin1Char('0'))
            tail.remove(0, 1);
        return std::pair<QString, QString>(number.left(digits), tail);
    };
    const auto [prefixA, tailA] = split(a);
    const auto [prefixB, tailB] = split(b);
    // Numbers of another form (another prefix, no digits) have no order.
    if (prefixA != prefixB || tailA.isEmpty() || tailB.isEmpty())
        return std::nullopt;
    // Without leading zeros the longer tail is the larger number. For equal lengths, comparing the
    // text gives the same order as comparing the values, so no conversion to an integer and no
    // limit on length is needed.
    if (tailA.size() != tailB.size())
        return tailA.size() < tailB.size() ? -1 : 1;
    return tailA == tailB ? 0 : (tailA < tailB ? -1 : 1);
}

void QVPreferences::increaseNextInvoiceNumber()
{
    // An empty number stays empty, so numbering does not start by itself until a first number has
    // been set.
    const QString number = nextInvoiceNumber();
    if (ZVFunctions::isEmptyString(number))
        return;
    setNextInvoiceNumber(invoiceNumberAfter(number));
}

// ---- Calendar ----------------------------------------------------------------------

std::optional<platform::CalendarStoreCalendar> QVPreferences::calendar() const
{
    // An absent switch counts as off. The calendar store is asked only when synchronisation is on
    // and an identifier is stored.
    if (!iCalSyncEnabled().value_or(false) || ZVFunctions::isEmptyString(iCalUID()))
        return std::nullopt;
    return platform::CalendarStore::defaultCalendarStore().calendarWithUID(iCalUID());
}

// ---- Lock password -----------------------------------------------------------------

namespace {

// libsodium, loaded when a lock password is first set or typed rather than at
// every launch.
struct SodiumCalls {
    // The pointers below may be called only when this is true. After a failed load some of them
    // can still be null.
    bool ready = false;
    // decltype takes each signature from the libsodium header without calling the function, so the
    // types match the header while the addresses are looked up at run time.
    decltype(&::sodium_init) init = nullptr;
    decltype(&::randombytes_buf) randomBytes = nullptr;
    decltype(&::crypto_generichash) genericHash = nullptr;
    decltype(&::sodium_memcmp) memoryCompare = nullptr;
    decltype(&::sodium_memzero) memoryZero = nullptr;
    decltype(&::crypto_pwhash_str) passwordHash = nullptr;
    decltype(&::crypto_pwhash_str_verify) passwordVerify = nullptr;
};

// Loads the library on the first call and returns the same table from then on. C++ runs the
// initialiser of a local static once, even with several threads, and a failure is kept too, so it
// is not tried again until the process restarts.
const SodiumCalls &sodium()
{
    static const SodiumCalls calls = [] {
        // Static as well, so the library object outlives this initialiser and the resolved
        // addresses stay usable.
        static const platform::SystemLibrary library(BILLWRIGHT_SODIUM_SONAME);
        SodiumCalls made;
        const bool resolved = library.resolve("sodium_init", made.init)
            && library.resolve("randombytes_buf", made.randomBytes)
            && library.resolve("crypto_generichash", made.genericHash)
            && library.resolve("sodium_memcmp", made.memoryCompare)
            && library.resolve("sodium_memzero", made.memoryZero)
            && library.resolve("crypto_pwhash_str", made.passwordHash)
            && library.resolve("crypto_pwhash_str_verify", made.passwordVerify);
        // init() is reached only if every symbol was found. sodium_init() returns 0 on success, 1
        // when it had already run and -1 on failure, hence the test for zero or more.
        made.ready = resolved && made.init() >= 0;
        return made;
    }();
    return calls;
}

bool sodiumReady()
{
    return sodium().ready;
}

// Tells a stored hash from plain text by the identifier at the start of an Argon2 string.
// setValueForKey() and testLockPassword() both branch on this answer.
bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

// Texts of any length compared in time that does not depend on where they
// differ: their keyed digests are compared instead.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // A fresh random key for each comparison makes the digests differ from call to call. The
    // caller must have checked sodiumReady() first, since these calls go through the loaded
    // pointers.
    unsigned char key[crypto_generichash_KEYBYTES];
    sodium().randomBytes(key, sizeof key);
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    sodium().genericHash(da, sizeof da, reinterpret_cast<const unsigned char *>(a.constData()), quint64(a.size()), key,
                       sizeof key);
    sodium().genericHash(db, sizeof db, reinterpret_cast<const unsigned char *>(b.constData()), quint64(b.size()), key,
                       sizeof key);
    // The digests have the same fixed length whatever the length of the texts, which
    // sodium_memcmp() needs; it returns 0 when they are equal.
    return sodium().memoryCompare(da, db, sizeof da) == 0;
}

} // namespace

// Hashes the typed text and stores only the hash. Returns false, with the stored password left as
// it was, when libsodium cannot be loaded or the hashing fails. Empty text removes the password
// instead and succeeds even without the library.
bool QVPreferences::setLockPassword(const QString &password)
{
    if (password.isEmpty()) {
        clearLockPassword();
        return true;
    }
    if (!sodiumReady())
        return false;
    QByteArray typed = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The resulting string carries its own salt and cost settings, so verification needs nothing
    // else stored. Changing the limits here affects new hashes only; those already stored still
    // verify with their own settings.
    const int result = sodium().passwordHash(hash, typed.constData(), quint64(typed.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wipes the UTF-8 copy before the result is looked at, so it is cleared on failure as well.
    // The caller's QString is not affected.
    sodium().memoryZero(typed.data(), size_t(typed.size()));
    if (result != 0)
        return false;
    setPassword(QString::fromLatin1(hash));
    return true;
}

void QVPreferences::clearLockPassword()
{
    setPassword(QString());
}

bool QVPreferences::hasLockPassword() const
{
    // True for a hash and for plain text alike, and answered without loading libsodium.
    return !password().isEmpty();
}

// Checks typed text against the stored password. With none stored, only empty text matches. If one
// is stored but libsodium is unavailable, the answer is false, even for the right password. The
// call is not const because a match with plain text replaces the stored value.
bool QVPreferences::testLockPassword(const QString &typed)
{
    const QString stored = password();
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!sodiumReady())
        return false;
    QByteArray text = typed.toUtf8();
    bool matches = false;
    if (isPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        // Hashes the typed text again with the salt and costs read from the stored string; 0 means
        // a match.
        matches = sodium().passwordVerify(hash.constData(), text.constData(), quint64(text.size())) == 0;
    } else {
        // Written as typed by an older version: accepted this once, then
        // kept only as its hash.
        matches = equalInConstantTime(stored.toUtf8(), text);
        if (matches) {
            // Undo registration is off during the replacement, so that undoing cannot bring the
            // plain text back, and it must be switched on again afterwards. The typed text cannot
            // be empty here, because it equals a stored text that is not, so setLockPassword()
            // does not take its clearing branch.
            platform::Context *context = managedObjectContext();
            QVContextDatabase::disableUndoRegistrationInContext(context);
            setLockPassword(typed);
            QVContextDatabase::enableUndoRegistrationInContext(context);
        }
    }
    sodium().memoryZero(text.data(), size_t(text.size()));
    return matches;
}

// Generic writes by key must not store a typed password as it is, so that key is handled apart. A
// value that is already a hash is stored unchanged, because hashing it again would make the
// original password fail. Other text is hashed, and an absent value becomes empty text, which
// clears the password.
void QVPreferences::setValueForKey(const QVariant &value, const QString &key)
{
    if (key != QLatin1String("password")) {
        QVObject::setValueForKey(value, key);
        return;
    }
    const QString text = value.toString();
    if (isPasswordHash(text))
        setPassword(text);
    else
        setLockPassword(text);
}

// Lets code that reads by key get the joined name and address like stored attributes. Both are
// computed on each call, so they follow their parts. There is no matching branch in
// setValueForKey(), so the parts are what has to be set.
QVariant QVPreferences::valueForKey(const QString &key) const
{
    if (key == QLatin1String("fullName"))
        return fullName();
    if (key == QLatin1String("fullAddress"))
        return fullAddress();
    return QVObject::valueForKey(key);
}
