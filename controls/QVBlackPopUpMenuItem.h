#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "kit/ZVAction.h"
#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class ZVLabel;

namespace platform {
class TrackingArea;
}

// A row of the dark pop-up menu: a centred white title, highlighted while the
// mouse is over it (unless disabled), acting on mouse-down by sending its
// action to its target with itself as the argument. Choosing a row leaves the
// menu open; the action hides it.
class QVBlackPopUpMenuItem : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    static constexpr double height() { return 34; }

    QVBlackPopUpMenuItem(const QString &title, ZVAction::Selector action);
    template <class T, class S>
    QVBlackPopUpMenuItem(const QString &title, void (T::*method)(S *))
        : QVBlackPopUpMenuItem(title, ZVAction::selector(method))
    {
    }
    explicit QVBlackPopUpMenuItem(const QRectF &frame = QRectF());
    ~QVBlackPopUpMenuItem() override;

    void sizeToFit() override;
    QRectF rectForTitle() const;
    void updateTrackingAreas() override;

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    ZVLabel *titleLabel() const { return m_titleLabel; }
    // Held by the row for as long as the row lives.
    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    const ZVAction::Selector &action() const { return m_action; }
    void setAction(ZVAction::Selector action) { m_action = std::move(action); }
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    bool isMouseOver() const { return m_mouseOver; }
    // The keyboard's highlight, drawn as the mouse's is.
    void setHighlighted(bool highlighted);
    // Chooses the row as a press does; false when it is disabled.
    bool press();

private:
    QString m_title;
    ZVLabel *m_titleLabel = nullptr;
    QPointer<QObject> m_target;
    ZVAction::Selector m_action;
    bool m_disabled = false;
    bool m_mouseOver = false;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
};
