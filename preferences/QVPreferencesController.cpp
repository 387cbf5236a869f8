#include "preferences/QVPreferencesController.h"

#include "app/QVDocument.h"

QVPreferencesController::QVPreferencesController() = default;

QVPreferencesController::~QVPreferencesController() = default;

QVPreferencesController *QVPreferencesController::sharedInstance()
{
    static QPointer<QVPreferencesController> instance;
    if (!instance)
        instance = new QVPreferencesController();
    return instance.data();
}

QVDocument *QVPreferencesController::prefDoc() const
{
    return qobject_cast<QVDocument *>(m_prefDoc.data());
}

void QVPreferencesController::setPrefDoc(QVDocument *document)
{
    m_prefDoc = document;
}

void QVPreferencesController::show()
{
    reload();
}

void QVPreferencesController::hide()
{
    setPrefDoc(nullptr);
    reload();
}

void QVPreferencesController::reload() {}

void QVPreferencesController::hardReload()
{
    reload();
}

void QVPreferencesController::reloadButSaveCalendarStatesIfNeeded()
{
    reload();
}

void QVPreferencesController::showICal()
{
    show();
}

void QVPreferencesController::checkIfICalPreferencesHasChanged() {}
