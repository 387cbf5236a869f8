#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

// A welcome-sheet button: the icon it was given, centred on the common button
// background, for the normal and the pressed look.
class QVWelcomeSheetButton : public platform::Button {
    Q_OBJECT
public:
    // Without a bezel, the picture alone.
    explicit QVWelcomeSheetButton(const QRectF &frame = QRectF());

    void awakeFromNib();
    // The background with the inside picture centred on it (whole points).
    static platform::Image getImageWithBackgoundImage(const platform::Image &background,
                                                      const platform::Image &insideImage);
};
