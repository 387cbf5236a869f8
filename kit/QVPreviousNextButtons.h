#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

// A pair of arrow buttons drawn as one 49 x 21 control: the left half steps
// to the previous item, the right half to the next. Unflipped: y runs up.
class QVPreviousNextButtons : public platform::View {
    Q_OBJECT
public:
    explicit QVPreviousNextButtons(const QRectF &frame = QRectF());
    ~QVPreviousNextButtons() override;

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    // Stored only: the look changes at the next redraw.
    bool leftDisabled() const { return m_leftDisabled; }
    void setLeftDisabled(bool on) { m_leftDisabled = on; }
    bool rightDisabled() const { return m_rightDisabled; }
    void setRightDisabled(bool on) { m_rightDisabled = on; }
    ZVActionList *previousClickedActions() const { return m_previous.get(); }
    ZVActionList *nextClickedActions() const { return m_next.get(); }

    bool leftClicked() const { return m_leftClicked; }
    bool rightClicked() const { return m_rightClicked; }

private:
    std::unique_ptr<ZVActionList> m_previous;
    std::unique_ptr<ZVActionList> m_next;
    bool m_leftDisabled = false;
    bool m_rightDisabled = false;
    bool m_leftClicked = false;
    bool m_rightClicked = false;
};
