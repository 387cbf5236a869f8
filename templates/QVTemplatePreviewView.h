#pragma once

#include "kit/ZVGridList.h"

#include <functional>

class QVTemplateEditorController;
class QVTemplatePreviewViewItem;

// The covers of the preview strip in one row; the pointer entering them
// hands over to the preview window.
class QVTemplatePreviewView : public ZVGridList {
public:
    explicit QVTemplatePreviewView(const QRectF &frame = QRectF());

    void setController(QVTemplateEditorController *controller) { m_controller = controller; }
    QList<QVTemplatePreviewViewItem *> items() const;
    void reload();
    void sizeToFit() override;
    void mouseEntered(const platform::Event &event) override;
    std::function<void()> onEntered;

private:
    void updateTrackings();
    QVTemplateEditorController *m_controller = nullptr;
};
