#pragma once

#include <QRectF>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

// A sheet's Done or Cancel button: its tag chooses the background artwork
// (1 "sheet_button_done", anything else "sheet_button_cancel"), stretched to
// the button's width with fixed 12-point ends; after loading the button
// takes the artwork's height.
class DWSheetButton : public platform::Button {
    Q_OBJECT
public:
    // Made in code: a momentary-change button (it shows its alternate image
    // while held).
    explicit DWSheetButton(const QRectF &frame = QRectF());
    ~DWSheetButton() override;

    // The source stretched to the frame's width: its ends of sideLength
    // points as they are, its middle column repeated once per point between.
    platform::Image get3PartsImageFrom(const platform::Image &source, const QRectF &frame, int sideLength) const;
    platform::Image get3PartsImageFrom(const platform::Image &source) const;
    platform::Image backgroundImageForTag(int tag) const;
    platform::Image getBackgroundImage() const;
    void refreshImages();
    // The title keeps the font it was given.
    void updateTitleFont();
    void awakeFromNib();
    void refresh();
};
