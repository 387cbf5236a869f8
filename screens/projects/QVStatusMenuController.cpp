#include "screens/projects/QVStatusMenuController.h"

QVStatusMenuController *QVStatusMenuController::sharedInstance()
{
    static QVStatusMenuController controller;
    return &controller;
}

void QVStatusMenuController::showStatusMenu(QVDocument *)
{
    m_shown = true;
}

void QVStatusMenuController::hideStatusMenu(QVDocument *)
{
    m_shown = false;
}
