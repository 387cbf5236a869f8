#include "app/QVDocumentController.h"

#include "app/QVDocument.h"

QVDocumentController::QVDocumentController(platform::UserDefaults *defaults, QObject *parent)
    : platform::DocumentController([] { return std::make_unique<QVDocument>(); }, defaults, parent)
{
    setDocumentFileTypes({QStringLiteral("qvdb")});
}

QVDocumentController::~QVDocumentController() = default;
