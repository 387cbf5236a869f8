#include "app/QVAboutPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/QVApplication.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/View.h"

QVAboutPanel::QVAboutPanel() : platform::Panel(QRectF(0, 0, 320, 140), Titled | Closable)
{
    setTitle(platform::localized(QStringLiteral("About Billwright")));
    auto *content = new platform::View(QRectF(0, 0, 320, 140));
    setContentView(content);
    auto *body = new QWidget(content);
    body->setGeometry(0, 0, 320, 140);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *name = new QLabel(QStringLiteral("Billwright"), body);
    QFont font = name->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    name->setFont(font);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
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
    layout->addStretch(1);
}

QVAboutPanel::~QVAboutPanel() = default;

QString QVAboutPanel::versionText() const
{
    return m_version->text();
}
