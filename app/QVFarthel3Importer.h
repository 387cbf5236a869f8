#pragma once

#include "platform/store/ManagedObject.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QVDocument;
class QVFarthel3Reader;

// Brings the data of Farthel 3, the maker's finance application, into a
// document: the templates of its invoice styles, the business's own data
// from its preferences, its payees as clients, its invoices with their lines
// and its catalogue as inventory.
//
// Farthel's data files lie in a folder that is a setting ("FarthelDataFolder",
// by default "Zelvant/Farthel" in the user's data folder); the newest one
// found is read, never written (QVFarthel3Reader). A data file the user chose
// by itself ("FarthelDataFile") is read instead, whatever its name. Its preferences file is a
// setting beside it ("FarthelPreferencesFile", by default the property list
// named by Farthel's application identifier in "Zelvant" in the user's
// configuration folder).
//
// The file is read whole before the document is touched: a file that cannot
// be read, or is refused, leaves the document exactly as it was. Only the
// templates the import brings are cut to their first page and have their
// name placeholders rewritten; the document's own templates stay as they are.
//
// One per process, main thread only.
class QVFarthel3Importer {
public:
    // One version of Farthel's data file, oldest first.
    struct Version {
        QString version;  // "210" ... "340"
        QString model;    // the model Farthel wrote it with ("FX_v2" ... "FX_v12")
        QString fileName; // "FARTHEL_DATA_FILE_210.zfdf" ...
    };

    // What an import came to, for the user.
    struct Result {
        bool imported = false;
        QString status;      // "Import Completed", or why nothing was imported
        QString explanation; // the reason a file was refused; empty otherwise
    };

    static const QString DataFolderKey;          // "FarthelDataFolder"
    static const QString DataFileKey;            // "FarthelDataFile"
    static const QString PreferencesFileKey;     // "FarthelPreferencesFile"
    static const QString ApplicationIdentifier;  // names the preferences file
    static const QString ImportCompletedStatus;  // "Import Completed"
    static const QString NoDataFileStatus;       // "Can't find Farthel3 data files"
    static const QString NotImportedStatus;      // "Can't import Farthel3 data"
    static const QString UndoActionName;         // "Import Farthel3 Data"
    // The style templates of the resource store "farthelTemplates", in the
    // order of Farthel's style numbers.
    static QStringList styleNames();

    static QVFarthel3Importer *sharedInstance();

    const QList<Version> &versions() const { return m_versions; }
    // The data-file names, oldest first.
    QStringList files() const;

    // The folder of the data files (the setting, else the default); null when
    // there is no data folder to speak of.
    QString applicationSupportFolder() const;
    // The preferences file (the setting, else the default).
    QString preferencesFilePath() const;

    // The newest data file that exists, with its path; nothing when none does.
    // A chosen file that exists is the one; its version is the one its name
    // gives, else the newest.
    std::optional<Version> getLatestVersion(QString *path) const;
    bool farthel3FileExists() const;
    // Keeps where the user says the data is: a folder of data files, or one
    // data file. False for a path that is neither.
    bool rememberDataLocation(const QString &path);
    // Where the import looks and what for, in words, for a user who has no
    // file there.
    QString whereItLooksText() const;

    // Imports the newest data file into the document's context, without
    // saving and inside whatever undo group the caller opened. A file that
    // is missing, unreadable or refused changes nothing.
    Result importFarthel3FileToDocument(QVDocument *document);

    // Transfers what was read into the document (the file has been read whole
    // and checked; `preferences` as QVFarthel3Preferences reads them).
    void finalTransferToDocument(const QVFarthel3Reader &data, const QVariantMap &preferences, QVDocument *document);

    // The style list out of the copies of "farthelTemplates": the templates
    // named as styleNames() says, in that order, names not found left out
    // (of copies that share a name, the last one met).
    static platform::ObjectList stylesFromDictionary(const QHash<QString, platform::ManagedObject *> &copies);

private:
    QVFarthel3Importer();

    QList<Version> m_versions;
};
