#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace platform {

// The user's settings: values by key, kept in a property list in
// $XDG_CONFIG_HOME/billwright/ (through QSettings), so that every value comes
// back with the type it went in with. Registered defaults answer for keys
// that hold nothing; they are never written.
//
// Values are property-list values (texts, integers, reals, booleans, dates,
// data, lists and dictionaries of them). Safe from any thread.
class UserDefaults {
public:
    // The defaults of the user, in the standard folder (or in the folder set
    // with setStandardFolder).
    static UserDefaults &standardUserDefaults();
    // Points standardUserDefaults at `folder` (tests use a temporary folder);
    // a null text goes back to the standard folder. Unsaved changes of the
    // previous place are written first.
    static void setStandardFolder(const QString &folder);

    // Defaults kept in a file of their own.
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // Adds to (and replaces keys of) the registered defaults.
    void registerDefaults(const QVariantMap &defaults);

    // The stored value, else the registered default, else invalid.
    QVariant objectForKey(const QString &key) const;
    // Stores the value; an invalid value removes the key. A value that is no
    // property-list value is refused (false) and nothing changes.
    bool setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Typed readings. Numbers read from numbers and from number texts, flags
    // from numbers and from the texts "YES"/"true"; the rest only from values
    // of their own type (absent otherwise).
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    QString stringForKey(const QString &key) const; // numbers give their text
    QVariantList arrayForKey(const QString &key) const;
    QStringList stringArrayForKey(const QString &key) const; // only when every element is a text
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;

    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void setFloat(float value, const QString &key);

    // Writes pending changes to the file and reads changes made by others.
    bool synchronize();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
