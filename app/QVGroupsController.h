#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QVController;
class QVDocument;

// The sidebar of a document window: it lists the screens, makes one of them
// current and keeps its selection in the window's restorable state.
//
// The list itself is not built yet; the controller keeps the current screen
// and the restored state, so that the document and its screens can be driven
// through it.
class QVGroupsController : public QObject {
    Q_OBJECT
public:
    explicit QVGroupsController(QObject *parent = nullptr);
    ~QVGroupsController() override;

    QVDocument *document() const;
    void setDocument(QVDocument *document);

    // Rebuilds the list of screens.
    void reload();
    // Redraws the badges and markers; reloads no rows.
    void refresh();

    // The screen that is current; null before the first reload.
    QVController *currentController() const { return m_currentController.data(); }
    void setCurrentController(QVController *controller) { m_currentController = controller; }

    // The list lets go of its delegate and data source (the window closes).
    void nullifyDelegates();

    void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    void restoreStateWithCoder(const QVariantMap &coder);

private:
    QPointer<QObject> m_document;
    QPointer<QVController> m_currentController;
    QVariantMap m_state;
};
