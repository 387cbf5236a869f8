#pragma once

#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Shadow.h"

class QPaintDevice;

namespace platform {

// How what is drawn combines with what is there. The numbers are the ones the
// system's code stores and passes around (2, source-over, is the usual one).
enum class CompositingOperation {
    Clear = 0,
    Copy = 1,
    SourceOver = 2,
    SourceIn = 3,
    SourceOut = 4,
    SourceAtop = 5,
    DestinationOver = 6,
    DestinationIn = 7,
    DestinationOut = 8,
    DestinationAtop = 9,
    Xor = 10,
    PlusDarker = 11,
    Highlight = 12,
    PlusLighter = 13,
};

QPainter::CompositionMode toQtCompositionMode(CompositingOperation operation);
// Reads a stored operation number; unknown numbers are source-over.
CompositingOperation compositingOperationFromInt(int value);

// A drawing destination: a QPainter on a widget, an image, a PDF writer or a
// printer, set up so that one unit is one point. A flipped context has y
// growing downwards (as views mostly draw); an unflipped one has y growing
// upwards from its bottom edge. Pictures and text always come out upright: the
// drawing code of Image and StyledText asks the context for an upright frame.
//
// Contexts form a per-thread stack; drawing code finds its destination through
// current(), so that the same code draws into a view, an image or a PDF.
class GraphicsContext {
public:
    // Over a painter that the caller owns and has already set up so that one
    // unit is one point in this context's orientation (for an unflipped
    // context: y up, see flipPainter).
    GraphicsContext(QPainter *painter, bool flipped, bool drawingToScreen);
    // Opens its own painter on the device. The drawing is sizeInPoints large;
    // unitsPerPoint device units make one point (for paged devices, such as a
    // PDF writer or a printer, pass 0 to take it from their resolution).
    GraphicsContext(QPaintDevice *device, const QSizeF &sizeInPoints, bool flipped,
                    bool drawingToScreen, double unitsPerPoint = 1.0);
    ~GraphicsContext();

    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;

    // The current context of this thread, or nullptr when nothing is drawing.
    static GraphicsContext *current();
    static void push(GraphicsContext *context);
    static void pop();

    // Makes a context current for its lifetime.
    class Scope {
    public:
        explicit Scope(GraphicsContext *context) { push(context); }
        ~Scope() { pop(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // Saves and restores the current context's state (transform, clip,
    // colours, compositing, shadow).
    static void saveGraphicsState();
    static void restoreGraphicsState();
    void save();
    void restore();

    QPainter *painter() const { return m_painter; }
    bool isFlipped() const { return m_flipped; }
    bool isDrawingToScreen() const { return m_drawingToScreen; }
    // The transform from this context's points to the device, as set up at creation.
    const QTransform &baseTransform() const { return m_baseTransform; }

    Color fillColor() const { return m_state.fill; }
    void setFillColor(const Color &color) { m_state.fill = color; }
    Color strokeColor() const { return m_state.stroke; }
    void setStrokeColor(const Color &color) { m_state.stroke = color; }
    CompositingOperation compositingOperation() const { return m_state.operation; }
    void setCompositingOperation(CompositingOperation operation) { m_state.operation = operation; }
    const std::optional<Shadow> &shadow() const { return m_state.shadow; }
    void setShadow(const std::optional<Shadow> &shadow) { m_state.shadow = shadow; }
    bool shouldAntialias() const;
    void setShouldAntialias(bool on);
    // High-quality scaling of images (on unless turned off).
    bool smoothImageScaling() const;
    void setSmoothImageScaling(bool on);

    // Fills or erases a rectangle with the fill colour and compositing operation.
    void fillRect(const QRectF &rect);
    void fillRect(const QRectF &rect, const Color &color, CompositingOperation operation);
    // A soft shadow around a page-like rectangle, drawn with gradients (no pixel blur).
    void drawBlurredRectShadow(const QRectF &rect, const Shadow &shadow);

    // Where a shadow of the given offset lies, in this context's coordinates.
    QPointF shadowDelta(const QSizeF &offset) const;

    // Moves the painter into a top-down frame whose origin is the visual top
    // left corner of the rectangle, so that pictures and text drawn inside come
    // out upright. The painter's state is saved; call endUpright() after.
    void beginUpright(const QRectF &rect);
    void endUpright();

    // Sets a painter's transform for an unflipped drawing of the given height
    // (on top of its current transform): y then grows upwards from the bottom.
    static void flipPainter(QPainter &painter, double height);

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        CompositingOperation operation = CompositingOperation::SourceOver;
        std::optional<Shadow> shadow;
        bool smoothImages = true;
    };

    QPainter *m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownedPainter;
    bool m_flipped = true;
    bool m_drawingToScreen = false;
    QTransform m_baseTransform;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace platform
