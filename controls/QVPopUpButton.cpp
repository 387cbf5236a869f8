/*
 * Fills a pop-up list from a mixed list of values and paints the closed button itself: drawRect
 * lays down the background pieces and a label over them shows the selected title. setItems stores
 * the values and reload turns them into menu items, ending in synchronizeTitleAndSelectedItem,
 * which copies the selected title into the label. A pick arrives at selectedItemChanged under the
 * action name the constructor registers, and goes on to the listeners in valueChangedActions. The
 * label is a second copy of the title, so code that changes the selection has to renew it as well.
 */
#include "controls/QVPopUpButton.h"

#include <QPointer>

#include "kit/ZVActionList.h"
#include "kit/ZVLabel.h"
#include "model/QVProject.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/store/Context.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using platform::Image;

namespace {

const QByteArray SelectedItemChanged = QByteArrayLiteral("selectedItemChanged:");

// With the inset of 4, a frame of 100 by 20 at (10, 10) becomes 108 by 28 at (6, 6); drawRect
// takes the same inset off again, so the background fills the frame the caller asked for.
QRectF grown(const QRectF &frame)
{
    const QSizeF inset = QVPopUpButton::focusRingInset();
    return frame.adjusted(-inset.width(), -inset.height(), inset.width(), inset.height());
}

// The document that holds the context, among the open ones.
platform::Document *documentOfContext(platform::Context *context)
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!controller || !context)
        return nullptr;
    for (platform::Document *document : controller->documents()) {
        if (document->managedObjectContext() == context)
            return document;
    }
    return nullptr;
}

// Without a controller the count is 0, which projectTitle treats like a single document: the bare
// name.
int openDocumentsCount()
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    return controller ? int(controller->documents().size()) : 0;
}

// A project "Home" reads "Home" with one document open and "Home - Budget" with two, if its
// document is called "Budget". The title is fixed when reload builds the item, so opening or
// closing a document shows only after the next reload.
QString projectTitle(QVProject *project)
{
    const QString name = project->stringValue();
    if (openDocumentsCount() <= 1)
        return name;
    platform::Document *document = documentOfContext(project->managedObjectContext());
    return QStringLiteral("%1 - %2").arg(name, document ? document->displayName() : QString());
}

void drawPieces(const QRectF &rect, const char *left, const char *middle, const char *right, bool flipped)
{
    platform::drawThreePartImage(rect, Image::named(QString::fromLatin1(left)), Image::named(QString::fromLatin1(middle)),
                                 Image::named(QString::fromLatin1(right)), false,
                                 platform::CompositingOperation::SourceOver, 1.0, flipped);
}

} // namespace

QVPopUpButton::QVPopUpButton(const QRectF &frame, bool)
    : PopUpButton(grown(frame), false), m_valueChangedActions(ZVActionList::list()),
      m_becomeActiveActions(ZVActionList::list())
{
    setPullsDown(false);
    setBordered(false);
    const QSizeF inset = focusRingInset();
    const QRectF b = bounds();
    // For a grown width of 108 the label starts at 8 and is 108 - 34 = 74 wide. It thus begins 4
    // points inside the background and ends 22 points before its right edge.
    m_label = new ZVLabel(QRectF(inset.width() + 4, 0, b.width() - (2 * inset.width() + 26), b.height() - 3));
    m_label->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
    m_label->setShadowColor(platform::Color::deviceRGB(1, 1, 1, 1));
    addSubview(m_label);
    setDecorated(true);
    // The name registered here is also the one reload gives to the project items, so a pick of
    // either kind ends in the same method.
    registerAction(SelectedItemChanged, [this](QObject *sender) { selectedItemChanged(sender); });
    setAction(SelectedItemChanged);
    PopUpButton::setTarget(this);
}

QVPopUpButton::~QVPopUpButton() = default;

void QVPopUpButton::setItems(const QVariantList &items)
{
    m_items = items;
    // The hold is renewed together with the list, so that it covers the same objects as m_items.
    m_itemsHold = platform::ObjectsHold::of(items);
    reload();
}

void QVPopUpButton::reload()
{
    platform::Menu *menu = this->menu();
    removeAllItems();
    // The kinds are tried in turn, and an element that is none of them, or a null pointer, adds no
    // item. The menu can therefore be shorter than m_items, and an index into one need not fit the
    // other.
    for (const QVariant &element : std::as_const(m_items)) {
        if (auto *item = element.value<platform::MenuItem *>()) {
            // The caller's item is not put into the menu: a new one takes over its title,
            // represented object and tag, and nothing else.
            platform::MenuItem *added = addItemWithTitle(item->title());
            added->setRepresentedObject(item->representedObject());
            added->setTag(item->tag());
        } else if (element.metaType() == QMetaType::fromType<QString>()) {
            addItemWithTitle(element.toString());
        } else if (auto *object = element.value<platform::ManagedObject *>()) {
            if (auto *project = dynamic_cast<QVProject *>(object)) {
                // Appended directly: two projects of one name both stay.
                auto *added = new platform::MenuItem(projectTitle(project), SelectedItemChanged);
                // This item does not come from addItemWithTitle, so its target is set by hand;
                // with the action given above, a pick reaches selectedItemChanged.
                added->setTarget(this);
                added->setRepresentedObject(element);
                menu->addItem(added);
            } else {
                platform::MenuItem *added = addItemWithTitle(object->valueForKey(QStringLiteral("stringValue")).toString());
                added->setRepresentedObject(element);
            }
        }
    }
    // The base method is called on purpose: the label is renewed just below, so the override's
    // extra work is not needed here. An empty list skips the selection but still renews the label.
    if (!selectedItem() && numberOfItems() > 0)
        PopUpButton::selectItemAtIndex(0);
    synchronizeTitleAndSelectedItem();
}

// Selecting from code renews the label here, since selectedItemChanged is not called by this
// method; nor does it inform valueChangedActions itself.
void QVPopUpButton::selectItemAtIndex(int index)
{
    PopUpButton::selectItemAtIndex(index);
    menu()->update();
    showSelectedTitle();
    m_label->setNeedsDisplay();
    menu()->update();
}

void QVPopUpButton::synchronizeTitleAndSelectedItem()
{
    PopUpButton::synchronizeTitleAndSelectedItem();
    // The label is null until the constructor has built it, and a call before that point must not
    // touch it.
    if (m_label)
        showSelectedTitle();
}

void QVPopUpButton::showSelectedTitle()
{
    m_label->setText(titleOfSelectedItem());
}

// Another target would take the picks away from selectedItemChanged, leaving the label stale and
// the listeners uninformed. It is logged and refused, and the present target stays.
void QVPopUpButton::setTarget(platform::Responder *target)
{
    if (target != this) {
        qCritical("QVPopUpButtonBadTarget: Custom targets is not supported.");
        return;
    }
    PopUpButton::setTarget(target);
}

// The picked item's own title is preferred when it is the sender; otherwise the current selection
// supplies it. The label is set before the listeners are informed, so they already find the new
// text there.
void QVPopUpButton::selectedItemChanged(QObject *sender)
{
    QString title;
    if (auto *item = qobject_cast<platform::MenuItem *>(sender))
        title = item->title();
    else
        title = titleOfSelectedItem();
    m_label->setText(title);
    m_valueChangedActions->inform(this);
}

void QVPopUpButton::setPopUpActive(bool active)
{
    m_popUpActive = active;
    setNeedsDisplay();
}

void QVPopUpButton::setDecorated(bool decorated)
{
    m_decorated = decorated;
    setNeedsDisplay();
}

void QVPopUpButton::setFont(const platform::Font &font)
{
    m_label->setFont(font);
}

void QVPopUpButton::menuWillOpen()
{
    PopUpButton::menuWillOpen();
    m_becomeActiveActions->inform(this);
}

// While active, the ring fills the whole bounds and the pressed background goes over it, 4 points
// in on each side. An undecorated button paints nothing here, though its label remains a subview.
void QVPopUpButton::drawRect(const QRectF &)
{
    if (!m_decorated)
        return;
    const QSizeF inset = focusRingInset();
    const QRectF b = bounds();
    const QRectF inner = b.adjusted(inset.width(), inset.height(), -inset.width(), -inset.height());
    if (m_popUpActive) {
        auto n = [](const char *name) { return Image::named(QString::fromLatin1(name)); };
        platform::drawNinePartImage(b, n("whiteFRTopLeft.png"), n("whiteFRTopCenter.png"), n("whiteFRTopRight.png"),
                                    n("whiteFRMiddleLeft.png"), n("whiteFRMiddleCenter.png"),
                                    n("whiteFRMiddleRight.png"), n("whiteFRBottomLeft.png"),
                                    n("whiteFRBottomCenter.png"), n("whiteFRBottomRight.png"),
                                    platform::CompositingOperation::SourceOver, 1.0, true);
        drawBackgroundActive(inner);
    } else {
        drawBackground(inner);
    }
}

void QVPopUpButton::drawBackground(const QRectF &rect)
{
    drawPieces(rect, "popUpButtonLeft.png", "popUpButtonMiddle.png", "popUpButtonRight.png", isFlipped());
}

void QVPopUpButton::drawBackgroundActive(const QRectF &rect)
{
    drawPieces(rect, "popUpButtonLeftPressed.png", "popUpButtonMiddlePressed.png", "popUpButtonRightPressed.png",
               isFlipped());
}
