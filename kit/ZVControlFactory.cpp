/*
 * Builds views from a list of descriptions, finding each class by name in a table of makers. load
 * works in two passes: the first creates the controls, fills them from their descriptions and adds
 * them to their parents, the second runs their awake steps. Descriptions, results and awake steps
 * share one index, so a parent is named by its position and has to come before its children. A
 * description that cannot be built leaves a null in its place.
 */
#include "kit/ZVControlFactory.h"

#include <QHash>
#include <QPointer>
#include <functional>

#include "kit/DWSheetButton.h"
#include "kit/FHCheckboxButton.h"
#include "kit/FHGradientView.h"
#include "kit/FHInvoiceTemplateChooserView.h"
#include "kit/FHMyriadProSemiTextField.h"
#include "kit/FHMyriadProTextField.h"
#include "kit/FHNoBackgroundTextFieldCell.h"
#include "kit/FHResizingGradientView.h"
#include "kit/FHRoundedInvoiceContentView.h"
#include "kit/QVColorView.h"
#include "kit/QVEmptyView.h"
#include "kit/QVFlippedView.h"
#include "kit/QVImageCell.h"
#include "kit/QVImageView.h"
#include "kit/QVWelcomeBackground.h"
#include "kit/QVWelcomeSheetButton.h"
#include "kit/QVWhiteContainer.h"
#include "kit/QVWhiteView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

using platform::View;

namespace {

// How one class is created and, where it has such a step, awakened. An empty awake is skipped by
// load.
struct Maker {
    std::function<View *(const QRectF &frame)> make;
    std::function<void(View *)> awake;
};

template <class T>
Maker plain()
{
    return {[](const QRectF &frame) -> View * { return new T(frame); }, nullptr};
}

// The table holds functions on plain views, so the awake step casts back to T to reach its
// awakeFromNib.
template <class T>
Maker awaking()
{
    return {[](const QRectF &frame) -> View * { return new T(frame); },
            [](View *view) {
                if (auto *t = qobject_cast<T *>(view))
                    t->awakeFromNib();
            }};
}

const QHash<QString, Maker> &makers()
{
    // Built on the first call and then shared, which lets load compare an iterator from one
    // makers() call with the end from another.
    static const QHash<QString, Maker> table = {
        {QStringLiteral("DWSheetButton"), awaking<DWSheetButton>()},
        {QStringLiteral("QVWelcomeSheetButton"), awaking<QVWelcomeSheetButton>()},
        {QStringLiteral("QVWelcomeBackground"), plain<QVWelcomeBackground>()},
        {QStringLiteral("FHCheckboxButton"), awaking<FHCheckboxButton>()},
        {QStringLiteral("FHMyriadProTextField"), awaking<FHMyriadProTextField>()},
        {QStringLiteral("FHMyriadProSemiTextField"), awaking<FHMyriadProSemiTextField>()},
        {QStringLiteral("FHRoundedInvoiceContentView"), plain<FHRoundedInvoiceContentView>()},
        {QStringLiteral("QVEmptyView"), plain<QVEmptyView>()},
        {QStringLiteral("QVFlippedView"), plain<QVFlippedView>()},
        {QStringLiteral("QVColorView"), plain<QVColorView>()},
        {QStringLiteral("QVWhiteContainer"), plain<QVWhiteContainer>()},
        {QStringLiteral("QVWhiteView"), plain<QVWhiteView>()},
        {QStringLiteral("FHGradientView"), plain<FHGradientView>()},
        {QStringLiteral("FHResizingGradientView"), plain<FHResizingGradientView>()},
        {QStringLiteral("FHInvoiceTemplateChooserView"), plain<FHInvoiceTemplateChooserView>()},
        {QStringLiteral("QVImageView"), plain<QVImageView>()},
        {QStringLiteral("FHNoBackgroundTextFieldCell"), plain<FHNoBackgroundTextFieldCell>()},
        {QStringLiteral("QVImageCell"), plain<QVImageCell>()},
    };
    return table;
}

// What the interface file gave the control.
void applyDescription(View *view, const ZVControlFactory::Description &d)
{
    view->setAutoresizingMask(d.autoresizingMask);
    const platform::Image image =
        d.imageName.isEmpty() ? platform::Image() : platform::Image::named(d.imageName);
    // The first matching kind decides which parts of the description are used; a view of no listed
    // kind gets only its resizing mask.
    if (auto *button = qobject_cast<platform::Button *>(view)) {
        button->setTag(d.tag);
        button->setTitle(d.title);
        if (image)
            button->setImage(image);
    } else if (auto *field = qobject_cast<platform::TextField *>(view)) {
        field->setTag(d.tag);
        // A size of 0 keeps the font the field was constructed with.
        if (d.fontSize > 0)
            field->setFont(platform::Font::systemFont(d.fontSize));
        // Null and empty differ here: an empty title is set as the text, a null one leaves the
        // field's text as it is.
        if (!d.title.isNull())
            field->setStringValue(d.title);
    } else if (auto *imageView = qobject_cast<platform::ImageView *>(view)) {
        imageView->setTag(d.tag);
        if (image)
            imageView->setImage(image);
    } else if (auto *cell = qobject_cast<QVImageCell *>(view)) {
        if (image)
            cell->setImage(image);
    }
}

} // namespace

QStringList ZVControlFactory::classNames()
{
    QStringList names = makers().keys();
    // A hash has no stable order of keys; sorting gives the same list on each run.
    names.sort();
    return names;
}

bool ZVControlFactory::buildsClass(const QString &className)
{
    return makers().contains(className);
}

QList<View *> ZVControlFactory::load(const QList<Description> &descriptions, View *superview)
{
    QList<View *> made;
    QList<std::function<void(View *)>> awakes;
    for (const Description &d : descriptions) {
        const auto it = makers().constFind(d.className);
        // With two entries made so far, parent 1 is the second of them, -1 is the given superview,
        // and 2 or more is not there yet and gives null. A parent that was not built is null too,
        // so its children are not built either.
        View *holder = d.parent >= 0 && d.parent < made.size() ? made.at(d.parent) : (d.parent < 0 ? superview : nullptr);
        if (it == makers().constEnd() || !holder) {
            // Both lists get a placeholder, or the positions that later descriptions name as
            // parents would shift by one.
            made.append(nullptr);
            awakes.append(nullptr);
            continue;
        }
        View *view = it->make(d.frame);
        view->setFrame(d.frame);
        applyDescription(view, d);
        holder->addSubview(view);
        made.append(view);
        awakes.append(it->awake);
    }
    // Every control exists before the first one awakes; one that an earlier
    // one took away is passed over.
    QList<QPointer<View>> guards;
    // The guards are taken before any awake step runs, while the pointers are still good; each
    // turns null if its view is destroyed during the loop below.
    for (View *view : std::as_const(made))
        guards.append(view);
    for (int i = 0; i < guards.size(); ++i) {
        if (guards.at(i) && awakes.at(i))
            awakes.at(i)(guards.at(i).data());
    }
    // One entry for each description, in the same order, so a caller can match them by index.
    return made;
}
