/*
 * Stands in for a real paint target: QPainter sends its state changes and drawing calls to the
 * engine, which stores a record for each text item and image instead of making pixels. The engine
 * keeps the latest transform, pen, opacity and composition mode, and applies them when a record is
 * made, so a record describes the moment of its drawing call. The device owns the engine and the
 * records, and must outlive any painter opened on it.
 */
#pragma once
// A paint device that draws nothing and remembers where text and images went,
// in device coordinates (y down), so that tests can check placement exactly.

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <memory>
#include <vector>

namespace testsupport {

struct RecordedText {
    QPointF baseline;   // device coordinates
    QString text;
    double pointSize = 0;
    QColor color;
    bool underline = false;
    bool upright = true;
};

struct RecordedImage {
    QRectF target;      // device coordinates
    QRectF source;      // pixels of the picture, top row first
    bool upright = true; // the picture's top row is at the device top
    double opacity = 1;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

// Claims all features so that QPainter passes coordinates on untransformed rather than emulating
// what is lacking; mapping them to the device is therefore done here.
class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts marked dirty are taken over. The painter does not send unchanged values
    // again, so the others have to keep what they held.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (state.state() & QPaintEngine::DirtyOpacity)
            m_opacity = state.opacity();
        if (state.state() & QPaintEngine::DirtyCompositionMode)
            m_mode = state.compositionMode();
    }

    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &sr) override { record(r, sr); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        record(r, sr);
    }
    // Called once for each text item, so a line with several runs can leave several records. A
    // point size of -1 would mean that the font was set in pixels.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        RecordedText text;
        text.baseline = m_transform.map(p);
        text.text = item.text();
        text.pointSize = item.font().pointSizeF();
        text.color = m_pen.color();
        text.underline = item.font().underline() || (item.renderFlags() & QTextItem::Underline);
        // m22 is the vertical scale. A painter flipped once has -1 here and would show mirrored
        // text; turning the axis back around the glyphs makes it positive again.
        text.upright = m_transform.m22() > 0;
        texts.push_back(text);
    }
    // Shapes that arrive as paths or polygons leave no record.
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}

    std::vector<RecordedText> texts;
    std::vector<RecordedImage> images;

private:
    void record(const QRectF &r, const QRectF &sr)
    {
        RecordedImage image;
        // mapRect() returns a normalised rectangle, so a vertical flip does not show in the
        // target. In a device 300 high, y 20 to 70 becomes 230 to 280 with a positive height, and
        // only upright tells that it was turned.
        image.target = m_transform.mapRect(r);
        image.source = sr;
        image.upright = m_transform.m22() > 0;
        image.opacity = m_opacity;
        image.mode = m_mode;
        images.push_back(image);
    }

    QTransform m_transform;
    QPen m_pen;
    double m_opacity = 1;
    QPainter::CompositionMode m_mode = QPainter::CompositionMode_SourceOver;
};

// 72 dots per inch, so that a point is a device unit.
class RecordingPaintDevice : public QPaintDevice {
public:
    RecordingPaintDevice(int width = 400, int height = 300) : m_width(width), m_height(height) {}
    ~RecordingPaintDevice() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }
    RecordingPaintEngine &engine() const { return m_engine; }
    // Refers to the live list, so references to its elements end with the next recorded text or
    // with clear().
    const std::vector<RecordedText> &texts() const { return m_engine.texts; }
    const std::vector<RecordedImage> &images() const { return m_engine.images; }
    // Empties the records but keeps the engine's transform, pen and other state, because a painter
    // that is still active will not send them again.
    void clear() const
    {
        m_engine.texts.clear();
        m_engine.images.clear();
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        // Millimetres follow from 72 units to the inch and are cut to whole numbers: a width of
        // 400 gives 141.
        case PdmWidthMM: return int(m_width * 25.4 / 72);
        case PdmHeightMM: return int(m_height * 25.4 / 72);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int m_width;
    int m_height;
    // Mutable because paintEngine() is const in the base class yet has to return an engine that
    // can be written to.
    mutable RecordingPaintEngine m_engine;
};

} // namespace testsupport
