#include "controls/QVFilteredTablePopUp.h"

using platform::Event;

namespace {

// The lists alive, so that a document taking another state of its file can
// have them let go of, or list again, what they show.
QList<QVFilteredTablePopUp *> &filteredLists()
{
    static QList<QVFilteredTablePopUp *> lists;
    return lists;
}

} // namespace

QVFilteredTablePopUp::QVFilteredTablePopUp() : m_selectionActions(std::make_unique<ZVActionList>())
{
    filteredLists().append(this);
}

QVFilteredTablePopUp::~QVFilteredTablePopUp()
{
    filteredLists().removeAll(this);
}

QList<QVFilteredTablePopUp *> QVFilteredTablePopUp::allLists()
{
    return filteredLists();
}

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
