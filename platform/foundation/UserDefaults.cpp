/*
 * Keeps settings by key in a property-list file, through QSettings with a format registered here,
 * and reads them back as typed values. The typed readings go through objectForKey(), which prefers
 * the stored value to the registered default, and the typed setters go through setObject(), which
 * checks the value first. Each object has a mutex for its QSettings and registered defaults;
 * another one guards the shared standard object and its folder. synchronize() and the destructor
 * make QSettings write what is pending.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <QDir>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

namespace platform {

namespace {

const char kFileName[] = "defaults.plist";

// QSettings reads and writes its map as one property-list dictionary.
bool readPropertyList(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // An empty or blank file means no settings yet and is no error.
    if (data.trimmed().isEmpty())
        return true;
    const QVariant root = PropertyList::read(data);
    // The top level must be a dictionary, since its keys are the settings. Returning false makes
    // QSettings record a format error, which synchronize() then reports as false.
    if (root.metaType().id() != QMetaType::QVariantMap) {
        log(LogLevel::Warning, QStringLiteral("The settings file is damaged and was not read."));
        return false;
    }
    const QVariantMap values = root.toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writePropertyList(QIODevice &device, const QSettings::SettingsMap &map)
{
    QVariantMap values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(it.key(), it.value());
    const QByteArray data = PropertyList::write(values);
    // A device that takes only part of the data counts as a failure, as does a null result from
    // the property-list writer.
    return !data.isNull() && device.write(data) == data.size();
}

QSettings::Format propertyListFormat()
{
    // The static registers the format once for the process. QSettings has room for only a few
    // custom formats, so registering one for each object would run out.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("plist"), readPropertyList, writePropertyList);
    return format;
}

QString standardFilePath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/billwright/") + QLatin1String(kFileName);
}

struct Standard {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> defaults;
    // Null, not merely empty, stands for the standard place; standardUserDefaults() tests
    // isNull().
    QString folder;
};

Standard &standard()
{
    static Standard instance;
    return instance;
}

// Reads in the C locale, so "1.5" means the same whatever the user's language. Spaces around the
// number are allowed, and `*out` is left alone on failure.
bool numberFromText(const QString &text, double *out)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        *out = value;
    return ok;
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Booleans count as numbers, so the numeric readings give 1 or 0 for them.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

// `path` is set once by the constructor and read without the lock; after construction, `settings`
// and `registered` are used only with `mutex` held.
struct UserDefaults::Private {
    mutable std::mutex mutex;
    QString path;
    std::unique_ptr<QSettings> settings;
    QVariantMap registered;
};

UserDefaults &UserDefaults::standardUserDefaults()
{
    Standard &s = standard();
    // Covers the check and the creation together, so two threads asking first get the same object.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.defaults) {
        const QString path = s.folder.isNull() ? standardFilePath()
                                               : s.folder + QLatin1Char('/') + QLatin1String(kFileName);
        s.defaults = std::make_unique<UserDefaults>(path);
    }
    return *s.defaults;
}

void UserDefaults::setStandardFolder(const QString &folder)
{
    Standard &s = standard();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.defaults)
        s.defaults->synchronize();
    // The old instance stays alive: callers may still hold a reference to
    // it. It is simply no longer the standard one.
    static std::vector<std::unique_ptr<UserDefaults>> retired;
    if (s.defaults)
        retired.push_back(std::move(s.defaults));
    // The new object is made by the next standardUserDefaults() call. It starts without registered
    // defaults, so registerDefaults() has to be called on it again.
    s.folder = folder;
}

UserDefaults::UserDefaults(const QString &filePath) : d(std::make_unique<Private>())
{
    // QSettings makes the folder when it first writes; reading alone leaves
    // the disk as it is.
    d->path = filePath;
    d->settings = std::make_unique<QSettings>(filePath, propertyListFormat());
    // A key missing from this file must come back invalid, so that objectForKey() turns to the
    // registered default and not to another settings file.
    d->settings->setFallbacksEnabled(false);
}

UserDefaults::~UserDefaults()
{
    // The guard is a local and lets go before `d`, which owns the mutex, is destroyed.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings->sync();
}

QString UserDefaults::filePath() const
{
    return d->path;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        d->registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const QVariant stored = d->settings->value(key);
    // A stored value wins even if it does not suit the reading: with the text "abc" stored and 5
    // registered, integerForKey() gives 0, not 5.
    if (stored.isValid())
        return stored;
    return d->registered.value(key);
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return false;
    if (!value.isValid()) {
        // Must come before the lock below: removeObjectForKey() locks the same mutex, which is not
        // recursive. The answer is true even if the key held nothing.
        removeObjectForKey(key);
        return true;
    }
    if (!PropertyList::isPropertyList(value))
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings->setValue(key, value);
    return true;
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // QSettings removes sub-settings as well, so removing "window" also removes "window/width".
    // Afterwards the registered default answers again.
    d->settings->remove(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        double number = 0;
        // Any number text other than zero is true, so "0.5" gives true; "0", "no" and an empty
        // text give false.
        return numberFromText(text, &number) && number != 0;
    }
    return isNumber(v) && v.toDouble() != 0;
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QString) {
        double number = 0;
        // The text goes through a double, which drops the fraction ("3.9" gives 3) and is exact
        // only for whole numbers up to 2^53.
        return numberFromText(v.toString(), &number) ? qint64(number) : 0;
    }
    // The cast cuts off the fraction, so 2.7 gives 2 as its text would; QVariant's own conversion
    // to an integer rounds and would give 3.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return qint64(v.toDouble());
    return isNumber(v) ? v.toLongLong() : 0;
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QString) {
        double number = 0;
        return numberFromText(v.toString(), &number) ? number : 0.0;
    }
    return isNumber(v) ? v.toDouble() : 0.0;
}

float UserDefaults::floatForKey(const QString &key) const
{
    return float(doubleForKey(key));
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    // Kept apart from the other numbers because QVariant would give "true" or "false".
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(v))
        return v.toString();
    return QString();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList)
        return v.toList();
    return QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    if (v.metaType().id() != QMetaType::QVariantList)
        return QStringList();
    QStringList result;
    for (const QVariant &item : v.toList()) {
        // One element of another type empties the whole result: a list of "a" and 3 gives nothing,
        // not just "a".
        if (item.metaType().id() != QMetaType::QString)
            return QStringList();
        result.append(item.toString());
    }
    return result;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::setBool(bool value, const QString &key)
{
    // The result of setObject() is dropped here and in the setters below, so an empty key stores
    // nothing and the caller is not told.
    setObject(QVariant(value), key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setFloat(float value, const QString &key)
{
    // Stored as a double, which holds every float value exactly, so floatForKey() can narrow it
    // back without loss.
    setObject(QVariant(double(value)), key);
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings->sync();
    return d->settings->status() == QSettings::NoError;
}

} // namespace platform
