#pragma once

#include "kit/ZVActionList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OpenPanel.h"

#include <QPointer>
#include <memory>

// The image well of the template background: a double click (or the
// inspector's Choose button) asks for a picture file; a picture read within
// the picture bounds becomes the well's image and is reported through
// imageChosenActions. The folder of the last confirmed choice is where the
// next one starts, in every document ("FHAddImageDirectory").
class FHImageChooserView : public platform::ImageView {
    Q_OBJECT
public:
    static const char *const directoryDefaultsKey; // "FHAddImageDirectory"

    explicit FHImageChooserView(const QRectF &frame = QRectF());
    ~FHImageChooserView() override;

    void showOpenPanel(QObject *sender = nullptr);
    void mouseDown(const platform::Event &event) override;
    // The end of the file sheet: 1 confirmed, anything else cancelled.
    void openPanelDidEnd(platform::OpenPanel *panel, int returnCode);
    platform::OpenPanel *openPanel() const { return m_openPanel.data(); }
    ZVActionList *imageChosenActions() const { return m_imageChosenActions.get(); }

private:
    QPointer<platform::OpenPanel> m_openPanel;
    std::unique_ptr<ZVActionList> m_imageChosenActions;
};
