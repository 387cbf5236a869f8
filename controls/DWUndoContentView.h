#pragma once

#include <QPointer>
#include <QString>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include "kit/ZVAnimation.h"

// The content of the undo notice: a dark rounded box with the notice's white
// text, drawn once into a picture whenever the text changes, and the fade
// that takes the notice's window from full opacity to none.
class DWUndoContentView : public platform::View {
    Q_OBJECT
public:
    // The length of a fade unless one is given.
    static constexpr float defaultDuration = 1.6f;

    explicit DWUndoContentView(const QRectF &frame = QRectF());
    ~DWUndoContentView() override;

    // Stops the fade when it runs and drops it.
    void releaseAnimation();
    // Sizes the view, its window and the picture to the text: the text's size
    // plus 20 by 10.
    void resize();
    void setString(const QString &string);
    QString string() const { return m_string; }

    // Never takes the mouse.
    platform::View *hitTest(const QPointF &pointInSuperview) override;
    void drawRect(const QRectF &dirtyRect) override;

    // A progress report of a fade: only the current fade counts. The window
    // stays fully opaque up to 0.3 of the fade, then fades linearly, and is
    // ordered out when the fade ends.
    void animateView(ZVAnimation *animation);
    void startAnimation();
    void startAnimationWithDuration(float duration);

    // The window's opacity for a progress of the fade.
    static double opacityForProgress(float progress);

    ZVAnimation *animation() const { return m_animation.data(); }
    double progress() const { return m_progress; }
    platform::Image drawImage() const { return m_drawImage; }
    platform::Font font() const { return m_font; }

private:
    QString m_string;
    platform::Font m_font;
    QPointer<ZVAnimation> m_animation;
    double m_progress = 0;
    platform::Image m_drawImage;
};
