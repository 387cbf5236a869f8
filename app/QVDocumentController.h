#pragma once

#include "platform/ui/DocumentController.h"

// The application's document controller: the platform's, making invoicing
// documents.
class QVDocumentController : public platform::DocumentController {
    Q_OBJECT
public:
    // `defaults` null: the standard user defaults (recent documents).
    explicit QVDocumentController(platform::UserDefaults *defaults = nullptr, QObject *parent = nullptr);
    ~QVDocumentController() override;
};
