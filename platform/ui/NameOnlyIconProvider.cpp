/*
 * Tells a regular file's icon and kind by matching its name against the MIME database; folders and
 * whatever else is no regular file go to Qt's provider.
 */
#include "platform/ui/NameOnlyIconProvider.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace platform {

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    const QMimeType kind = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    const QIcon themed = QIcon::fromTheme(kind.iconName(), QIcon::fromTheme(kind.genericIconName()));
    return themed.isNull() ? QFileIconProvider::icon(QFileIconProvider::File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
}

NameOnlyIconProvider *NameOnlyIconProvider::shared()
{
    static NameOnlyIconProvider provider;
    return &provider;
}

} // namespace platform
