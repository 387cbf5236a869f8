#include "controls/QVPasswordProtectedView.h"

#include "controls/QVPasswordProtectedDocument.h"
#include "kit/ZVAnimation.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVDocumentService.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/ui/Application.h"
#include "platform/ui/SecureTextField.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

constexpr double PromptWidth = 127;
constexpr double PromptHeight = 30;
constexpr double FieldGap = 10;
constexpr double FieldHeight = 22;
constexpr QSizeF BoxSize(350, 110);

// A value taken in single precision and rounded to the nearest whole
// number, halves away from zero.
double nearest(double value)
{
    return double(std::roundf(float(value)));
}

platform::Image resourceImage(const char *name)
{
    return platform::Image::named(QString::fromLatin1(name));
}

QVDocumentService *settingsDocument(QVPasswordProtectedDocument *document)
{
    return dynamic_cast<QVDocumentService *>(document);
}

} // namespace

QVPasswordProtectedView::QVPasswordProtectedView(const QRectF &frame) : platform::View(frame)
{
}

ZVLabel *QVPasswordProtectedView::message() const
{
    const_cast<QVPasswordProtectedView *>(this)->awakeFromNib();
    return m_message;
}

platform::SecureTextField *QVPasswordProtectedView::password() const
{
    const_cast<QVPasswordProtectedView *>(this)->awakeFromNib();
    return m_password;
}

QVPasswordProtectedView::~QVPasswordProtectedView() = default;

void QVPasswordProtectedView::awakeFromNib()
{
    if (m_group)
        return;
    m_group = new platform::View(QRectF());
    m_group->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxXMargin | platform::View::MinYMargin
                                 | platform::View::MaxYMargin);

    m_message = new ZVLabel(QRectF(0, 0, PromptWidth, PromptHeight));
    m_message->setText(platform::localized(QStringLiteral("Enter the Password:")));
    m_message->setFont(ZVFonts::myriadProRegularWithSize(14));
    m_message->setColor(platform::Color::deviceRGB(0.7803921568627451, 0.807843137254902, 0.8274509803921568, 1));
    m_message->setShadowColor(platform::Color::deviceRGB(0, 0, 0, 0.3));
    m_message->setHorizontalAlignment(1);
    // Our stand-in for the prompt's font runs wider than the one the frame
    // was drawn for: the text may shrink a little rather than lose its end.
    m_message->setAutosizeToSize(11);
    // The group is as wide as the prompt's text needs; the prompt itself
    // keeps its frame and cuts a longer text.
    m_message->sizeToFit();
    m_groupWidth = m_message->frame().width() + PromptWidth + FieldGap;
    m_message->setFrame(QRectF(0, 0, PromptWidth, PromptHeight));
    m_group->addSubview(m_message);

    m_password = new platform::SecureTextField(QRectF(PromptWidth + FieldGap, 1, PromptWidth, FieldHeight));
    m_password->setDrawsBackground(false);
    m_password->setBackgroundColor(platform::Color::clear());
    m_password->setBordered(false);
    m_password->setBezeled(false);
    // The blue ring round the field stands whether or not it has the focus.
    m_password->setFocusRingType(platform::View::FocusRingType::None);
    m_password->setTextColor(platform::Color::white());
    m_password->setLineBreakMode(platform::LineBreakMode::Clip);
    m_password->setTarget(this);
    m_password->setAction("passwordEnter");
    m_group->addSubview(m_password);

    m_group->setFrame(groupFrame());
    addSubview(m_group);
}

QRectF QVPasswordProtectedView::groupFrame() const
{
    const QSizeF size = bounds().size();
    return QRectF(nearest((size.width() - m_groupWidth) * 0.5), nearest((size.height() - FieldHeight) * 0.5),
                  m_groupWidth, PromptHeight);
}

void QVPasswordProtectedView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    platform::View::resizeSubviewsWithOldSize(oldSize);
    // The flexible margins keep it in the middle; rounding keeps its text sharp.
    if (m_group)
        m_group->setFrame(groupFrame());
}

// ---- Showing and hiding ------------------------------------------------------------

void QVPasswordProtectedView::show()
{
    awakeFromNib();
    m_fade.reset();
    if (m_tabs)
        m_tabs->setHidden(true);
    if (QVPasswordProtectedDocument *document = QVPasswordProtectedDocument::documentForView(this)) {
        for (platform::View *area : document->lockScreenBarAreas())
            if (area)
                area->setHidden(true);
        if (platform::View *sidebar = document->lockScreenSidebar())
            sidebar->setHidden(true);
    }
    platform::View::setHidden(false);
    setAlphaValue(1);
    prepareField();
}

void QVPasswordProtectedView::setHidden(bool hidden)
{
    const bool wasHidden = isHidden();
    if (hidden) {
        m_fade.reset();
        platform::View::setHidden(true);
        if (!wasHidden)
            focusWindow();
        return;
    }
    awakeFromNib();
    platform::View::setHidden(false);
    if (wasHidden) {
        m_fade.reset();
        setAlphaValue(1);
        prepareField();
    }
}

void QVPasswordProtectedView::prepareField()
{
    if (platform::Window *w = window())
        w->makeFirstResponder(m_password);
    m_password->setStringValue(QString());
}

void QVPasswordProtectedView::focusWindow()
{
    if (platform::Window *w = window())
        w->makeFirstResponder(nullptr);
}

void QVPasswordProtectedView::hideWithoutAnimation()
{
    if (isHidden())
        return;
    m_fade.reset();
    focusWindow();
    if (m_tabs)
        m_tabs->setHidden(false);
    QVPasswordProtectedDocument *document = QVPasswordProtectedDocument::documentForView(this);
    if (platform::View *sidebar = document ? document->lockScreenSidebar() : nullptr)
        sidebar->setHidden(false);
    platform::View::setHidden(true);
    if (document) {
        for (platform::View *area : document->lockScreenBarAreas()) {
            if (!area)
                continue;
            area->setHidden(false);
            area->setAlphaValue(1);
        }
    }
}

void QVPasswordProtectedView::hide()
{
    if (m_fade)
        return;
    awakeFromNib();
    focusWindow();
    if (m_tabs)
        m_tabs->setHidden(false);
    if (QVPasswordProtectedDocument *document = QVPasswordProtectedDocument::documentForView(this)) {
        if (platform::View *sidebar = document->lockScreenSidebar())
            sidebar->setHidden(false);
        for (platform::View *area : document->lockScreenBarAreas()) {
            if (!area)
                continue;
            area->setHidden(false);
            area->setAlphaValue(0);
        }
    }
    // The cover fades from where it stands, also when a reload has just
    // taken it away: what lies under it is ready, and shows as it fades.
    platform::View::setHidden(false);
    setAlphaValue(1);
    m_fade = std::make_unique<ZVAnimation>(FadeDuration, platform::Animation::EaseOut);
    m_fade->progressActions()->addTarget(this, &QVPasswordProtectedView::doHide);
    m_fade->startAnimation();
}

void QVPasswordProtectedView::doHide(ZVAnimation *animation)
{
    if (!animation || animation != m_fade.get())
        return;
    const double progress = double(animation->currentProgress());
    if (QVPasswordProtectedDocument *document = QVPasswordProtectedDocument::documentForView(this)) {
        for (platform::View *area : document->lockScreenBarAreas())
            if (area)
                area->setAlphaValue(progress);
    }
    setAlphaValue(1 - progress);
    if (platform::Window *w = window())
        w->update();
    if (progress >= 1) {
        platform::View::setHidden(true);
        // The animation is telling its actions: it goes once it is done.
        m_fade.release()->deleteLater();
    }
}

// ---- The password ------------------------------------------------------------------

void QVPasswordProtectedView::passwordEnter()
{
    // The cover is on its way out: the document is open already.
    if (m_fade)
        return;
    QPointer<QVPasswordProtectedView> self(this);
    QVPasswordProtectedDocument *document = QVPasswordProtectedDocument::documentForView(this);
    QVDocumentService *service = settingsDocument(document);
    QVPreferences *settings = service ? service->preferences() : nullptr;
    if (!document || !settings || !settings->hasLockPassword()) {
        hide();
        return;
    }
    // Compared with the stored hash only; the typed text is never kept.
    if (settings->testLockPassword(m_password->stringValue())) {
        // Open first, so that the sidebar's rebuild puts the screen's
        // action menu back and takes the cover away.
        document->unlockWithoutReload();
        document->reloadGroups();
        if (!self)
            return;
        hide();
        return;
    }
    document->shake(this);
    if (!self)
        return;
    if (platform::Application *application = platform::Application::existing())
        application->beep();
}

bool QVPasswordProtectedView::respondsToAction(const QByteArray &action) const
{
    return action == "passwordEnter" || platform::View::respondsToAction(action);
}

bool QVPasswordProtectedView::performAction(const QByteArray &action, QObject *sender)
{
    if (action == "passwordEnter") {
        passwordEnter();
        return true;
    }
    return platform::View::performAction(action, sender);
}

// ---- Drawing -----------------------------------------------------------------------

void QVPasswordProtectedView::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    platform::Color::deviceRGB(0.45098039215686275, 0.5176470588235295, 0.5725490196078431, 1).setFill();
    platform::BezierPath::fillRect(b);

    const QRectF box(nearest((b.width() - BoxSize.width()) * 0.5), nearest((b.height() - BoxSize.height()) * 0.5),
                     BoxSize.width(), BoxSize.height());
    platform::drawNinePartImage(box, resourceImage("borderPlaceholderTopLeft.png"), resourceImage("borderPlaceholderTopCenter.png"),
                                resourceImage("borderPlaceholderTopRight.png"), resourceImage("borderPlaceholderMiddleLeft.png"),
                                resourceImage("borderPlaceholderMiddleCenter.png"), resourceImage("borderPlaceholderMiddleRight.png"),
                                resourceImage("borderPlaceholderBottomLeft.png"), resourceImage("borderPlaceholderBottomCenter.png"),
                                resourceImage("borderPlaceholderBottomRight.png"), platform::CompositingOperation::SourceOver,
                                1.0, false);

    if (!m_password)
        return;
    // The ring stands around the field whether or not it has the focus; its
    // bottom corners are drawn from each other's image, as in the other
    // blue-ringed fields.
    const QRectF field = convertRectFromView(m_password->bounds(), m_password);
    const platform::Image ring = ZVGraphics::imageFromTopLeftImage(
        resourceImage("blueFocusRingTopLeft.png"), resourceImage("blueFocusRingTop.png"), resourceImage("blueFocusRingTopRight.png"),
        resourceImage("blueFocusRingLeft.png"), resourceImage("blueFocusRingMiddle.png"), resourceImage("blueFocusRingRight.png"),
        resourceImage("blueFocusRingBottomRight.png"), resourceImage("blueFocusRingBottom.png"), resourceImage("blueFocusRingBottomLeft.png"),
        QSizeF(field.width() + 8, field.height() + 8), false);
    ZVGraphics::draw(ring, QPointF(field.x() - 4, field.y() - 1));
}
