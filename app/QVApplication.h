#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariantMap>

#include "platform/ui/Application.h"

class QVDocument;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The application object: the platform's, plus the state of the version
// browser and of a running revert that the documents read and write. While
// any document reverts or browses versions the undo notices of every open
// document are off.
class QVApplication : public platform::Application {
    Q_OBJECT
public:
    explicit QVApplication(QObject *parent = nullptr);
    ~QVApplication() override;

    // The process's application object when it is one of ours.
    static QVApplication *sharedApplication();

    void finishLaunching() override;
    // Every main-menu item the application answers is validated by the
    // delegate's rules (a modal window disables it).
    bool validateMenuItem(platform::MenuItem *item) override;
    bool terminate(QObject *sender) override;

    // The Open Recent submenu is rebuilt every time it opens.
    void menuWillOpen(platform::Menu *menu);
    void openRecent(platform::MenuItem *item);
    void openLastRecent(QObject *sender);
    void clearRecent(QObject *sender);
    void closeKeyWindow(QObject *sender);
    void checkForUpdates(QObject *sender);
    // Undo and Redo of the current document, for the menu items that no
    // responder before the application answers (a text field being edited
    // undoes its own typing).
    void undo(QObject *sender);
    void redo(QObject *sender);

    QString aboutBoxVersion() const;
    // The version text from an information dictionary; a missing key reads
    // as the platform writes a missing object.
    static QString aboutBoxVersion(const QVariantMap &info);
    static QVariantMap infoDictionary();

    void enableDocumentsUndoWindow();
    void disableDocumentsUndoWindow();

    QRectF versionsFrame() const { return m_versionsFrame; }
    void setVersionsFrame(const QRectF &frame) { m_versionsFrame = frame; }
    bool isReverting() const { return m_reverting; }
    void setReverting(bool reverting);
    bool isInVersions() const { return m_inVersions; }
    void setInVersions(bool inVersions);
    QVDocument *documentInVersions() const;
    void setDocumentInVersions(QVDocument *document);

private:
    void setDocumentsUndoWindowEnabled(bool enabled);

    QRectF m_versionsFrame;
    bool m_reverting = false;
    bool m_inVersions = false;
    QPointer<QObject> m_documentInVersions;
};
