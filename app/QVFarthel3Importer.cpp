#include "app/QVFarthel3Importer.h"

QVFarthel3Importer *QVFarthel3Importer::sharedInstance()
{
    static QVFarthel3Importer instance;
    return &instance;
}

bool QVFarthel3Importer::importFarthel3FileToDocument(QVDocument *)
{
    return false;
}
