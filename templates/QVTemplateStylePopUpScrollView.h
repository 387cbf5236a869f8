#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/ScrollView.h"

class QVTemplateStylePopUp;
class QVTemplateStylePopUpList;

// Shows at most ten rows of the style pop-up and scrolls them with the wheel.
class QVTemplateStylePopUpScrollView : public platform::ScrollView, public ZVGridListItem {
public:
    static constexpr int VisibleRows = 10;

    explicit QVTemplateStylePopUpScrollView(const QRectF &frame = QRectF());

    QVTemplateStylePopUpList *list() const { return m_list; }
    QVTemplateStylePopUp *popUp() const { return m_popUp; }
    void setPopUp(QVTemplateStylePopUp *popUp);
    void sizeToFit() override;
    // The wheel: three points a step, kept within the list.
    void scrollByWheel(double deltaY);
    void scrollWheel(const platform::Event &event) override;
    void drawRect(const QRectF &) override {}

private:
    QVTemplateStylePopUpList *m_list = nullptr;
    QVTemplateStylePopUp *m_popUp = nullptr;
};
