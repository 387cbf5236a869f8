#pragma once

#include <QObject>
#include <QPointer>

class QVDocument;

// The preferences window, bound to one document at a time. Its panes are
// not built yet; the controller keeps the document it is bound to.
class QVPreferencesController : public QObject {
    Q_OBJECT
public:
    static QVPreferencesController *sharedInstance();
    ~QVPreferencesController() override;

    // The bound document (held weakly); null when none.
    QVDocument *prefDoc() const;
    void setPrefDoc(QVDocument *document);

    void show();
    // Unbinds the document and reloads the window.
    void hide();
    void reload();
    // Closes the window's sheets and reloads every pane.
    void hardReload();
    // Reloads like reload, but keeps the calendar pane's unsaved choice.
    void reloadButSaveCalendarStatesIfNeeded();
    // Selects the calendar pane and brings the window to the front.
    void showICal();
    // Asks the user what to do with calendar events when the calendar
    // settings on show differ from the stored ones.
    void checkIfICalPreferencesHasChanged();

private:
    QVPreferencesController();
    QPointer<QObject> m_prefDoc;
};
