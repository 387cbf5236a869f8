#pragma once

#include <QPointer>

#include "platform/ui/View.h"

// A transparent view that hands its mouse-down, -dragged and -up events on to
// another view (none when it has no redirect view).
class QVGridViewOverlay : public platform::View {
    Q_OBJECT
public:
    explicit QVGridViewOverlay(const QRectF &frame = QRectF());
    ~QVGridViewOverlay() override;

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

    platform::View *redirectView() const { return m_redirectView.data(); }
    void setRedirectView(platform::View *view) { m_redirectView = view; }

private:
    QPointer<platform::View> m_redirectView;
};
