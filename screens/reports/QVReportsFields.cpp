/*
 * Makes the labels and text views that report rows consist of, and reads or changes the font, text
 * and shadow of either kind. Callers hold fields as plain platform::View pointers and each
 * accessor finds the kind by qobject_cast, so for null or another kind of view a getter returns a
 * default value and a setter does nothing.
 */
#include "screens/reports/QVReportsFields.h"

#include <QTextEdit>

#include "controls/QVTextView.h"
#include "kit/ZVLabel.h"

namespace {

// Just the margins beyond the far x and y edges may stretch, so a field keeps its size and its
// distance from the origin when its row is resized.
constexpr unsigned kKeepTopLeft = platform::View::MaxXMargin | platform::View::MaxYMargin;

} // namespace

platform::Color QVReportsFields::textColor()
{
    // Equal channels of 59 out of 255, about 0.23, make a dark grey.
    return platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

// An alignment of 1 does two things: it sets the side and marks the label as a number. Text
// columns such as the currency code and the client's name therefore pass 0.
ZVLabel *QVReportsFields::label(const QRectF &frame, unsigned long alignment, const platform::Font &font)
{
    auto *label = new ZVLabel(frame);
    label->setColor(textColor());
    label->setShadowColor(platform::Color::deviceRGB(1, 1, 1, 1));
    label->setFont(font);
    label->setHorizontalAlignment(alignment);
    label->setAutoresizingMask(kKeepTopLeft);
    // The report's right-aligned fields are its numbers (amounts, rates,
    // hours): never cut, their columns widen for them instead.
    label->setShowsNumber(alignment == 1);
    return label;
}

QVTextView *QVReportsFields::textView(const QRectF &frame, const platform::Font &font)
{
    auto *view = new QVTextView(frame);
    view->disableFrameUpdating();
    view->setEditable(false);
    view->setTextColor(textColor());
    view->setShadowColor(platform::Color::deviceRGB(1, 1, 1, 1));
    view->setFont(font);
    view->setDrawsBackground(false);
    view->setAutoresizingMask(kKeepTopLeft);
    // The row gives the view all the height its text needs; scroll bars
    // would only come and go while it is fitted.
    view->editor()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

platform::Font QVReportsFields::fontOf(platform::View *field)
{
    if (auto *label = qobject_cast<ZVLabel *>(field))
        return label->font();
    if (auto *text = qobject_cast<QVTextView *>(field))
        return text->font();
    return platform::Font();
}

void QVReportsFields::setFont(platform::View *field, const platform::Font &font)
{
    if (auto *label = qobject_cast<ZVLabel *>(field))
        label->setFont(font);
    else if (auto *text = qobject_cast<QVTextView *>(field))
        text->setFont(font);
}

void QVReportsFields::setText(platform::View *field, const QString &text)
{
    if (auto *label = qobject_cast<ZVLabel *>(field))
        label->setText(text);
    else if (auto *view = qobject_cast<QVTextView *>(field))
        view->setText(text);
}

QString QVReportsFields::textOf(platform::View *field)
{
    if (auto *label = qobject_cast<ZVLabel *>(field))
        return label->text();
    if (auto *view = qobject_cast<QVTextView *>(field))
        return view->text();
    return QString();
}

platform::Color QVReportsFields::shadowColorOf(platform::View *field)
{
    if (auto *label = qobject_cast<ZVLabel *>(field))
        return label->shadowColor();
    if (auto *view = qobject_cast<QVTextView *>(field))
        return view->shadowColor();
    return platform::Color();
}

void QVReportsFields::setShadowColor(platform::View *field, const platform::Color &color)
{
    if (auto *label = qobject_cast<ZVLabel *>(field)) {
        // A label is given the colour as it comes, set or not; the substitute below is for text
        // views.
        label->setShadowColor(color);
    } else if (auto *view = qobject_cast<QVTextView *>(field)) {
        // A text view keeps the shadow it had when given no colour: a clear
        // one takes it away.
        view->setShadowColor(color ? color : platform::Color::deviceRGB(1, 1, 1, 0));
    }
}
