#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace platform {

// What a field says when it refuses what was typed ("“12345%” is out of
// range: ..."), in a small note under the field: a beep alone tells nothing
// of why. One note at a time; it goes after a while, at the next press of a
// mouse button anywhere in the application, or when a new one comes. It
// never takes the keyboard, so typing goes on in the field.
class RefusalNote : public QLabel {
    Q_OBJECT
public:
    // Shows the text under the widget (in screen coordinates, below its
    // bottom-left corner). An empty text shows nothing.
    static void showUnder(QWidget *anchor, const QString &text);
    // The note shown now; none when none is.
    static RefusalNote *shown();
    static void dismiss();

    // How long a note stays (milliseconds).
    static constexpr int kShownFor = 8000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RefusalNote();
    QTimer m_timer;
};

} // namespace platform
