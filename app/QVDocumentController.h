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

    // Starts reading what a launch is about to show while the application
    // sets itself up: the documents it opens (`opening`); with none, the most
    // recent one, which the application reopens; and with no recent one
    // either, the file of a new document, for the welcome window's New.
    static void prepareLaunch(const QList<QUrl> &opening);
    // At quit, before the application object goes: waits for what is still
    // being read, and closes what was prepared and never taken (a new
    // document's file for a New that never came).
    static void endLaunchPreparation();
};
