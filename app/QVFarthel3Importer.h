#pragma once

class QVDocument;

// Brings the data of Farthel 3, the maker's finance application, into a
// document. No reader for its files exists yet: there is never a file to import.
class QVFarthel3Importer {
public:
    static QVFarthel3Importer *sharedInstance();

    bool farthel3FileExists() const { return false; }
    // True when something was imported.
    bool importFarthel3FileToDocument(QVDocument *document);

private:
    QVFarthel3Importer() = default;
};
