#pragma once

#include <QChar>
#include <QSet>
#include <QVariant>
#include <memory>

#include "platform/store/ObjectsHold.h"
#include <optional>

#include "kit/ZVActionList.h"
#include "kit/ZVTextFieldCell.h"
#include "platform/ui/TextField.h"

// The kit's editable one-line text field: styled text with an optional
// shadow, an optional filter of the characters a change may bring in,
// select-all on click, the context menu of the nearest ancestor that gives
// one, and eight action lists for its focus and editing events.
class ZVTextField : public platform::TextField {
    Q_OBJECT
public:
    using CharacterSet = QSet<QChar>;

    explicit ZVTextField(const QRectF &frame = QRectF());
    ~ZVTextField() override;

    bool becomeFirstResponder() override;
    // The field editor's commands: Return tells enterPressedActions and then
    // runs as usual (it ends editing).
    bool doCommandBySelector(const QByteArray &command) override;
    void keyUp(const platform::Event &event) override;
    bool resignFirstResponder() override;
    void updateCell();
    platform::Menu *menuForEvent(const platform::Event &event) override;
    bool abortEditing() override;
    void textDidEndEditing(TextMovement movement) override;
    // A refused text is an abort to the owners: abortEditingActions hear it
    // (they show the value again) and endEditingActions do not.
    void textDidRefuseEditing(const QString &errorDescription) override;
    void textDidChange() override;
    void textDidBeginEditing() override;

    // A null text becomes the empty text.
    void setText(const QString &text);
    QString text() const { return stringValue(); }
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return placeholderString(); }
    void setColor(const platform::Color &color);
    platform::Color color() const { return textColor(); }
    // 0 left, 1 right, 2 centre.
    void setTextAlignment(unsigned long alignment);
    unsigned long textAlignment() const { return m_textAlignment; }
    // Stored and handed to the cell; text already set keeps its look.
    void setShadowColor(const platform::Color &color);
    platform::Color shadowColor() const { return m_shadowColor; }
    void setYShadowOffset(double offset);
    double yShadowOffset() const { return m_yShadowOffset; }
    void setStringValue(const QString &text) override;
    // The character filter; a refused change beeps and says under the field
    // which characters it takes.
    bool shouldChangeTextInRange(const Range &range, const QString &replacement) override;
    // The words of that refusal: the characters refused, and those taken.
    static QString refusalOfCharacters(const QString &refused, const CharacterSet &taken);
    void mouseDown(const platform::Event &event) override;

    bool selectAllOnEditing() const { return m_selectAllOnEditing; }
    void setSelectAllOnEditing(bool on) { m_selectAllOnEditing = on; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object)
    {
        m_representedObject = object;
        m_representedHold = platform::ObjectsHold::of(object);
    }
    const std::optional<CharacterSet> &availableCharacters() const { return m_availableCharacters; }
    void setAvailableCharacters(const std::optional<CharacterSet> &characters) { m_availableCharacters = characters; }

    ZVTextFieldCell *cell() const { return m_cell.get(); }

    ZVActionList *abortEditingActions() const { return m_abortEditingActions.get(); }
    ZVActionList *enterPressedActions() const { return m_enterPressedActions.get(); }
    ZVActionList *escPressedActions() const { return m_escPressedActions.get(); }
    ZVActionList *textChangedActions() const { return m_textChangedActions.get(); }
    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }
    ZVActionList *resignResponderActions() const { return m_resignResponderActions.get(); }
    ZVActionList *beginEditingActions() const { return m_beginEditingActions.get(); }
    ZVActionList *endEditingActions() const { return m_endEditingActions.get(); }

    // Digits; amounts; percentages; durations.
    static CharacterSet intCharacters();
    static CharacterSet floatCharacters();
    static CharacterSet floatPercentage();
    static CharacterSet hourCharacters();

protected:
    void editingSessionDidStart() override;

private:
    void initialize();

    std::unique_ptr<ZVTextFieldCell> m_cell;
    platform::Color m_shadowColor;
    double m_yShadowOffset = 0;
    unsigned long m_textAlignment = 0;
    bool m_selectAllOnEditing = false;
    // Whether the end of the running session was told already (the end of a
    // session and the loss of focus come together, and are told once).
    bool m_endTold = false;
    std::optional<CharacterSet> m_availableCharacters;
    QVariant m_representedObject;
    platform::ObjectsHold m_representedHold;
    std::unique_ptr<ZVActionList> m_abortEditingActions;
    std::unique_ptr<ZVActionList> m_enterPressedActions;
    std::unique_ptr<ZVActionList> m_escPressedActions;
    std::unique_ptr<ZVActionList> m_textChangedActions;
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
    std::unique_ptr<ZVActionList> m_resignResponderActions;
    std::unique_ptr<ZVActionList> m_beginEditingActions;
    std::unique_ptr<ZVActionList> m_endEditingActions;
};
