#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/TextView.h"

// The kit's text view: the text starts at the view's top-left corner
// whatever the inset, and Esc is reported once, when it is released.
class ZVTextView : public platform::TextView {
    Q_OBJECT
public:
    explicit ZVTextView(const QRectF &frame = QRectF());
    ~ZVTextView() override;

    QPointF textContainerOrigin() const override { return QPointF(0, 0); }
    void keyUp(const platform::Event &event) override;
    ZVActionList *escPressedActions() const { return m_escPressedActions.get(); }

private:
    std::unique_ptr<ZVActionList> m_escPressedActions;
};
