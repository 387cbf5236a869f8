#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/DatePicker.h"

// The platform's editable date field with lists for focus, Return, Enter and
// Esc (reported on key down, before the editor sees the key) and mouse-down
// (before the editor selects the part under the mouse), and fading. It shows
// the date as the user's locale writes a short date, with the whole year
// (3/15/2024 in the United States, 15.03.2024 in Germany).
class ZVDatePicker : public platform::DatePicker {
    Q_OBJECT
public:
    explicit ZVDatePicker(const QRectF &frame = QRectF());
    ~ZVDatePicker() override;

    // The editor's format for the locale's short date ("M/d/yyyy" for
    // "en_US"), from ICU's pattern for it.
    static QString shortDateDisplayFormat(const QString &localeName);
    // An ICU date pattern as the editor's display format: day, month and
    // year parts (the year always whole), literal text kept; other fields,
    // which the editor cannot edit, are left out.
    static QString displayFormatFromPattern(const QString &pattern);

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
