#pragma once

#include <QByteArray>
#include <QPointer>

#include "platform/ui/View.h"

namespace platform {

// A view that the user works with: an enabled flag of its own, a tag, and a
// single target and action sent when the user completes a use of it.
//
// The Qt widget stays enabled whatever the control's flag says, so that a
// disabled control still sees the mouse and decides itself what to do with it
// (isEnabled/setEnabled hide QWidget's functions of the same name on purpose).
class Control : public View {
    Q_OBJECT
public:
    explicit Control(const QRectF &frame = QRectF());
    ~Control() override;

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);

    int tag() const override { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The target is not owned; it is forgotten when it goes away. Without a
    // target the action goes along the responder chain.
    Responder *target() const;
    virtual void setTarget(Responder *target);
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray &action) { m_action = action; }

    // Sends the action to the target (or along the chain) with this control
    // as sender; true when some responder performed it.
    bool sendAction(const QByteArray &action, Responder *target);
    bool sendAction() { return sendAction(m_action, target()); }

private:
    bool m_enabled = true;
    int m_tag = 0;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetGuard;
    bool m_targetIsObject = false;
    QByteArray m_action;
};

} // namespace platform
