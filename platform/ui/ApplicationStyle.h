#pragma once

#include <QProxyStyle>

namespace platform {

// The application's style: the platform's own, except that the icons of a
// menu bar's and a tool bar's overflow button are read from their files when
// first drawn rather than when the bar is made. Reading them at once loads
// every image format plugin on the machine (one of the files Qt names does not
// exist, and looking for it in other formats asks each plugin), which was a
// tenth of the start-up of a window whose bar never overflows.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT

public:
    // `base` is the style to follow; the application's style when null.
    explicit ApplicationStyle(QStyle *base = nullptr);

    // Makes the application use an ApplicationStyle over its current style,
    // once; later calls change nothing.
    static void install();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace platform
