#include "controls/QVHistoryPopUp.h"

QVHistoryPopUp *QVHistoryPopUp::sharedInstance()
{
    static QVHistoryPopUp popUp;
    return &popUp;
}

void QVHistoryPopUp::hide()
{
    m_visible = false;
}
