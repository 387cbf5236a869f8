#pragma once

#include "kit/ZVActionList.h"
#include "kit/ZVVerticalList.h"

#include <QPointer>

class QVTemplateStylePopUp;
class QVTemplateStylePopUpListItem;

// The template rows of the style pop-up, top to bottom in the editor's
// order; a click on a row is told to clickedActions with the row.
class QVTemplateStylePopUpList : public ZVVerticalList {
public:
    explicit QVTemplateStylePopUpList(const QRectF &frame = QRectF());

    QVTemplateStylePopUp *popUp() const { return m_popUp; }
    void setPopUp(QVTemplateStylePopUp *popUp) { m_popUp = popUp; }
    ZVActionList &clickedActions() { return m_clickedActions; }
    QList<QVTemplateStylePopUpListItem *> items() const;

    void addItem(QVTemplateStylePopUpListItem *item);
    // One row per template of the editor while templates are selected, none otherwise.
    void reload();
    void invoiceSelected(QObject *row);
    void sizeToFit() override;

private:
    QVTemplateStylePopUp *m_popUp = nullptr;
    ZVActionList m_clickedActions;
};
