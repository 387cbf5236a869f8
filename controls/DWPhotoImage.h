#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

class QMimeData;

// The photo well of the user's own details: one photo shown centred in a
// drawn frame. The user changes it by dropping one image file on it, by
// clicking it and choosing a picture file, or removes it with a right click;
// each of these informs imageChangedActions. setCurrentImage changes it
// silently.
//
// Pictures come only from local files, and only through the shared picture
// reader with its size bounds; a file that is no picture, too large or not a
// plain file is refused and changes nothing.
class DWPhotoImage : public platform::ImageView {
    Q_OBJECT
public:
    // Larger files are not read at all.
    static constexpr qint64 maximumFileBytes = qint64(256) * 1024 * 1024;

    // A well made in code sets itself up at once, as one loaded from an
    // interface file does once loaded.
    explicit DWPhotoImage(const QRectF &frame = QRectF());
    ~DWPhotoImage() override;

    // Set-up: empty, taking drops and clicks.
    void awakeFromNib();
    // With drops off the well refuses drags and takes no clicks.
    void setAllowsDrop(bool allows);
    bool allowsDrop() const { return m_withDrop; }

    // The photo as the user gave it, without frame; null when empty.
    platform::Image currentImage() const { return m_currentImage; }
    void setCurrentImage(const platform::Image &image);
    // A new image of the well's size: the photo fitted into the box inside
    // the frame's margins, then the frame over it.
    platform::Image borderedImageFromImage(const platform::Image &photo) const;
    // Where a photo of the size goes in a well of the size (origin at the
    // bottom left): the box inside the margins, and the photo fitted into it
    // by its longer side, centred on the box.
    static QRectF boxForWell(const QSizeF &well);
    static QRectF photoRectInWell(const QSizeF &well, const QSizeF &photo);

    // Dragging: the operation a drag over the well gets (copy or none), and
    // the drop itself (true when the one dropped file became the photo).
    Qt::DropAction draggingEntered(const QMimeData *data) const;
    bool performDragOperation(const QMimeData *data);

    void rightMouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    platform::View *hitTest(const QPointF &pointInSuperview) override;

    // The end of the picture choice: with OK (1) and a picture, it becomes
    // the photo and imageChangedActions is informed.
    void pictureTakerDidEnd(int returnCode, const platform::Image &outputImage);

    ZVActionList *imageChangedActions() const { return m_imageChangedActions.get(); }

    // The picture in a local file, read through the shared picture reader;
    // null for anything else.
    static platform::Image imageFromLocalFile(const QString &path);

    // Whether the document of a view is shown in the versions browser (the
    // application installs the test; without one, never).
    using VersionsBrowsingTest = std::function<bool(const platform::View *view)>;
    static void setVersionsBrowsingTest(VersionsBrowsingTest test);

protected:
    // Opens the picture chooser over the well's window.
    virtual void beginPictureTaker();

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    platform::Image m_currentImage;
    bool m_withDrop = false;
    std::unique_ptr<ZVActionList> m_imageChangedActions;
};
