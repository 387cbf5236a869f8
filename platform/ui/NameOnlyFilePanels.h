#pragma once

#include <QObject>

namespace platform {

// Every list of files a panel of this process shows (a file panel of Qt's,
// the completer of a file name field such as the print panel's "Print to
// File" one) tells the files' kinds by their names alone (see
// NameOnlyIconProvider). Our own panels set that up themselves; Qt's panels
// that run in this process (the print panel, the file panel its "..." opens)
// are set up by this filter as their widgets are polished, before they show
// and before their lists take in a file of the folder they list.
class NameOnlyFilePanels : public QObject {
    Q_OBJECT
public:
    // Once for the application; again does nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace platform
