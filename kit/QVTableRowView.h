#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform {
class TrackingArea;
}

// The view of one row of an editable item list: it hosts one item view of the
// class the list chooses, paints white behind it and hands the mouse's
// entering and leaving on to it.
class QVTableRowView : public platform::View {
    Q_OBJECT
public:
    // Makes an item view with the given frame (the "class" of the item view).
    using ViewClass = std::function<platform::View *(const QRectF &frame)>;

    explicit QVTableRowView(const QRectF &frame = QRectF());
    ~QVTableRowView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
    void addTracking();
    void updateTrackings();
    // Makes an item view of the class over the row's bounds, resizing with the
    // row; meant to be sent once (each call adds another item view).
    void setViewClass(ViewClass viewClass);
    template <class T>
    void setViewClass()
    {
        setViewClass([](const QRectF &frame) -> platform::View * { return new T(frame); });
    }
    const ViewClass &viewClass() const { return m_viewClass; }
    platform::View *item() const { return m_item.data(); }

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void setFrame(const QRectF &frame) override;

    // The selected look, where a table draws one (the lists' rows show their
    // state through their item views instead).
    void drawSelectionInRect(const QRectF &rect);
    void drawBackgroundInRect(const QRectF &rect);

private:
    QPointer<platform::View> m_item;
    ViewClass m_viewClass;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
};
