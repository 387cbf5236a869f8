#pragma once

#include <QPointer>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVView.h"
#include "platform/graphics/Image.h"

namespace platform {
class OpenPanel;
}

// The small square with a client's picture, or a person's or a company's
// placeholder when there is none. A double click opens a file chooser for a
// picture, as a sheet on the current document's window; Delete removes the
// picture and Return finishes. The well only holds the image: its owner reads
// `image` and stores it.
class QVClientPhoto : public ZVView {
    Q_OBJECT
public:
    // Response of a confirmed chooser.
    static constexpr int PickerConfirmed = 1;
    // Pictures larger than this (file size or either side) are refused.
    static constexpr qint64 MaxPictureFileSize = 32 * 1024 * 1024;
    static constexpr int MaxPictureSide = 8192;

    explicit QVClientPhoto(const QRectF &frame = QRectF());
    ~QVClientPhoto() override;

    platform::Image image() const { return m_image; }
    // The owner's change: informs nobody.
    void setImage(const platform::Image &image);
    bool isCompany() const { return m_isCompany; }
    void setIsCompany(bool isCompany);
    void reload();

    ZVActionList *imageChanged() const { return m_imageChanged.get(); }
    ZVActionList *willShowImagePicker() const { return m_willShowImagePicker.get(); }
    ZVActionList *willHideImagePicker() const { return m_willHideImagePicker.get(); }
    ZVActionList *enterActions() const { return m_enterActions.get(); }
    ZVActionList *mouseDownActions() const { return m_mouseDownActions.get(); }

    // Opens the chooser as the double click does.
    void showImagePicker();
    // The end of the chooser: the code, and the picture it hands back (null
    // when it gave none).
    void pictureTakerDidEnd(int returnCode, const platform::Image &picked);
    // The chooser that is open now, or null; there is one for the process.
    static platform::OpenPanel *sharedPictureTaker();
    static bool isPictureTakerVisible();
    // Cancels the open chooser, which ends it as a cancel.
    static void cancelPictureTaker();
    // A picture from a file chosen by the user; null for anything that is no
    // picture or is too large.
    static platform::Image pictureFromFile(const QString &path);

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    bool canBecomeKeyView() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    std::unique_ptr<ZVActionList> m_imageChanged;
    std::unique_ptr<ZVActionList> m_willShowImagePicker;
    std::unique_ptr<ZVActionList> m_willHideImagePicker;
    std::unique_ptr<ZVActionList> m_enterActions;
    std::unique_ptr<ZVActionList> m_mouseDownActions;
    bool m_isCompany = false;
    platform::Image m_image;
};
