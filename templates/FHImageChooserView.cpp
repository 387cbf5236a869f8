/*
 * Lets the user pick the picture shown in this view. A double click opens a file sheet; accepting
 * a local file records its folder as the starting point for the next sheet, then loads, shows and
 * announces the picture.
 */
#include "templates/FHImageChooserView.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/OpenPanel.h"

#include <QFileInfo>

const char *const FHImageChooserView::directoryDefaultsKey = "FHAddImageDirectory";

FHImageChooserView::FHImageChooserView(const QRectF &frame)
    : platform::ImageView(frame), m_imageChosenActions(ZVActionList::list())
{
}

FHImageChooserView::~FHImageChooserView()
{
    delete m_openPanel.data();
}

void FHImageChooserView::showOpenPanel(QObject *)
{
    // At most one panel exists per view. The pointer is weak, so a panel that is already gone
    // reads as null here.
    delete m_openPanel.data();
    auto *panel = new platform::OpenPanel(this);
    m_openPanel = panel;
    panel->setAllowsMultipleSelection(false);
    panel->setNameFieldStringValue(QString());
    const QString folder = platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(directoryDefaultsKey));
    if (!folder.isEmpty())
        panel->setDirectoryUrl(QUrl::fromLocalFile(folder));
    // The sheet answers later, when the view or the panel may have been deleted; the weak pointers
    // make such an answer do nothing.
    QPointer<FHImageChooserView> self(this);
    QPointer<platform::OpenPanel> guard(panel);
    panel->beginSheetModalForWindow(window(), [self, guard](int response) {
        if (self && guard)
            self->openPanelDidEnd(guard.data(), response);
    });
}

void FHImageChooserView::mouseDown(const platform::Event &event)
{
    if (event.clickCount() == 2)
        showOpenPanel(nullptr);
}

void FHImageChooserView::openPanelDidEnd(platform::OpenPanel *panel, int returnCode)
{
    if (!panel || returnCode != platform::SavePanel::OK)
        return;
    const QUrl chosen = panel->url();
    if (!chosen.isLocalFile())
        return;
    const QString path = chosen.toLocalFile();
    // Stored before the picture is read, so the folder is remembered even if the file turns out to
    // be unreadable.
    platform::UserDefaults::standardUserDefaults().setObject(QFileInfo(path).absolutePath(),
                                                             QString::fromLatin1(directoryDefaultsKey));
    // The picture reader refuses files that declare more pixels than its bounds.
    const platform::Image image = platform::Image::fromFile(path);
    if (!image.isValid()) {
        if (platform::Application *application = platform::Application::existing())
            application->beep();
        return;
    }
    // Set before the listeners are informed, so that they find the new picture in the view.
    setImage(image);
    m_imageChosenActions->inform(this);
}
