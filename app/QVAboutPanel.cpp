/*
 * Builds a panel of fixed size as one centred column (icon, name, version text, one line of
 * description) and keeps it in the middle of a screen. The constructor fills the labels and places
 * the panel. The two accessors read the text and picture back from the labels, which hold the only
 * copy. The first show places the panel again, and later shows leave it where it is.
 */
#include "app/QVAboutPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/QVApplication.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/VectorIconEngine.h"
#include "platform/ui/View.h"

namespace {

constexpr int PanelWidth = 320;
constexpr int PanelHeight = 228;

// The icon drawn from its artwork at the screen's own resolution, so that it
// stays sharp on a high-density screen.
QPixmap applicationIcon(qreal devicePixelRatio)
{
    const QString artwork = platform::Resources::path(QStringLiteral("icons/billwright.svg"));
    // Without the artwork the result is a null pixmap, which iconPicture() then passes on.
    if (artwork.isNull())
        return QPixmap();
    return platform::VectorIconEngine::icon(artwork).pixmap(QSize(QVAboutPanel::IconSize, QVAboutPanel::IconSize), devicePixelRatio);
}

} // namespace

QVAboutPanel::QVAboutPanel() : platform::Panel(QRectF(0, 0, PanelWidth, PanelHeight), Titled | Closable)
{
    setTitle(platform::localized(QStringLiteral("About Billwright")));
    auto *content = new platform::View(QRectF(0, 0, PanelWidth, PanelHeight));
    setContentView(content);
    auto *body = new QWidget(content);
    body->setGeometry(0, 0, PanelWidth, PanelHeight);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    m_icon = new QLabel(body);
    m_icon->setObjectName(QStringLiteral("aboutBoxIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    // The fixed height keeps the icon's row 96 high even when the picture is null, so the labels
    // below do not move up.
    m_icon->setFixedHeight(IconSize);
    m_icon->setPixmap(applicationIcon(devicePixelRatioF()));
    layout->addWidget(m_icon);
    auto *name = new QLabel(QStringLiteral("Billwright"), body);
    QFont font = name->font();
    // Scaled from the label's own font, so a 10 point default becomes 18 points.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    // With no application object of this class the static form is used; both read the same
    // dictionary and give the same text.
    const QString version = QVApplication::sharedApplication() ? QVApplication::sharedApplication()->aboutBoxVersion()
                                                               : QVApplication::aboutBoxVersion(QVApplication::infoDictionary());
    m_version = new QLabel(version, body);
    m_version->setObjectName(QStringLiteral("aboutBoxVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_version);
    auto *blurb = new QLabel(platform::localized(QStringLiteral("Invoicing for freelancers.")), body);
    blurb->setAlignment(Qt::AlignCenter);
    layout->addWidget(blurb);
    // The stretch takes the height left over, so the labels stay together at the top.
    layout->addStretch(1);
    centerOnScreen();
}

QVAboutPanel::~QVAboutPanel() = default;

QString QVAboutPanel::versionText() const
{
    return m_version->text();
}

QPixmap QVAboutPanel::iconPicture() const
{
    return m_icon->pixmap();
}

void QVAboutPanel::centerOnScreen(QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Moving places the outer frame, border included.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    // The area's origin is added because a screen may not start at zero. A frame of 322 by 260 in
    // an area of 1920 by 1040 at (0, 40) goes to x = 799 and y = 40 + 390 = 430.
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void QVAboutPanel::showEvent(QShowEvent *event)
{
    platform::Panel::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        // The panel's own screen is passed, so a pointer that has since moved to another screen
        // does not pull the panel along.
        centerOnScreen(screen());
    }
}
