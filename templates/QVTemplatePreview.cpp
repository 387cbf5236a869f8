/*
 * Scrolls a row of covers without visible scrollers and swaps places with a preview window. The
 * list reports the pointer through onEntered, which hides this strip and shows the window over the
 * strip's own window. The controller is passed on to both, and a reload refills the list before
 * fitting the strip to it.
 */
#include "templates/QVTemplatePreview.h"

#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreviewView.h"
#include "templates/QVTemplatePreviewWindow.h"

#include "platform/graphics/Color.h"

#include <QPointer>
#include <algorithm>

QVTemplatePreview::QVTemplatePreview(const QRectF &frame) : platform::ScrollView(frame)
{
    setDrawsBackground(false);
    setBackgroundColor(platform::Color::clear());
    setHasHorizontalScroller(false);
    setHasVerticalScroller(false);
    setPostsFrameChangedNotifications(false);
    m_previewWindow.reset(QVTemplatePreviewWindow::window());
    m_previewWindow->setStrip(this);
    m_list = new QVTemplatePreviewView(QRectF());
    setDocumentView(m_list);
    // The callback holds a guarded pointer, so a late call after the strip is gone does nothing.
    QPointer<QVTemplatePreview> guard(this);
    m_list->onEntered = [guard] {
        if (guard)
            guard->showPreviewWindow();
    };
}

QVTemplatePreview::~QVTemplatePreview()
{
    // The list may outlast this body, so its callback is cut here.
    if (m_list)
        m_list->onEntered = {};
}

void QVTemplatePreview::setController(QVTemplateEditorController *controller)
{
    m_controller = controller;
    // The editor reloads its strips when the templates or their covers change.
    if (controller)
        controller->registerPreviewStrip(this);
    m_list->setController(controller);
    m_previewWindow->setController(controller);
}

void QVTemplatePreview::reload()
{
    m_list->reload();
    sizeToFit();
}

void QVTemplatePreview::reloadWithPreviewWindow()
{
    reload();
    if (m_previewWindow)
        m_previewWindow->reloadForWindow(window());
}

void QVTemplatePreview::sizeToFit()
{
    // A list 400 wide is cut to 284, a narrower one sets the width itself. The window is then
    // given the strip again, now with its new frame.
    setFrame(QRectF(frame().x(), 5, std::min(m_list->frame().width(), MaximumWidth), StripHeight));
    m_previewWindow->setStrip(this);
}

void QVTemplatePreview::showPreviewWindow()
{
    setHidden(true);
    m_previewWindow->showForWindow(window());
}
