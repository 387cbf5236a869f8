/*
 * Builds a strip of four picture buttons with hairlines between them and keeps at most one status
 * recorded for them. Status enters by two paths: setStatus shows a value given from outside
 * without telling anyone, while a click goes through its handler to choose, which records the
 * value and then informs the changed actions. The handlers differ only in the button and number
 * they pass on.
 */
#include "controls/QVBlueStatusChoiseView.h"

#include <QCoreApplication>

#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ValueControl.h"

using platform::Color;
using platform::Image;

namespace {

// The name goes into the picture file names, so "Paid" loads statusPaidButton.png and its Pressed
// and Down variants, and it must stay untranslated. The title is looked up in the translations
// when the button is made.
ZVButton *segment(const QRectF &frame, const QString &name, const char *title)
{
    auto *button = new ZVButton(frame);
    button->setImage(Image::named(QStringLiteral("status%1Button.png").arg(name)));
    button->setPressedImage(Image::named(QStringLiteral("status%1ButtonPressed.png").arg(name)));
    button->setDownImage(Image::named(QStringLiteral("status%1ButtonDown.png").arg(name)));
    button->setCanUnpress(false);
    if (ZVLabel *label = button->label()) {
        label->setText(QCoreApplication::translate("QVBlueStatusChoiseView", title));
        label->setFont(ZVFonts::helveticaWithSize(12));
        label->setColor(Color::white());
        label->setShadowColor(Color::deviceRGB(0, 0, 0, 0.3));
        label->setHorizontalAlignment(2);
        ZVGUI::setY(-1, label);
    }
    return button;
}

platform::View *separator(double x)
{
    auto *line = new platform::ImageView(QRectF(x, 0, 1, 21));
    line->setImage(Image::named(QStringLiteral("statusSeparator.png")));
    return line;
}

} // namespace

// The frames tile the strip without gaps: 0 to 77, a line at 77, 78 to 154, a line at 154, 155 to
// 231, a line at 231, then 232 to 309. Changing one width means moving everything to its right.
QVBlueStatusChoiseView::QVBlueStatusChoiseView(const QRectF &frame)
    : platform::View(frame), m_changedActions(std::make_unique<ZVActionList>())
{
    m_draft = segment(QRectF(0, 0, 77, 21), QStringLiteral("Draft"), "Draft");
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Toggle);
    m_paid = segment(QRectF(78, 0, 76, 21), QStringLiteral("Paid"), "Paid");
    m_sent = segment(QRectF(155, 0, 76, 21), QStringLiteral("Sent"), "Sent");
    m_overdue = segment(QRectF(232, 0, 77, 21), QStringLiteral("Overdue"), "Overdue");
    m_draft->clickActions()->addTarget(this, &QVBlueStatusChoiseView::draftClicked);
    m_paid->clickActions()->addTarget(this, &QVBlueStatusChoiseView::paidClicked);
    m_sent->clickActions()->addTarget(this, &QVBlueStatusChoiseView::sentClicked);
    m_overdue->clickActions()->addTarget(this, &QVBlueStatusChoiseView::overdueClicked);
    addSubview(m_draft);
    addSubview(separator(77));
    addSubview(m_paid);
    addSubview(separator(154));
    addSubview(m_sent);
    addSubview(separator(231));
    addSubview(m_overdue);
}

QVBlueStatusChoiseView::~QVBlueStatusChoiseView() = default;

void QVBlueStatusChoiseView::setStatus(qint64 status)
{
    m_status = status;
    // All four are raised first, so that whichever segment was down before, one is down
    // afterwards.
    for (ZVButton *button : {m_draft, m_paid, m_sent, m_overdue})
        button->setButtonDown(false);
    // The numbers do not follow the order on screen: Paid is the second segment but 3, Sent the
    // third but 2.
    if (status == 3) {
        m_paid->setButtonDown(true);
    } else if (status == 2) {
        m_sent->setButtonDown(true);
    } else {
        // Overwrites the value stored above, so that status() agrees with the segment shown:
        // setStatus(7) ends with 1.
        m_status = 1;
        m_draft->setButtonDown(true);
    }
}

// Leaves the clicked button's own state alone. The status is stored before the actions are
// informed, so a listener that calls status() reads the new value.
void QVBlueStatusChoiseView::choose(ZVButton *clicked, qint64 status)
{
    for (ZVButton *button : {m_draft, m_paid, m_sent, m_overdue}) {
        if (button != clicked)
            button->setButtonDown(false);
    }
    m_status = status;
    m_changedActions->inform(this);
}

void QVBlueStatusChoiseView::draftClicked(QObject *)
{
    choose(m_draft, 1);
}

void QVBlueStatusChoiseView::paidClicked(QObject *)
{
    choose(m_paid, 3);
}

void QVBlueStatusChoiseView::sentClicked(QObject *)
{
    choose(m_sent, 2);
}

void QVBlueStatusChoiseView::overdueClicked(QObject *)
{
}
