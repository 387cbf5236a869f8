#pragma once

#include <QList>

namespace platform {
class View;
}

// Placing, sizing, aligning, showing and hiding views in code. Every
// operation that changes a frame sets the whole frame back through the
// view's setFrame(); an absent view or list makes an operation do nothing.
class ZVGUI {
public:
    using View = platform::View;

    static void fitIntoSuperview(View *view);
    static void fitSubview(View *subview, View *intoView);

    static void setX(float x, View *forView);
    static void setY(float y, View *forView);
    static void setX(float x, float width, View *forView);
    static void setWidth(float width, View *forView);
    static void setHeight(float height, View *forView);

    static void setTopBorder(float distance, View *forView);
    static void setBottomBorder(float distance, View *forView);
    static void setLeftBorder(float distance, View *forView);
    static void setRightBorder(float distance, View *forView);

    static void enableAutoResizingMaskBits(int bits, const QList<View *> &forViews);
    static void disableAutoResizingMaskBits(int bits, const QList<View *> &forViews);
    static void hideViews(const QList<View *> &views);
    static void unhideViews(const QList<View *> &views);

    // 0 start, 1 centre, 2 far edge.
    static void alignViewHorizontalAlignment(View *view, int horizontalAlignment);
    static void alignViewVerticalAlignment(View *view, int verticalAlignment);
    // Note the other numbering here: 0 start, 1 far edge, 2 centre.
    static void alignView(View *view, int horizontalAlignment, int verticalAlignment);

    // Whether the candidate contains the view at any depth (the view itself does not count).
    static bool view(const View *view, const View *hasSuperView);
    static bool viewHasFirstResponderSuperView(const View *view);
};
