#include "controls/QVFilteredTablePopUp.h"

using platform::Event;

QVFilteredTablePopUp::QVFilteredTablePopUp() : m_selectionActions(std::make_unique<ZVActionList>()) {}

QVFilteredTablePopUp::~QVFilteredTablePopUp() = default;

void QVFilteredTablePopUp::setFilterByString(const QString &filter)
{
    m_filterByString = filter;
    reload();
}

bool QVFilteredTablePopUp::keyDown(const Event &event)
{
    if (event.type() != Event::KeyDown)
        return true;
    switch (event.keyCode()) {
    case Event::KeyUpArrow:
        selectPreviuos();
        return false;
    case Event::KeyDownArrow:
        selectNext();
        return false;
    case Event::KeyReturn:
    case Event::KeyEnter:
        selectionDidChange();
        return false;
    default:
        return true;
    }
}

void QVFilteredTablePopUp::sendAction()
{
    m_selectionActions->inform(this);
}

void QVFilteredTablePopUp::selectionDidChange()
{
    QPointer<QVFilteredTablePopUp> self(this);
    sendAction();
    if (self)
        hide();
}
