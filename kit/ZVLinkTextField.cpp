/*
 * Opens the field's text as a web address on a mouse press. The text passes through
 * addressForText, and only an address it returns reaches the installed opener or, without one, the
 * desktop. All fields share one opener.
 */
#include "kit/ZVLinkTextField.h"

#include <QDesktopServices>
#include <QPointer>
#include <QRegularExpression>

namespace {

ZVLinkTextField::Opener &opener()
{
    static ZVLinkTextField::Opener theOpener;
    return theOpener;
}

} // namespace

ZVLinkTextField::ZVLinkTextField(const QRectF &frame)
    : TextField(frame)
{
    setEditable(false);
    setSelectable(false);
    setBezeled(false);
    setBordered(false);
    setDrawsBackground(false);
}

ZVLinkTextField::~ZVLinkTextField() = default;

void ZVLinkTextField::setOpener(Opener newOpener)
{
    opener() = std::move(newOpener);
}

std::optional<QUrl> ZVLinkTextField::addressForText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A scheme is letters, digits, "+", "-" and "." before a colon; a colon
    // followed by digits only is a port ("example.com:8080"), not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d+(/|$))"));
    // "host:80/a" does not match, as its digits are a port, and gets the prefix. "mailto:a"
    // matches, stays as it is and is refused below for its scheme.
    const QString address = scheme.match(trimmed).hasMatch() ? trimmed : QStringLiteral("http://") + trimmed;
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    const QString urlScheme = url.scheme().toLower();
    if (!url.isValid() || (urlScheme != QLatin1String("http") && urlScheme != QLatin1String("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void ZVLinkTextField::mouseDown(const platform::Event &event)
{
    // An opener may delete the field, so the base class gets the press only if the field still
    // exists.
    QPointer<ZVLinkTextField> self(this);
    if (const std::optional<QUrl> url = addressForText(stringValue())) {
        if (opener())
            opener()(*url);
        else
            QDesktopServices::openUrl(*url);
    }
    if (self)
        TextField::mouseDown(event);
}

void ZVLinkTextField::resetCursorRects()
{
    // The rectangle is in the field's own coordinates, so it starts at 0, 0 and not at the frame's
    // origin.
    addCursorRect(QRectF(0, 0, frame().width(), frame().height()), QCursor(Qt::PointingHandCursor));
}
