/*
 * Lets the user choose a paper size and an orientation in a Qt dialog and writes the choice into a
 * copy of the caller's print settings. Both ways of running it store the settings in m_info, build
 * the dialog from them and read the widgets back on acceptance, before the caller learns the
 * response. Building and reading meet through the widgets' object names and the portrait sizes
 * kept as item data, so the two must change together. A process-wide test handler, when set,
 * answers in place of the dialog.
 */
#include "platform/printing/PageLayoutPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPointer>
#include <QRadioButton>
#include <cmath>

#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Returned by reference so that the setter can replace the handler in place. It starts as an empty
// std::function, which tests false and so lets the real dialog run.
PageLayoutPanel::Responder &testResponder()
{
    static PageLayoutPanel::Responder responder;
    return responder;
}

// The listed sizes are whole points, so an exact comparison would miss metric papers: 595.28 ×
// 841.89 is 0.28 and 0.11 away from A4's 595 × 842 and counts as the same.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 1.0 && std::abs(a.height() - b.height()) < 1.0;
}

QSizeF portraitOf(QSizeF size)
{
    if (size.width() > size.height())
        size.transpose();
    return size;
}

} // namespace

PageLayoutPanel::PageLayoutPanel(QObject *parent)
    : QObject(parent)
{
}

PageLayoutPanel::~PageLayoutPanel() = default;

QList<PageLayoutPanel::Paper> PageLayoutPanel::papers()
{
    const struct {
        const char *title;
        QPageSize::PageSizeId id;
    } known[] = {
        {"US Letter", QPageSize::Letter}, {"US Legal", QPageSize::Legal}, {"A4", QPageSize::A4},
        {"A5", QPageSize::A5},            {"A3", QPageSize::A3},          {"B5", QPageSize::B5},
        {"Executive", QPageSize::Executive}, {"Tabloid", QPageSize::Tabloid},
    };
    QList<Paper> list;
    for (const auto &paper : known)
        list.append({localized(QString::fromLatin1(paper.title)), QSizeF(QPageSize(paper.id).sizePoints())});
    return list;
}

void PageLayoutPanel::setResponderForTesting(Responder responder)
{
    testResponder() = std::move(responder);
}

QDialog *PageLayoutPanel::makeDialog(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(localized(QStringLiteral("Page Setup")));
    auto *form = new QFormLayout(dialog);

    auto *paper = new QComboBox(dialog);
    paper->setObjectName(QStringLiteral("paper"));
    const QSizeF current = portraitOf(m_info.paperSize());
    int selected = -1;
    const QList<Paper> list = papers();
    for (const Paper &entry : list) {
        // The first match wins. The count before the item is added is the index that item will
        // get.
        if (selected < 0 && sameSize(entry.portraitSize, current))
            selected = paper->count();
        // The size travels with the item in portrait form, so takeChoices() needs neither the
        // localized name nor the list to find it again.
        paper->addItem(entry.name, entry.portraitSize);
    }
    if (selected < 0) {
        // A paper of the user's own size stays choosable as it is.
        selected = paper->count();
        paper->addItem(localized(QStringLiteral("Custom (%1 × %2 pt)"))
                           .arg(std::round(current.width()))
                           .arg(std::round(current.height())),
                       current);
    }
    paper->setCurrentIndex(selected);
    form->addRow(localized(QStringLiteral("Paper Size:")), paper);

    auto *orientationRow = new QHBoxLayout;
    auto *portrait = new QRadioButton(localized(QStringLiteral("Portrait")), dialog);
    portrait->setObjectName(QStringLiteral("portrait"));
    auto *landscape = new QRadioButton(localized(QStringLiteral("Landscape")), dialog);
    landscape->setObjectName(QStringLiteral("landscape"));
    auto *group = new QButtonGroup(dialog);
    group->addButton(portrait);
    group->addButton(landscape);
    (m_info.orientation() == PrintInfo::Orientation::Landscape ? landscape : portrait)->setChecked(true);
    orientationRow->addWidget(portrait);
    orientationRow->addWidget(landscape);
    form->addRow(localized(QStringLiteral("Orientation:")), orientationRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    return dialog;
}

void PageLayoutPanel::takeChoices(QDialog *dialog)
{
    auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("paper"));
    auto *landscape = dialog->findChild<QRadioButton *>(QStringLiteral("landscape"));
    if (!paper || !landscape)
        return;
    const QSizeF portrait = paper->currentData().toSizeF();
    const bool wide = landscape->isChecked();
    // The paper is set in portrait first, so that the orientation turns it.
    m_info.setOrientation(PrintInfo::Orientation::Portrait);
    m_info.setPaperSize(portrait);
    // Turning relies on the orientation really changing. With a landscape job and A4 chosen, the
    // paper goes in as 595 × 842 under Portrait and becomes 842 × 595 here; had the orientation
    // stayed Landscape, setOrientation() would return early and leave the paper upright.
    m_info.setOrientation(wide ? PrintInfo::Orientation::Landscape : PrintInfo::Orientation::Portrait);
}

int PageLayoutPanel::runModalWithPrintInfo(const PrintInfo &info)
{
    m_info = info;
    // The handler sees the settings already in m_info and may change them through the panel. A
    // response other than OK is reported as Cancel.
    if (testResponder())
        return testResponder()(*this) == OK ? OK : Cancel;
    QWidget *parent = nullptr;
    if (Application *app = Application::existing())
        parent = app->keyWindow() ? app->keyWindow() : app->mainWindow();
    QDialog *dialog = makeDialog(parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The choices live in the widgets, so they must be read before the dialog is deleted.
    if (accepted)
        takeChoices(dialog);
    delete dialog;
    return accepted ? OK : Cancel;
}

void PageLayoutPanel::beginSheetWithPrintInfo(const PrintInfo &info, Window *window, Completion completion)
{
    // This path is synchronous: the completion has run by the time the call returns. The sheet
    // below returns at once and answers later.
    if (!window || testResponder()) {
        const int response = runModalWithPrintInfo(info);
        if (completion)
            completion(response);
        return;
    }
    m_info = info;
    QDialog *dialog = makeDialog(window);
    dialog->setWindowModality(Qt::WindowModal);
    // The panel may be destroyed while the sheet is open, because the dialog belongs to the
    // window. The choice then has nowhere to go and the completion gets Cancel.
    QPointer<PageLayoutPanel> self = this;
    connect(dialog, &QDialog::finished, dialog, [self, dialog, completion](int result) {
        const bool accepted = result == QDialog::Accepted && self;
        if (accepted)
            self->takeChoices(dialog);
        // The dialog is still emitting its own signal here, so its deletion has to wait for the
        // event loop.
        dialog->deleteLater();
        if (completion)
            completion(accepted ? OK : Cancel);
    });
    dialog->open();
}

} // namespace platform
