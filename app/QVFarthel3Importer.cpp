/*
 * Brings the data file of another invoicing program, together with that program's preferences,
 * into an open document. A data file is located first, from a remembered choice or by trying the
 * known file names newest to oldest, then read in full, and only after that are objects inserted
 * into the document's context. The transfer runs in a fixed order, because later steps look up
 * what earlier ones made: templates, then business settings, clients, invoices with their lines,
 * and finally the catalogue. Links between records are integer keys in the source file, so each
 * stage that others refer to keeps a hash from record key to new object. Values of an unexpected
 * type count as missing and are not converted.
 */
#include "app/QVFarthel3Importer.h"

#include "app/QVDocument.h"
#include "app/QVFarthel3Preferences.h"
#include "app/QVFarthel3Reader.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "templates/FHArchivedValues.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHStockTemplates.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <limits>

using platform::ManagedObject;
using Record = QVFarthel3Reader::Record;

// These three are names of user defaults, not paths. A non-empty setting for the folder or the
// preferences file replaces the standard location, and a chosen data file goes before any search
// of the folder.
const QString QVFarthel3Importer::DataFolderKey = QStringLiteral("FarthelDataFolder");
const QString QVFarthel3Importer::DataFileKey = QStringLiteral("FarthelDataFile");
const QString QVFarthel3Importer::PreferencesFileKey = QStringLiteral("FarthelPreferencesFile");
// Doubles as the base name of the preferences file, with ".plist" appended in
// preferencesFilePath().
const QString QVFarthel3Importer::ApplicationIdentifier = QStringLiteral("com.zelvant.Farthel3");
// The status constants hold the untranslated texts. They pass through platform::localized() when a
// Result is filled, so comparing Result::status with one of them needs the same call.
const QString QVFarthel3Importer::ImportCompletedStatus = QStringLiteral("Import Completed");
const QString QVFarthel3Importer::NoDataFileStatus = QStringLiteral("Can't find Farthel3 data files");
const QString QVFarthel3Importer::NotImportedStatus = QStringLiteral("Can't import Farthel3 data");
const QString QVFarthel3Importer::UndoActionName = QStringLiteral("Import Farthel3 Data");

namespace {

const QString kVendorFolder = QStringLiteral("Zelvant");
const QString kApplicationFolder = QStringLiteral("Farthel");

// Texts of element texts that name the client by parts; the document names
// the client by the full name.
const QString kFirstLast = QStringLiteral("[FIRST NAME] [LAST NAME]");
// Tried only when kFirstLast does not occur in the text; see rewriteNamePlaceholders().
const QString kLastFirst = QStringLiteral("[LAST NAME] [FIRST NAME]");
const QString kFullName = QStringLiteral("[FULL NAME]");

// Gives a null string when the key is absent or holds something other than a string. The type test
// matters because QVariant::toString() would otherwise turn a number into text.
QString textValue(const Record &record, const char *key)
{
    const QVariant value = record.values.value(QString::fromLatin1(key));
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

// An empty optional means absent or of another type, which callers must keep apart from a stored
// 0: whether "invoice" is there at all decides if an entry is an invoice line or a catalogue item.
std::optional<qint64> integerValue(const Record &record, const char *key)
{
    const QVariant value = record.values.value(QString::fromLatin1(key));
    if (value.metaType().id() != QMetaType::LongLong)
        return std::nullopt;
    return value.toLongLong();
}

// Decimal is not a built-in Qt type, so the whole QMetaType is compared and not one of the
// QMetaType::Type ids. A plain integer or double under the key counts as missing.
std::optional<platform::Decimal> decimalValue(const Record &record, const char *key)
{
    const QVariant value = record.values.value(QString::fromLatin1(key));
    if (value.metaType() != QMetaType::fromType<platform::Decimal>())
        return std::nullopt;
    return value.value<platform::Decimal>();
}

// Follows the same rule as decimalValue(): only a stored platform::Date is taken, and a date
// written as text is not parsed.
std::optional<platform::Date> dateValue(const Record &record, const char *key)
{
    const QVariant value = record.values.value(QString::fromLatin1(key));
    if (value.metaType() != QMetaType::fromType<platform::Date>())
        return std::nullopt;
    return value.value<platform::Date>();
}

// Farthel keeps percents (19 for 19 %); the document keeps fractions.
std::optional<platform::Decimal> fraction(const std::optional<platform::Decimal> &percent)
{
    // A missing percent stays missing and does not become 0, so the caller can leave the attribute
    // of the new object untouched.
    if (!percent)
        return std::nullopt;
    // 19 becomes 0.19, computed in Decimal so that no binary rounding enters the tax or discount.
    return *percent / platform::Decimal(100);
}

// Farthel's invoice status in the document's terms: 1 Draft, 2 Sent, 3 Paid.
qint64 statusFromFarthel(const std::optional<qint64> &status)
{
    // An invoice without a readable status is imported as a draft.
    if (!status)
        return 1;
    // The two numberings overlap but disagree, so a value must not be passed through: a stored 2
    // means paid here and becomes 3, while 1 and 3 both become 2. Any other number becomes a
    // draft.
    switch (*status) {
    case 1:
    case 3:
        return 2;
    case 2:
        return 3;
    default:
        return 1;
    }
}

// "First Last" when both are there, else whichever is; empty for neither.
QString fullNameOfPayee(const Record &payee)
{
    const QString first = textValue(payee, "firstname");
    const QString last = textValue(payee, "lastname");
    if (!first.isEmpty() && !last.isEmpty())
        return first + QLatin1Char(' ') + last;
    // textValue() gives a null string for a missing name. With neither part present, the result is
    // turned into an empty string that is not null, so the client's full name is set to a real,
    // empty text.
    if (first.isEmpty())
        return last.isNull() ? QStringLiteral("") : last;
    return first;
}

// Whether a data value of a template entity reads as what its key holds.
// Values that do not decode (the other platform's own archives among them)
// count as not stored, and the accessors fall back to their defaults.
bool acceptsData(const QString &key, const QByteArray &data)
{
    // Each key is tried with the decoder for its kind of content. The key comparison is exact, so
    // a new data attribute needs its own line here or its value is dropped by the final return.
    if (key == QLatin1String("text"))
        return !FHArchivedValues::unarchiveStyledText(data).isNull();
    if (key == QLatin1String("textAttributes"))
        return FHArchivedValues::unarchiveTextAttributes(data).has_value();
    if (key == QLatin1String("color") || key == QLatin1String("backgroundColor")
        || key == QLatin1String("backgroundColor2"))
        return FHArchivedValues::unarchiveColor(data).isValid();
    if (key == QLatin1String("image") || key == QLatin1String("backgroundImage"))
        return FHArchivedValues::isImageArchive(data);
    if (key == QLatin1String("previewImageData"))
        return platform::Image::headerOfData(data).has_value();
    // Bytes under a key not listed above are refused, since nothing here can tell whether they
    // would decode.
    return false;
}

// Copies the stored values of a record onto a new template object, each in
// the form the document's attribute keeps.
void setTemplateValues(ManagedObject *object, const Record &record)
{
    // Values are handled by their stored type, and one that fails its test is skipped rather than
    // replaced, which leaves the attribute as the insertion made it.
    for (auto it = record.values.constBegin(); it != record.values.constEnd(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        // Foreign keys such as "template", "page" and "element" sit among the values as plain
        // integers. They must not be written as attributes; copyFarthelTemplates() turns them into
        // object links.
        if (!object->attributeForKey(key))
            continue; // the relationships are set by the caller
        switch (value.metaType().id()) {
        case QMetaType::QByteArray:
            if (acceptsData(key, value.toByteArray()))
                object->setValueForKey(value, key);
            break;
        case QMetaType::LongLong: {
            // Positions, types and styles: anything beyond 32 bits is no value Farthel wrote.
            const qint64 number = value.toLongLong();
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
                object->setValueForKey(value, key);
            break;
        }
        case QMetaType::Double: {
            const double number = value.toDouble();
            // Infinities, NaN and magnitudes above one million are dropped before the narrowing to
            // float, so what is stored is a finite number in that range.
            if (std::isfinite(number) && std::fabs(number) <= 1e6)
                object->setValueForKey(QVariant(float(number)), key);
            break;
        }
        // Strings, booleans and the remaining types are handed over unchanged.
        default:
            object->setValueForKey(value, key);
            break;
        }
    }
}

// Farthel's own templates, copied with the relationships among the copies;
// pages, elements and columns whose owner was not copied stay behind, so
// that nothing is left in the document that no template shows. The lines of
// a totals table have no link to their element in the file and are not read.
struct CopiedTemplates {
    // All three hashes are keyed by the record key of the source file, not by any identity in the
    // document, because that key is what child records and invoices hold.
    QHash<qint64, ManagedObject *> templates;
    QHash<qint64, ManagedObject *> pages;
    QHash<qint64, ManagedObject *> elements;
};

// Works from the top down in four passes: templates, pages, elements, columns. Each pass finds its
// owners in the hash filled by the one before, so the passes cannot be reordered. A skipped owner
// takes its whole branch with it: if page 7 names a template that was not copied, page 7 never
// enters the hash, its elements find no page, and their columns find no element.
CopiedTemplates copyFarthelTemplates(const QVFarthel3Reader &data, platform::Context *context)
{
    CopiedTemplates copied;
    // The entity is looked up in the context's model before inserting, and an entity the model
    // lacks gives a null pointer, which the loops below treat as a record to skip.
    const auto insert = [context](const QString &entity) -> ManagedObject * {
        return context->model().entityNamed(entity) ? context->insertNewObjectForEntityForName(entity) : nullptr;
    };
    for (const Record &record : data.records(QVFarthel3Reader::TemplateEntity)) {
        if (ManagedObject *object = insert(FHInvoiceTemplateClass::EntityName)) {
            setTemplateValues(object, record);
            copied.templates.insert(record.key, object);
        }
    }
    // Resolves a foreign key to the copied owner. The result is null both when the record has no
    // integer under the key and when that key belongs to nothing that was copied.
    const auto owner = [](const QHash<qint64, ManagedObject *> &owners, const Record &record,
                          const char *key) -> ManagedObject * {
        const std::optional<qint64> ownerKey = integerValue(record, key);
        return ownerKey ? owners.value(*ownerKey) : nullptr;
    };
    for (const Record &record : data.records(QVFarthel3Reader::TemplatePageEntity)) {
        ManagedObject *parent = owner(copied.templates, record, "template");
        if (!parent)
            continue;
        if (ManagedObject *object = insert(FHInvoiceTemplatePageClass::EntityName)) {
            setTemplateValues(object, record);
            object->setRelatedObject(parent, QStringLiteral("template"));
            copied.pages.insert(record.key, object);
        }
    }
    for (const Record &record : data.records(QVFarthel3Reader::ElementEntity)) {
        ManagedObject *parent = owner(copied.pages, record, "page");
        if (!parent)
            continue;
        if (ManagedObject *object = insert(FHInvoiceElementClass::EntityName)) {
            setTemplateValues(object, record);
            object->setRelatedObject(parent, QStringLiteral("page"));
            copied.elements.insert(record.key, object);
        }
    }
    // Columns are the last level, and nothing looks them up afterwards, so unlike the other copies
    // they are not added to a hash.
    for (const Record &record : data.records(QVFarthel3Reader::TemplateColumnEntity)) {
        ManagedObject *parent = owner(copied.elements, record, "element");
        if (!parent)
            continue;
        if (ManagedObject *object = insert(FHInvoiceTemplateColumnClass::EntityName)) {
            setTemplateValues(object, record);
            object->setRelatedObject(parent, QStringLiteral("element"));
        }
    }
    return copied;
}

// The first "[FIRST NAME] [LAST NAME]" of the element's text, or else its
// first "[LAST NAME] [FIRST NAME]", becomes "[FULL NAME]" in the style of
// the text it replaces. A text that does not decode is left alone.
void rewriteNamePlaceholders(FHInvoiceElementClass *element)
{
    const QByteArray stored = element->valueForKey(QStringLiteral("text")).toByteArray();
    if (stored.isEmpty())
        return;
    const platform::StyledText text = FHArchivedValues::unarchiveStyledText(stored);
    if (text.isNull())
        return;
    const QString string = text.string();
    // The order of the two searches sets the priority: "[FIRST NAME] [LAST NAME]" is taken even
    // when the reversed form stands earlier in the text. Only one occurrence is replaced.
    qsizetype at = string.indexOf(kFirstLast);
    qsizetype length = kFirstLast.size();
    if (at < 0) {
        at = string.indexOf(kLastFirst);
        length = kLastFirst.size();
    }
    if (at < 0)
        return;
    // The text is rebuilt from three pieces so that the styling on both sides survives. For "Dear
    // [FIRST NAME] [LAST NAME]," at is 5 and length is 24: the head is the first 5 characters, the
    // tail starts at 29 and is 30 - 5 - 24 = 1 character long, giving "Dear [FULL NAME],". The new
    // placeholder takes the attributes of the first character it replaces.
    platform::StyledText rewritten = text.mid(0, int(at));
    rewritten.appendString(kFullName, text.attributesAt(int(at)));
    rewritten.append(text.mid(int(at + length), int(string.size() - at - length)));
    element->setAttributedString(rewritten);
}

// The generic location is used because Qt adds this application's own organisation and name to the
// application-specific ones, while the folder wanted here belongs to another program.
QString defaultDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Generic for the same reason as defaultDataHome(): the preferences file is another program's.
QString defaultConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

// The order carries meaning: stylesFromDictionary() lists the templates in this order, and an
// invoice's stored "style" number is an index into that list. With all six templates present,
// style 0 is Green and style 2 is Blue. The names must also match the "name" values of the stock
// templates exactly.
QStringList QVFarthel3Importer::styleNames()
{
    return {QStringLiteral("Green"),  QStringLiteral("Black"),  QStringLiteral("Blue"),
            QStringLiteral("Yellow"), QStringLiteral("Orange"), QStringLiteral("Simple")};
}

// The instance is created on the first call and lives until the program ends; callers must not
// delete it.
QVFarthel3Importer *QVFarthel3Importer::sharedInstance()
{
    static QVFarthel3Importer instance;
    return &instance;
}

QVFarthel3Importer::QVFarthel3Importer()
{
    // Ordered oldest to newest, and new entries must go at the end: getLatestVersion() walks the
    // list backwards and takes its last entry for a file of unknown name, and whereItLooksText()
    // names the first and last as oldest and newest. The version is text because "240a" is one of
    // them; its file is "FARTHEL_DATA_FILE_240a.zfdf".
    const struct {
        const char *version;
        const char *model;
    } table[] = {{"210", "FX_v2"}, {"220", "FX_v3"},  {"230", "FX_v4"},  {"240", "FX_v5"},
                 {"240a", "FX_v6"}, {"250", "FX_v7"}, {"300", "FX_v8"},  {"310", "FX_v9"},
                 {"320", "FX_v10"}, {"330", "FX_v11"}, {"340", "FX_v12"}};
    for (const auto &entry : table) {
        const QString version = QString::fromLatin1(entry.version);
        m_versions.append(Version{version, QString::fromLatin1(entry.model),
                                  QStringLiteral("FARTHEL_DATA_FILE_%1.zfdf").arg(version)});
    }
}

// Keeps the order of m_versions, oldest first, which whereItLooksText() relies on.
QStringList QVFarthel3Importer::files() const
{
    QStringList names;
    for (const Version &version : m_versions)
        names << version.fileName;
    return names;
}

// The user default wins over the standard folder. The result may be empty, when Qt knows no data
// location, and may name a folder that does not exist; the caller tests for the files themselves.
QString QVFarthel3Importer::applicationSupportFolder() const
{
    const QString setting = platform::UserDefaults::standardUserDefaults().stringForKey(DataFolderKey);
    if (!setting.isEmpty())
        return QDir::cleanPath(setting);
    const QString dataHome = defaultDataHome();
    if (dataHome.isEmpty())
        return QString();
    return QDir(dataHome).filePath(kVendorFolder + QLatin1Char('/') + kApplicationFolder);
}

// Built like applicationSupportFolder(), from the setting or else the standard place, and likewise
// without checking that the file exists. The file lies directly in the vendor folder, not in the
// application's subfolder.
QString QVFarthel3Importer::preferencesFilePath() const
{
    const QString setting = platform::UserDefaults::standardUserDefaults().stringForKey(PreferencesFileKey);
    if (!setting.isEmpty())
        return QDir::cleanPath(setting);
    const QString configHome = defaultConfigHome();
    if (configHome.isEmpty())
        return QString();
    return QDir(configHome).filePath(kVendorFolder + QLatin1Char('/') + ApplicationIdentifier
                                     + QStringLiteral(".plist"));
}

// Finds the file to import and the version it is read as. `path` may be null when only the answer
// matters, and it is written only when a version is returned.
std::optional<QVFarthel3Importer::Version> QVFarthel3Importer::getLatestVersion(QString *path) const
{
    const QString chosen = platform::UserDefaults::standardUserDefaults().stringForKey(DataFileKey);
    // A chosen file that has since been moved or deleted is passed over, and the search goes on in
    // the folder as if no file had been chosen.
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile() && !m_versions.isEmpty()) {
        // A renamed file is assumed to be of the newest version. "FARTHEL_DATA_FILE_240.zfdf" is
        // recognised and gives 240 with FX_v5, while "copy.zfdf" matches nothing and stays at 340
        // with FX_v12.
        Version version = m_versions.constLast();
        const QString name = QFileInfo(chosen).fileName();
        for (const Version &known : m_versions)
            if (known.fileName == name)
                version = known;
        if (path)
            *path = QDir::cleanPath(chosen);
        return version;
    }
    const QString folder = applicationSupportFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // Newest first: only the newest file that exists is read.
    for (auto it = m_versions.crbegin(); it != m_versions.crend(); ++it) {
        const QString candidate = QDir(folder).filePath(it->fileName);
        if (QFileInfo(candidate).isFile()) {
            if (path)
                *path = candidate;
            return *it;
        }
    }
    return std::nullopt;
}

// Asks the same search the import uses, so the two agree on whether there is something to import.
// It shows only that a file is there, not that it can be read.
bool QVFarthel3Importer::farthel3FileExists() const
{
    return getLatestVersion(nullptr).has_value();
}

bool QVFarthel3Importer::rememberDataLocation(const QString &path)
{
    const QFileInfo info(path);
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Paths are stored absolute, so that a later start from another working directory still finds
    // them.
    if (info.isDir()) {
        defaults.setObject(QDir::cleanPath(info.absoluteFilePath()), DataFolderKey);
        // getLatestVersion() looks at the chosen file first. Without this removal, a file chosen
        // earlier would still win over the folder just selected.
        defaults.removeObjectForKey(DataFileKey);
        return true;
    }
    // The folder setting is kept here, since it serves again if the chosen file later disappears.
    if (info.isFile()) {
        defaults.setObject(QDir::cleanPath(info.absoluteFilePath()), DataFileKey);
        return true;
    }
    // A path that is neither a file nor a folder changes no setting, and false tells the caller
    // that nothing was remembered.
    return false;
}

// Meant for use after getLatestVersion() has found nothing: the text states that no file is there,
// and that a chosen file is gone, without testing either again.
QString QVFarthel3Importer::whereItLooksText() const
{
    const QStringList names = files();
    const QString newest = names.isEmpty() ? QString() : names.constLast();
    const QString oldest = names.isEmpty() ? QString() : names.constFirst();
    // The three values go into a single arg() call, which substitutes them in one pass. With
    // chained calls, a "%2" inside a folder name would itself be replaced.
    QString text = platform::localized(
                       QStringLiteral("Billwright reads the newest data file of Farthel 3 (“%1” back to “%2”) "
                                      "from the folder “%3”, and none is there."))
                       .arg(newest, oldest, QDir::toNativeSeparators(applicationSupportFolder()));
    const QString chosen = platform::UserDefaults::standardUserDefaults().stringForKey(DataFileKey);
    if (!chosen.isEmpty())
        text += QLatin1Char(' ')
                + platform::localized(QStringLiteral("The data file chosen before, “%1”, is no longer there."))
                      .arg(QDir::toNativeSeparators(chosen));
    return text + QLatin1Char(' ')
           + platform::localized(
               QStringLiteral("Choose Farthel's data file, or the folder that holds it, copied from the computer "
                              "Farthel runs on."));
}

// Failures come back as a Result whose status is ready to show. A missing data file is reported
// before the document is looked at, and each early return leaves the document unchanged.
QVFarthel3Importer::Result QVFarthel3Importer::importFarthel3FileToDocument(QVDocument *document)
{
    Result result;
    QString path;
    if (!getLatestVersion(&path)) {
        result.status = platform::localized(NoDataFileStatus);
        return result;
    }
    // finalTransferToDocument() returns silently without a context or database, so this test has
    // to come first; otherwise such a call would be reported as completed.
    if (!document || !document->managedObjectContext() || !document->database()) {
        result.status = platform::localized(NotImportedStatus);
        return result;
    }

    // Everything is read and checked before the document is touched.
    QVFarthel3Reader reader;
    if (!reader.read(path)) {
        result.status = platform::localized(NotImportedStatus);
        result.explanation = platform::localized(QStringLiteral("The file “%1” was not imported. %2"))
                                 .arg(QFileInfo(path).fileName(), reader.errorString());
        return result;
    }
    // Unreadable preferences leave the business data as they are.
    const QVariantMap preferences = QVFarthel3Preferences::read(preferencesFilePath());

    finalTransferToDocument(reader, preferences, document);
    result.imported = true;
    result.status = platform::localized(ImportCompletedStatus);
    return result;
}

// The stock copies hold pages and elements as well as templates, so they are filtered by type and
// indexed by name first. Going through styleNames() afterwards gives a fixed order, which the
// iteration order of a QHash does not.
platform::ObjectList QVFarthel3Importer::stylesFromDictionary(const QHash<QString, ManagedObject *> &copies)
{
    QHash<QString, ManagedObject *> byName;
    for (ManagedObject *object : copies) {
        if (!dynamic_cast<FHInvoiceTemplateClass *>(object))
            continue;
        const QVariant name = object->valueForKey(QStringLiteral("name"));
        if (name.metaType().id() == QMetaType::QString)
            byName.insert(name.toString(), object);
    }
    platform::ObjectList styles;
    for (const QString &name : styleNames()) {
        if (ManagedObject *style = byName.value(name))
            styles.append(style);
    }
    return styles;
}

void QVFarthel3Importer::finalTransferToDocument(const QVFarthel3Reader &data, const QVariantMap &preferences,
                                                 QVDocument *document)
{
    platform::Context *context = document ? document->managedObjectContext() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!context || !database)
        return;

    // The templates of Farthel's styles, and the style list.
    const QHash<QString, ManagedObject *> stock = FHStockTemplates::copyTemplatesFromStore(
        FHStockTemplates::FarthelTemplatesStoreName, *QVDocument::versionManager(), context);
    // Must be built before the invoices, whose style numbers index this list.
    const platform::ObjectList styles = stylesFromDictionary(stock);

    // Farthel's own templates, where its file has them.
    const CopiedTemplates own = copyFarthelTemplates(data, context);

    // Name placeholders and single pages, only in what this import brought:
    // the document's own templates keep their pages and texts.
    QList<FHInvoiceTemplateClass *> copiedTemplates;
    // Gathers elements from both sources, so the placeholder pass below treats stock templates and
    // copied ones alike.
    QList<FHInvoiceElementClass *> copiedElements;
    for (ManagedObject *object : stock) {
        if (auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object))
            copiedTemplates << invoiceTemplate;
        else if (auto *element = dynamic_cast<FHInvoiceElementClass *>(object))
            copiedElements << element;
    }
    for (ManagedObject *object : own.templates) {
        if (auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object))
            copiedTemplates << invoiceTemplate;
    }
    for (ManagedObject *object : own.elements) {
        if (auto *element = dynamic_cast<FHInvoiceElementClass *>(object))
            copiedElements << element;
    }
    // Runs before the pages are removed, so every element in the list is still part of a complete
    // template when its text is rewritten.
    for (FHInvoiceElementClass *element : std::as_const(copiedElements))
        rewriteNamePlaceholders(element);
    for (FHInvoiceTemplateClass *invoiceTemplate : std::as_const(copiedTemplates)) {
        // The sorted list is held as a local copy, so deleting pages does not shift the indexes
        // being walked. Starting at 1 keeps the first page; a template with one page or none is
        // left as it is. From here on, the page and element hashes of `own` may point to deleted
        // objects, and only its templates are used below.
        const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
        for (qsizetype i = 1; i < pages.size(); ++i)
            context->deleteObject(pages.at(i));
    }

    // The business's own data.
    if (QVPreferences *settings = document->preferences(); settings && !preferences.isEmpty()) {
        const auto text = [&preferences](const QString &key) { return preferences.value(key).toString(); };
        // contains() separates an absent key, which leaves the document's setting alone, from a
        // stored empty text, which overwrites it.
        if (preferences.contains(QVFarthel3Preferences::CompanyNameKey))
            settings->setValueForKey(text(QVFarthel3Preferences::CompanyNameKey), QStringLiteral("infoCompany"));
        if (preferences.contains(QVFarthel3Preferences::AddressKey)) {
            settings->setValueForKey(text(QVFarthel3Preferences::AddressKey), QStringLiteral("infoAddressStreet"));
            // The source has one address text, and all of it goes into the street. The other parts
            // are cleared, or the document's former city, country and postal code would be shown
            // with the imported address.
            for (const char *key : {"infoAddressCity", "infoAddressCountry", "infoAddressPostalCode"})
                settings->setValueForKey(QStringLiteral(""), QString::fromLatin1(key));
        }
        if (preferences.contains(QVFarthel3Preferences::EmailKey))
            settings->setValueForKey(text(QVFarthel3Preferences::EmailKey), QStringLiteral("infoEmail"));
        if (preferences.contains(QVFarthel3Preferences::PhoneKey))
            settings->setValueForKey(text(QVFarthel3Preferences::PhoneKey), QStringLiteral("infoPhone"));
        if (preferences.contains(QVFarthel3Preferences::YourNameKey)) {
            settings->setValueForKey(text(QVFarthel3Preferences::YourNameKey), QStringLiteral("infoFirstName"));
            // The imported name is a single text kept as the first name. An old last name left in
            // place would be joined to someone else's.
            settings->setValueForKey(QStringLiteral(""), QStringLiteral("infoLastName"));
        }
        if (preferences.contains(QVFarthel3Preferences::StartNumberKey))
            settings->setValueForKey(text(QVFarthel3Preferences::StartNumberKey), QStringLiteral("nextInvoiceNumber"));
        if (preferences.contains(QVFarthel3Preferences::LogoKey)) {
            // A picture that does not read leaves the logo as it is.
            const platform::Image logo =
                platform::Image::fromData(preferences.value(QVFarthel3Preferences::LogoKey).toByteArray());
            if (logo.isValid())
                settings->setInfoPhotoValue(logo);
        }
    }

    // Payees become clients.
    QHash<qint64, QVClient *> clients;
    // Has to come before the invoices, which find their client through this hash by the payee's
    // record key.
    for (const Record &payee : data.records(QVFarthel3Reader::PayeeEntity)) {
        auto *client = dynamic_cast<QVClient *>(context->insertNewObjectForEntityForName(QStringLiteral("Client")));
        if (!client)
            continue;
        client->setAddressValue(textValue(payee, "address"));
        client->setCompanyValue(textValue(payee, "company"));
        client->setEmailValue(textValue(payee, "email"));
        client->setPhoneValue(textValue(payee, "phone"));
        // Only a stored boolean true makes a company; a missing value or a number gives false.
        const QVariant isCompany = payee.values.value(QStringLiteral("iscompany"));
        client->setIsCompanyValue(isCompany.metaType().id() == QMetaType::Bool && isCompany.toBool());
        client->setFullNameValue(fullNameOfPayee(payee));
        clients.insert(payee.key, client);
    }

    // Invoices with their lines and templates. An invoice's lines
    // are the catalogue entries that name it.
    QHash<qint64, QList<const Record *>> linesOfInvoice;
    // The list must stay alive and unmodified until the invoice loop ends, because linesOfInvoice
    // holds pointers to its elements. Going through a temporary list instead would leave them
    // dangling.
    const QList<Record> inventors = data.records(QVFarthel3Reader::InventorEntity);
    for (const Record &line : inventors) {
        // Grouping once by invoice key spares a scan of all entries for each invoice. Lines keep
        // the order in which the reader delivered them.
        if (const std::optional<qint64> invoice = integerValue(line, "invoice"))
            linesOfInvoice[*invoice].append(&line);
    }
    platform::ObjectList documentTemplates;
    bool documentTemplatesFetched = false;
    // Fetches the templates at the first invoice that needs them and reuses the list after that.
    // The separate flag is needed because an empty list is a valid answer and must not cause
    // another fetch.
    const auto firstDocumentTemplate = [&]() -> ManagedObject * {
        if (!documentTemplatesFetched) {
            documentTemplates = database->getTemplates();
            documentTemplatesFetched = true;
        }
        return documentTemplates.isEmpty() ? nullptr : documentTemplates.first();
    };
    // An imported invoice keeps its number unless the document already has
    // it: two invoices never share one.
    QSet<QString> numbers;
    // Collected before the import inserts invoices of its own, so the set starts with just the
    // numbers the document already uses.
    for (const QVInvoice *existing : database->getInvoices())
        numbers.insert(existing->identification());
    for (const Record &record : data.records(QVFarthel3Reader::InvoiceEntity)) {
        auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
        if (!invoice)
            continue;
        // A missing date leaves what the new invoice already has, and the same goes for the due
        // date, taxes and discount below.
        if (const std::optional<platform::Date> date = dateValue(record, "date"))
            invoice->setDate(date);
        if (const std::optional<platform::Date> dueDate = dateValue(record, "dueDate"))
            invoice->setDueDate(dueDate);
        invoice->setIdentification(textValue(record, "nr"));
        // An empty number is replaced too. If the document has "17" and the file brings "17"
        // twice, both imported invoices get new numbers.
        if (invoice->identification().isEmpty() || numbers.contains(invoice->identification()))
            database->takeNextInvoiceNumber(invoice);
        // Reads the number back, so that a newly assigned one is recorded as well and a later
        // record carrying the same number is renumbered in turn.
        numbers.insert(invoice->identification());
        invoice->setNotes(textValue(record, "comments"));
        if (const std::optional<platform::Decimal> taxes = fraction(decimalValue(record, "tax2")))
            invoice->setTaxes(taxes);
        if (const std::optional<platform::Decimal> discount = fraction(decimalValue(record, "discountPercent")))
            invoice->setDiscount(discount);
        invoice->setStatus(statusFromFarthel(integerValue(record, "status")));
        // A payee key without a matching client looks up as a null pointer, so the invoice is then
        // set to have no client.
        if (const std::optional<qint64> payee = integerValue(record, "billPayee"))
            invoice->setClient(clients.value(*payee));

        // The invoice's own template when Farthel's file has it; otherwise
        // its style, and the document's first template for a style that
        // names none.
        ManagedObject *invoiceTemplate = nullptr;
        if (const std::optional<qint64> ownTemplate = integerValue(record, "template")) {
            invoiceTemplate = own.templates.value(*ownTemplate);
        } else {
            // A missing style counts as 0, the first entry of the list. With six styles, 5 still
            // picks Simple, while -1 or 6 is out of range and falls back to the document's first
            // template.
            const qint64 style = integerValue(record, "style").value_or(0);
            invoiceTemplate = style >= 0 && style < styles.size() ? styles.at(style) : firstDocumentTemplate();
        }
        // Null when no template could be determined; the invoice then keeps whatever template it
        // had from its insertion.
        if (invoiceTemplate)
            invoice->setInvoiceTemplate(invoiceTemplate);

        // An invoice without lines gets an empty list from value(), and the loop does nothing.
        for (const Record *line : linesOfInvoice.value(record.key)) {
            auto *material =
                dynamic_cast<QVMaterial *>(context->insertNewObjectForEntityForName(QStringLiteral("Material")));
            if (!material)
                continue;
            material->setName(textValue(*line, "item"));
            material->setSku(textValue(*line, "sku"));
            // Price and quantity become 0 when they are missing, so each line has numbers to
            // calculate with. A missing tax, by contrast, is not written, which keeps "no tax
            // stored" distinct from a rate of 0.
            material->setPrice(decimalValue(*line, "unitPrice").value_or(platform::Decimal(0)));
            if (const std::optional<platform::Decimal> tax = fraction(decimalValue(*line, "tax")))
                material->setTax(tax);
            material->setQuantity(decimalValue(*line, "quantity").value_or(platform::Decimal(0)));
            // Ties the line to its invoice; the source entry held only the invoice's key.
            material->setInvoice(invoice);
        }
    }

    // The catalogue: entries of no invoice.
    for (const Record &entry : inventors) {
        // The complement of the grouping above: an entry that names an invoice is never a
        // catalogue item, even if that invoice is not among the imported ones.
        if (integerValue(entry, "invoice"))
            continue;
        auto *inventory =
            dynamic_cast<QVInventory *>(context->insertNewObjectForEntityForName(QStringLiteral("Inventory")));
        if (!inventory)
            continue;
        inventory->setName(textValue(entry, "item"));
        inventory->setSku(textValue(entry, "sku"));
        inventory->setIsMaterial(true);
        inventory->setPrice(decimalValue(entry, "unitPrice").value_or(platform::Decimal(0)));
        // The rate is stored as a fraction, as for invoice lines, and only when the entry has one,
        // so other items carry no custom tax from the import.
        if (const std::optional<platform::Decimal> tax = fraction(decimalValue(entry, "tax")))
            inventory->setCustomTax(tax);
    }
}
