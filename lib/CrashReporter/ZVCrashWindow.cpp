/*
 * Builds the crash question's controls once and places them by fixed arithmetic instead of a Qt
 * layout. Two values drive the picture, the window's height and m_areaHeight; whatever changes one
 * of them ends in layoutControls, which works out every position anew. The disclosure triangle's
 * checked state is the record of open or closed, and both toggles read it after it has flipped.
 * Two flags guard the flow: m_inAnimation keeps animated toggles from overlapping, and
 * m_closingFromCode tells a close from code from one asked for by the desktop.
 */
#include "lib/CrashReporter/ZVCrashWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVariantAnimation>

#include "lib/CrashReporter/ZVCrashReporter.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/View.h"

const QString ZVCrashWindow::StringTable = QStringLiteral("CrashReporter");

namespace {

QString text(const QString &key)
{
    return platform::localized(key, ZVCrashWindow::StringTable);
}

// Controls sit in the content's top-down coordinates; the frames below are
// those of a 500-wide content.
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 25;
constexpr int ButtonBottomMargin = 10;
// Distance from the window's bottom to the comment area. The buttons take up 10 + 25 = 35 of it,
// which leaves a gap of 11 above them.
constexpr int AreaBottom = 46;
constexpr int AreaInset = 30;
// With the inset of 30 the area ends at 470, level with the right edge of the Send button.
constexpr int AreaWidth = 440;
constexpr int HeadlineWidth = 399;

// The step belongs to parent, which is also the context of the connection, so deleting the group
// removes both. Seconds become whole milliseconds, 0.15 giving 150, and a duration that rounds to
// zero is raised to 1.
QVariantAnimation *animation(QObject *parent, double from, double to, double seconds,
                             const std::function<void(double)> &apply)
{
    auto *step = new QVariantAnimation(parent);
    step->setStartValue(from);
    step->setEndValue(to);
    step->setDuration(qMax(1, qRound(seconds * 1000)));
    step->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(step, &QVariantAnimation::valueChanged, parent,
                     [apply](const QVariant &value) { apply(value.toDouble()); });
    return step;
}

} // namespace

ZVCrashWindow::ZVCrashWindow() : ZVCrashWindow(QRectF(0, 0, 500, 300), Titled) {}

// Only the position of contentRect is used: a rectangle of 500 x 300 at (10, 20) is passed on as
// 500 x 200 at (10, 20).
ZVCrashWindow::ZVCrashWindow(const QRectF &contentRect, unsigned styleMask)
    : platform::Window(QRectF(contentRect.topLeft(), QSizeF(ContentWidth, ClosedContentHeight)), styleMask)
{
    // A title and nothing else: no close, minimise or resize control.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // CustomizeWindowHint switches off the default title bar controls, so the close button appears
    // only when it is named here.
    if (styleMask & Closable)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setTitle(text(QStringLiteral("Zelvant Crash Reporter")));
    setMinimumSize(int(ContentWidth), int(ClosedContentHeight));
    // Has to come before setContentHeight, whose layoutControls uses the controls through their
    // pointers without a null check.
    buildControls();
    setContentHeight(ClosedContentHeight);
}

ZVCrashWindow::~ZVCrashWindow() = default;

// Every control is a child of the content view or of the comment area, and Qt deletes it with its
// parent; the members are plain pointers that own nothing.
void ZVCrashWindow::buildControls()
{
    QWidget *content = contentView();

    m_sendButton = new QPushButton(text(QStringLiteral("Send")), content);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setDefault(true);
    m_dontSendButton = new QPushButton(text(QStringLiteral("Don't Send")), content);
    m_dontSendButton->setObjectName(QStringLiteral("dontSendButton"));

    m_cautionImageView = new QLabel(content);
    m_cautionImageView->setAlignment(Qt::AlignCenter);
    m_cautionImageView->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32), devicePixelRatioF()));

    m_cautionTextField = new QLabel(content);
    QFont headlineFont = m_cautionTextField->font();
    // Sizes here are the layout's units, which are pixels.
    headlineFont.setPixelSize(16);
    m_cautionTextField->setFont(headlineFont);
    m_cautionTextField->setTextFormat(Qt::PlainText);
    m_headline = text(QStringLiteral("Application has quit unexpectedly."));

    m_descriptionTextView = new QTextEdit(content);
    // Without editing, selection, focus, frame, scroll bars or a background, the text edit behaves
    // like a label while still allowing justified text.
    m_descriptionTextView->setReadOnly(true);
    m_descriptionTextView->setTextInteractionFlags(Qt::NoTextInteraction);
    m_descriptionTextView->setFocusPolicy(Qt::NoFocus);
    m_descriptionTextView->setFrameShape(QFrame::NoFrame);
    m_descriptionTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_descriptionTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_descriptionTextView->viewport()->setAutoFillBackground(false);
    m_descriptionTextView->setAttribute(Qt::WA_TranslucentBackground);
    m_descriptionTextView->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_descriptionTextView->document()->setDocumentMargin(0);
    m_descriptionTextView->setPlainText(
        text(QStringLiteral("The system and other applications have not been affected. You can send an automatically "
                            "generated report to Zelvant developers to help identify the cause of the problem.")));
    // The selection covers the text set just above, so the alignment reaches each of its blocks.
    QTextCursor all(m_descriptionTextView->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    all.mergeBlockFormat(justified);

    m_disclosureTriangle = new QToolButton(content);
    m_disclosureTriangle->setObjectName(QStringLiteral("disclosureTriangle"));
    m_disclosureTriangle->setCheckable(true);
    m_disclosureTriangle->setChecked(false);
    m_disclosureTriangle->setAutoRaise(true);
    m_disclosureTriangle->setArrowType(Qt::RightArrow);
    m_disclosureTriangle->setFocusPolicy(Qt::TabFocus);
    m_disclosureTriangle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // toggled comes with every change of state, also one made by setChecked, so the arrow follows
    // changes from code too.
    connect(m_disclosureTriangle, &QToolButton::toggled, this,
            [this](bool on) { m_disclosureTriangle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow); });
    // clicked does not come from setChecked, so flipTriangle can change the state without starting
    // an animation. By the time it arrives, the checked state is already the new one.
    connect(m_disclosureTriangle, &QToolButton::clicked, this, [this]() { toogleView(m_disclosureTriangle); });

    m_disclosureTextField = new QLabel(text(QStringLiteral("Please describe what happened before the crash.")), content);
    m_disclosureTextField->setTextFormat(Qt::PlainText);

    m_resizableView = new QWidget(content);
    m_resizableView->setObjectName(QStringLiteral("commentArea"));
    // The widget takes ownership of the effect, which applies to its children as well, so one
    // opacity value fades the whole area.
    m_areaOpacity = new QGraphicsOpacityEffect(m_resizableView);
    m_areaOpacity->setOpacity(0);
    m_resizableView->setGraphicsEffect(m_areaOpacity);

    // The fields are children of the area and not of the content, so they are clipped to its
    // height and fade along with it.
    m_emailField = new QLineEdit(m_resizableView);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailTitle = new QLabel(text(QStringLiteral("Your email address:")), m_resizableView);
    m_emailTitle->setTextFormat(Qt::PlainText);
    m_textView = new QPlainTextEdit(m_resizableView);
    m_textView->setObjectName(QStringLiteral("commentText"));
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the text for the e-mail field instead of inserting a tab character.
    m_textView->setTabChangesFocus(true);
    setTabOrder(m_textView, m_emailField);

    m_cannotSendNote = new QLabel(text(QStringLiteral("Reports cannot be sent yet.")), content);
    m_cannotSendNote->setObjectName(QStringLiteral("cannotSendNote"));
    m_cannotSendNote->setTextFormat(Qt::PlainText);
    m_cannotSendNote->setToolTip(text(QStringLiteral(
        "No address to send crash reports to is set. It is the setting \"CrashReportURL\" (see the README).")));
    QPalette notePalette = m_cannotSendNote->palette();
    notePalette.setColor(QPalette::WindowText, notePalette.color(QPalette::Disabled, QPalette::WindowText));
    m_cannotSendNote->setPalette(notePalette);
    // Hidden explicitly, since a child that is not would appear together with its window.
    m_cannotSendNote->setVisible(false);

    updateText();
    layoutControls();
}

QAbstractScrollArea *ZVCrashWindow::scrollView() const
{
    return m_textView;
}

ZVCrashReporter *ZVCrashWindow::crashReporter() const
{
    return m_crashReporter.data();
}

// The headline does not change here; updateText has to be called afterwards for the reporter's
// bundle name to appear.
void ZVCrashWindow::setCrashReporter(ZVCrashReporter *crashReporter)
{
    m_crashReporter = crashReporter;
}

// The widget's own height stands for the content's, and both toggles take their starting point
// from it.
double ZVCrashWindow::contentHeight() const
{
    return height();
}

// With the area closed, at height 200, the buttons start at 200 - 10 - 25 = 165; open, at height
// 400, at 365. Send starts at x = 500 - 30 - 110 = 360 and Don't Send at 240. The note runs from
// 26 to 230, which leaves 10 before the buttons.
void ZVCrashWindow::layoutControls()
{
    const int height = qRound(contentHeight());
    const int area = qRound(m_areaHeight);
    const int buttonTop = height - ButtonBottomMargin - ButtonHeight;
    m_sendButton->setGeometry(int(ContentWidth) - 30 - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    m_dontSendButton->setGeometry(int(ContentWidth) - 30 - 2 * ButtonWidth - 10, buttonTop, ButtonWidth, ButtonHeight);
    m_cannotSendNote->setGeometry(26, buttonTop, int(ContentWidth) - 30 - 2 * ButtonWidth - 10 - 10 - 26, ButtonHeight);
    m_cautionImageView->setGeometry(29, 25, 32, 32);
    m_cautionTextField->setGeometry(81, 34, HeadlineWidth, 20);
    m_descriptionTextView->setGeometry(26, 77, 448, 50);
    m_disclosureTriangle->setGeometry(28, 135, 14, 14);
    m_disclosureTextField->setGeometry(44, 134, 446, 20);
    // The area's top is the same in both resting states: 200 - 46 - 0 = 154 and 400 - 46 - 200 =
    // 154, just where the disclosure text ends (134 + 20).
    m_resizableView->setGeometry(AreaInset, height - AreaBottom - area, AreaWidth, area);
    // The area's controls keep their place from its bottom edge, so that
    // they come into sight from the top as it opens.
    m_emailField->setGeometry(0, area - 25, AreaWidth, 25);
    // In an area 200 high the text box covers 5 to 155, this title 155 to 175 and the e-mail field
    // 175 to 200. At height 0 all three lie above the area's top edge and are clipped away.
    m_emailTitle->setGeometry(0, area - 45, AreaWidth, 20);
    m_textView->setGeometry(0, area - 195, AreaWidth, 150);
}

void ZVCrashWindow::resizeEvent(QResizeEvent *event)
{
    platform::Window::resizeEvent(event);
    layoutControls();
}

// The top left corner is kept, so a change of height shows at the bottom edge. Fractional heights
// from an animation are rounded to whole pixels.
void ZVCrashWindow::setContentHeight(double height)
{
    const int rounded = qRound(height);
    // Replaces the size limits of the previous height before the frame asks for the new one; equal
    // minimum and maximum also keep the user from resizing the window.
    setFixedSize(int(ContentWidth), rounded);
    setFrame(QRectF(frame().topLeft(), QSizeF(ContentWidth, rounded)));
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    layoutControls();
}

void ZVCrashWindow::setAreaHeight(double height)
{
    m_areaHeight = qMax(0.0, height);
    layoutControls();
}

double ZVCrashWindow::commentAreaOpacity() const
{
    return m_areaOpacity->opacity();
}

// During an animation this already tells the state being moved to, not the one on screen.
bool ZVCrashWindow::isCommentAreaOpen() const
{
    return m_disclosureTriangle->isChecked();
}

// The name replaces the placeholder %@ in the localized sentence; without a reporter a headline
// that needs no name is used. The label gets a copy cut to 399 pixels, measured in its own font,
// while m_headline keeps the full text.
void ZVCrashWindow::updateText()
{
    const QString name = m_crashReporter ? m_crashReporter->bundleName() : QString();
    m_headline = text(QStringLiteral("%@ has quit unexpectedly.")).replace(QStringLiteral("%@"), name);
    if (!m_crashReporter)
        m_headline = text(QStringLiteral("Application has quit unexpectedly."));
    m_cautionTextField->setText(
        m_cautionTextField->fontMetrics().elidedText(m_headline, Qt::ElideRight, HeadlineWidth));
}

void ZVCrashWindow::flipTriangle()
{
    m_disclosureTriangle->setChecked(!m_disclosureTriangle->isChecked());
}

// The triangle is flipped first, since the branch below reads the new state from it. Opening takes
// the window from 200 to 400 and the area from 0 to 200; closing takes both back.
void ZVCrashWindow::toggleViewWithoutAnimation(QObject *)
{
    flipTriangle();
    if (isCommentAreaOpen()) {
        setContentHeight(contentHeight() + ToggleStep);
        setAreaHeight(m_areaHeight + ToggleStep);
        m_areaOpacity->setOpacity(1);
    } else {
        // The area shrinks before the window, the reverse of opening. Otherwise the layout in
        // between would put the area's top at 200 - 46 - 200 = -46, over the headline.
        setAreaHeight(m_areaHeight - ToggleStep);
        m_areaOpacity->setOpacity(0);
        setContentHeight(contentHeight() - ToggleStep);
    }
}

void ZVCrashWindow::toogleView(QObject *)
{
    // The click has flipped the triangle already; during an animation it is
    // put back.
    if (m_inAnimation) {
        flipTriangle();
        return;
    }
    // The end values below are reckoned from the current heights. A second run begun halfway
    // through opening, at 300, would aim for 500; the flag prevents this until finished clears it.
    m_inAnimation = true;
    auto *group = new QParallelAnimationGroup(this);
    m_animation = group;
    const double duration = platform::AnimationContext::duration();
    const double windowFrom = contentHeight();
    const double areaFrom = m_areaHeight;
    const double opacityFrom = m_areaOpacity->opacity();
    auto setHeight = [this](double value) { setContentHeight(value); };
    auto setArea = [this](double value) { setAreaHeight(value); };
    auto setOpacity = [this](double value) { m_areaOpacity->setOpacity(value); };
    if (isCommentAreaOpen()) {
        group->addAnimation(animation(group, windowFrom, windowFrom + ToggleStep, duration, setHeight));
        // Window and area share duration and curve, so the area's top stands still while it opens:
        // halfway, 300 - 46 - 100 is 154 again.
        group->addAnimation(animation(group, areaFrom, areaFrom + ToggleStep, duration, setArea));
        group->addAnimation(animation(group, opacityFrom, 1.0, duration, setOpacity));
    } else {
        // The area fades and shrinks quickly while the window takes its time.
        group->addAnimation(animation(group, areaFrom, qMax(0.0, areaFrom - ToggleStep), AreaCloseDuration, setArea));
        group->addAnimation(animation(group, opacityFrom, 0.0, AreaCloseDuration, setOpacity));
        // While the window is still near 400 and the area already near 0, the area's top lies near
        // 354, so the area closes towards the buttons before the window follows.
        group->addAnimation(animation(group, windowFrom, windowFrom - ToggleStep, duration, setHeight));
    }
    connect(group, &QAbstractAnimation::finished, this, [this]() { m_inAnimation = false; });
    // The group deletes itself and its steps when it stops; m_animation is a QPointer and becomes
    // null by itself.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Don't Send is left as it is, so the question can still be answered without an address.
void ZVCrashWindow::setCanSend(bool canSend)
{
    m_sendButton->setEnabled(canSend);
    m_cannotSendNote->setVisible(!canSend);
}

// close calls closeEvent before it returns, so the flag is needed only around this call. Without
// it a visible window would refuse the close and click Don't Send instead.
void ZVCrashWindow::closeWindow()
{
    m_closingFromCode = true;
    close();
    m_closingFromCode = false;
}

void ZVCrashWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closingFromCode && isVisible()) {
        // No close control: the desktop's close is the user saying no.
        event->ignore();
        // Going through the button's click gives the same signals as the user pressing it. While
        // the button is disabled, the close request is simply ignored.
        if (m_dontSendButton->isEnabled())
            m_dontSendButton->click();
        return;
    }
    platform::Window::closeEvent(event);
}
