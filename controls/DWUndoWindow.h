#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "platform/ui/Panel.h"

class DWUndoContentView;
#include "kit/ZVAnimation.h"

// The one floating panel of the process that tells what an undo or a redo
// just did: a small dark box with white text that springs open from a point
// (the centre of the document window) in a quarter of a second and fades
// away. It never takes the focus and lets every click through to what lies
// below. Made on first use and kept for the life of the process: once a
// fade ends it is ordered out until the next notice.
class DWUndoWindow : public platform::Panel {
    Q_OBJECT
public:
    // How long the box takes to open, in seconds.
    static constexpr double openingDuration = 0.25;

    static DWUndoWindow *sharedInstance();

    // Shows the text centred on the point (top-down screen coordinates) and
    // fades it out over 1.6 seconds, or over the length given.
    static void displayString(const QString &text, const QPointF &pos);
    static void displayString(const QString &text, const QPointF &pos, float length);

    bool ignoresMouseEvents() const { return true; }
    DWUndoContentView *undoContentView() const { return m_contentView; }
    // Where the box stands once open (top-down screen coordinates).
    QRectF noticeFrame() const { return m_noticeFrame; }
    // The opening of the box, while it runs (null when none ever ran).
    ZVAnimation *openingAnimation() const { return m_opening.data(); }

    // The shared panel when it exists (never makes one), its text, and
    // whether a notice is still to be seen.
    static DWUndoWindow *window();
    static QString text();
    static bool isShowing();
    // Ends the opening and the fade at once: the notice is no longer seen.
    static void finishFading();

private:
    DWUndoWindow();
    ~DWUndoWindow() override;

    void show(const QString &text, const QPointF &pos, float length);
    void openingProgressed(ZVAnimation *animation);

    DWUndoContentView *m_contentView = nullptr;
    QRectF m_noticeFrame;
    QRectF m_openingFrom;
    QPointer<ZVAnimation> m_opening;
};
