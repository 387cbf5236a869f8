#include <QApplication>
#include <QMainWindow>

#include "templates/FHTemplateClasses.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Billwright"));
    QApplication::setOrganizationName(QStringLiteral("billwright"));
    FHTemplateClasses::registerWithDocumentModel();

    // The document window arrives with the application shell; until then the
    // process shows its main window and ends when the user closes it.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Billwright"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
