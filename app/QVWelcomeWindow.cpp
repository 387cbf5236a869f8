/*
 * Builds a centred window with a menu bar on top and, below it, a body of action buttons and a
 * check box. Clicks go to the delegate, held through a QPointer, so a click after it is gone does
 * nothing. The check box and the import button are set again from the preferences, the delegate
 * and the importer on construction, on each show and on the signals wired in the constructor. The
 * document controller can be replaced meanwhile, so the window renews its connection to it at each
 * import check. An accepted close is reported to the delegate later, from the event loop.
 */
#include "app/QVWelcomeWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/QVApplicationDelegate.h"
#include "app/QVFarthel3Importer.h"
#include "app/QVGlobalPreferences.h"
#include "app/QVMainMenu.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/View.h"

namespace {

constexpr double WindowWidth = 460;
constexpr double WindowHeight = 420;

// The window's content runs top-down, like the Qt layout inside it.
class FlippedView : public platform::View {
public:
    using platform::View::View;
    // With y = 0 at the top, layoutContent can put the menu bar at the origin and the body right
    // below it.
    bool isFlipped() const override { return true; }
};

QPushButton *makeButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setMinimumHeight(34);
    return button;
}

} // namespace

QVWelcomeWindow::QVWelcomeWindow(QVApplicationDelegate *delegate)
    : platform::Window(QRectF(0, 0, WindowWidth, WindowHeight), Titled | Closable | Miniaturizable),
      m_delegate(delegate)
{
    setTitle(platform::localized(QStringLiteral("Welcome to Billwright")));
    setObjectName(QStringLiteral("welcomeWindow"));
    auto *content = new FlippedView(QRectF(0, 0, WindowWidth, WindowHeight));
    setContentView(content);

    m_menuBar = new platform::MenuBarView();
    // No document's screen menu: it would act on a window out of sight.
    m_menuBar->setOwnMenu(nullptr, QVMainMenu::EditTag, QVMainMenu::WindowTag);
    content->addSubview(m_menuBar);

    // The body is laid out by Qt below the menu bar.
    m_body = new QWidget(content);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(36, 20, 36, 20);
    layout->setSpacing(10);

    auto *title = new QLabel(platform::localized(QStringLiteral("Welcome to Billwright")), m_body);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *subtitle = new QLabel(platform::localized(QStringLiteral("Invoices, projects and clients in one document.")), m_body);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    layout->addSpacing(8);

    m_newButton = makeButton(platform::localized(QStringLiteral("Create a New Document")), QStringLiteral("welcomeNew"), m_body);
    m_sampleButton = makeButton(platform::localized(QStringLiteral("Open the Sample Document")), QStringLiteral("welcomeOpenSample"), m_body);
    m_openButton = makeButton(platform::localized(QStringLiteral("Open an Existing Document…")), QStringLiteral("welcomeOpenExisting"), m_body);
    m_importButton = makeButton(platform::localized(QStringLiteral("Import Farthel 3 Data")), QStringLiteral("welcomeImportFarthel3"), m_body);
    for (QPushButton *button : {m_newButton, m_sampleButton, m_openButton, m_importButton})
        layout->addWidget(button);
    m_newButton->setDefault(true);
    // Takes up the spare height, so the check box and Close stay at the bottom edge when the
    // window grows.
    layout->addStretch(1);

    auto *bottom = new QHBoxLayout;
    m_showButton = new QCheckBox(platform::localized(QStringLiteral("Do not show this window at start")), m_body);
    m_showButton->setObjectName(QStringLiteral("welcomeShowButton"));
    bottom->addWidget(m_showButton);
    bottom->addStretch(1);
    m_closeButton = new QPushButton(platform::localized(QStringLiteral("Close")), m_body);
    m_closeButton->setObjectName(QStringLiteral("welcomeClose"));
    // The window's Cancel: Escape closes it.
    m_closeButton->setShortcut(QKeySequence(Qt::Key_Escape));
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);

    // The delegate is looked up at click time, not at wiring time, and gets the clicked button as
    // the action's sender.
    auto wire = [this](QPushButton *button, void (QVApplicationDelegate::*action)(QObject *)) {
        connect(button, &QPushButton::clicked, this, [this, button, action]() {
            if (m_delegate)
                (m_delegate.data()->*action)(button);
        });
    };
    wire(m_newButton, &QVApplicationDelegate::welcomeNew);
    wire(m_sampleButton, &QVApplicationDelegate::welcomeOpenSample);
    wire(m_openButton, &QVApplicationDelegate::welcomeOpenExisting);
    wire(m_importButton, &QVApplicationDelegate::welcomeImportFarthel3);
    wire(m_closeButton, &QVApplicationDelegate::welcomeClose);
    // A QCheckBox emits clicked for a user's click but not for setChecked, so syncShowButton never
    // reports back to the delegate as if the user had switched the setting.
    connect(m_showButton, &QCheckBox::clicked, this, [this]() {
        if (m_delegate)
            m_delegate->welcomeSwitchShowWindow(m_showButton);
    });
    connect(QVGlobalPreferences::sharedInstance(), &QVGlobalPreferences::showWelcomeWindowChanged, this,
            [this]() { syncShowButton(); });
    connect(this, &platform::Window::didResize, this, [this]() { layoutContent(); });
    connect(this, &platform::Window::didBecomeKey, this, [this]() { validateImportButton(); });
    connect(this, &platform::Window::didBecomeMain, this, [this]() { validateImportButton(); });
    connect(this, &platform::Window::didResignMain, this, [this]() { validateImportButton(); });

    // These three use the check box, the import button, the menu bar and the body, so they must
    // come after all of them are made.
    syncShowButton();
    validateImportButton();
    layoutContent();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // For a free area of 1920 x 1080 at (0, 0), QRect's whole-number centre is (959, 539),
        // which gives the origin (729, 329).
        setFrameOrigin(QPointF(available.center().x() - WindowWidth / 2, available.center().y() - WindowHeight / 2));
    }
}

QVWelcomeWindow::~QVWelcomeWindow()
{
    // The window's own signals may still come while its base goes away; the
    // buttons they reach are gone by then.
    disconnect(this, nullptr, this, nullptr);
    // The line above drops only connections this window sends to itself; documentsChanged comes
    // from the controller and needs its own disconnect.
    disconnect(m_documentsConnection);
}

void QVWelcomeWindow::syncShowButton()
{
    // Keeps toggled and the like from reaching listeners, as this change follows the setting and
    // is no new choice.
    const QSignalBlocker blocker(m_showButton);
    m_showButton->setChecked(!QVGlobalPreferences::sharedInstance()->showWelcomeWindow());
}

void QVWelcomeWindow::validateImportButton()
{
    // Run on every check, so a controller created or replaced since the last one is picked up
    // here.
    watchDocumentController();
    // The import of the menu with a new document of its own: it needs no
    // open document, and with no data found it asks for it (Choose…) as the
    // menu's command does.
    m_importButton->setEnabled(m_delegate && QVFarthel3Importer::sharedInstance());
}

void QVWelcomeWindow::watchDocumentController()
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    // The QPointer turns null when the watched controller is destroyed, so a new one that happens
    // to get the same address still differs and is connected. The early return also keeps repeated
    // checks from piling up connections.
    if (controller == m_watchedController)
        return;
    disconnect(m_documentsConnection);
    m_watchedController = controller;
    if (controller)
        m_documentsConnection = connect(controller, &platform::DocumentController::documentsChanged, this,
                                        [this]() { validateImportButton(); });
}

void QVWelcomeWindow::layoutContent()
{
    const double barHeight = m_menuBar->preferredHeight();
    m_menuBar->setFrame(QRectF(0, 0, width(), barHeight));
    // The truncated bar height serves as both top and deduction, so the body ends at the window's
    // bottom edge: a bar of 24.6 in a height of 420 gives top 24 and height 396. A window shorter
    // than its bar gives height 0, not a negative one.
    m_body->setGeometry(0, int(barHeight), width(), std::max(0, height() - int(barHeight)));
}

void QVWelcomeWindow::showEvent(QShowEvent *event)
{
    // Refreshed before the base class handles the event, as settings, size or controller may have
    // changed while the window was hidden.
    syncShowButton();
    layoutContent();
    validateImportButton();
    platform::Window::showEvent(event);
}

void QVWelcomeWindow::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may refuse the close; a refused one must not be
    // reported.
    platform::Window::closeEvent(event);
    // Closed by the window manager: treated as the Close button.
    if (event->isAccepted() && m_delegate)
        QMetaObject::invokeMethod(m_delegate.data(), [d = m_delegate]() {
            // Queued, this runs after the close event has returned. It captures the delegate's
            // QPointer and not the window, which may be gone by then.
            if (d)
                d->lastWindowClosed();
        }, Qt::QueuedConnection);
}
