#pragma once

#include <QUrl>
#include <functional>
#include <optional>

#include "platform/ui/TextField.h"

// A text field that opens its text as a web address when clicked, with a
// pointing-hand cursor over it.
class ZVLinkTextField : public platform::TextField {
    Q_OBJECT
public:
    explicit ZVLinkTextField(const QRectF &frame = QRectF());
    ~ZVLinkTextField() override;

    void mouseDown(const platform::Event &event) override;
    void resetCursorRects() override;

    // The address a text opens: "http://" goes in front of a text without a
    // scheme; only http and https addresses with a host are opened; an empty
    // text opens nothing.
    static std::optional<QUrl> addressForText(const QString &text);
    // Who opens addresses (the desktop's browser unless replaced, as tests do).
    using Opener = std::function<bool(const QUrl &)>;
    static void setOpener(Opener opener);
};
