#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/DatePicker.h"

// The platform's editable date field with lists for focus, Return, Enter and
// Esc (reported on key down, before the editor sees the key) and mouse-down
// (before the editor selects the part under the mouse), and fading.
class ZVDatePicker : public platform::DatePicker {
    Q_OBJECT
public:
    explicit ZVDatePicker(const QRectF &frame = QRectF());
    ~ZVDatePicker() override;

    void keyDown(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    bool resignFirstResponder() override;
    // Fades out or in; the picker stays where it is and keeps working.
    void animateHide();
    void animateUnhide();
    bool becomeFirstResponder() override;

    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }
    ZVActionList *resignActiveActions() const { return m_resignActiveActions.get(); }
    ZVActionList *enterPressedActions() const { return m_enterPressedActions.get(); }
    ZVActionList *escPressedActions() const { return m_escPressedActions.get(); }
    ZVActionList *mouseDownActions() const { return m_mouseDownActions.get(); }

private:
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
    std::unique_ptr<ZVActionList> m_resignActiveActions;
    std::unique_ptr<ZVActionList> m_enterPressedActions;
    std::unique_ptr<ZVActionList> m_escPressedActions;
    std::unique_ptr<ZVActionList> m_mouseDownActions;
};
