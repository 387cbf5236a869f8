#pragma once

#include <QFileIconProvider>

namespace platform {

// The icons and kinds our file panels show for files, told by their names
// alone. Qt's own provider reads a file whose name it does not know to tell
// its kind; a read by a descriptor of this process, once closed, drops every
// lock the process holds on that file, and a document open in a window then
// looks unused to other programs, which take its log and index away.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
    using QFileIconProvider::icon;
    // One for every panel: it holds nothing of its own.
    static NameOnlyIconProvider *shared();
};

} // namespace platform
