#include "templates/QVTemplateEditorInspector.h"

#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateHeadersTableView.h"

#include "platform/foundation/StringTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>

namespace {

constexpr double Margin = 12;
constexpr double PaletteHeight = 320;
constexpr double RowHeight = 20;
constexpr int ShownTemplates = 6;

platform::TextAttributes captionAttributes()
{
    platform::TextAttributes a;
    a.font = platform::Font::boldSystemFont(10);
    a.color = platform::Color::fromBytes(200, 208, 218);
    return a;
}

} // namespace

QVTemplateEditorInspector::QVTemplateEditorInspector(const QRectF &frame, QVTemplateEditorController *controller)
    : platform::View(frame), m_controller(controller)
{
    m_nameField = new platform::TextField(QRectF(Margin, 0, frame.width() - 2 * Margin, 22));
    m_nameField->setDelegate(this);
    addSubview(m_nameField);
    m_headers = new QVTemplateHeadersTableView(QRectF(Margin, 0, frame.width() - 2 * Margin, 120));
    addSubview(m_headers);
    m_palette = new FHInvoiceElementsView(QRectF(0, frame.height() - PaletteHeight, frame.width(), PaletteHeight));
    addSubview(m_palette);
    layoutControls();
}

QVTemplateEditorInspector::~QVTemplateEditorInspector()
{
    if (m_nameField)
        m_nameField->setDelegate(nullptr);
}

FHInvoiceElementsView *QVTemplateEditorInspector::elementsView() const
{
    return dynamic_cast<FHInvoiceElementsView *>(m_palette.data());
}

QVTemplateHeadersTableView *QVTemplateEditorInspector::headersTableView() const
{
    return dynamic_cast<QVTemplateHeadersTableView *>(m_headers.data());
}

FHInvoiceTemplateView *QVTemplateEditorInspector::canvas() const
{
    return m_controller ? m_controller->templateView() : nullptr;
}

FHInvoiceTemplateClass *QVTemplateEditorInspector::currentTemplate() const
{
    return m_controller ? m_controller->currentTemplate() : nullptr;
}

void QVTemplateEditorInspector::refresh(FHInvoiceTemplateClass *invoiceTemplate)
{
    if (m_nameField && !(window() && window()->firstResponder() == m_nameField.data()))
        m_nameField->setStringValue(invoiceTemplate ? invoiceTemplate->coverTitle() : QString());
    layoutControls();
}

void QVTemplateEditorInspector::reloadTemplateList()
{
    layoutControls();
}

void QVTemplateEditorInspector::setDeleteEnabled(bool enabled)
{
    m_deleteEnabled = enabled;
    layoutControls();
}

void QVTemplateEditorInspector::showTableStyle(int style)
{
    m_tableStyle = style;
    layoutControls();
}

void QVTemplateEditorInspector::chooseBackgroundType(int type)
{
    FHInvoiceTemplateClass *t = currentTemplate();
    if (!t || type < 0 || type > 3)
        return;
    t->setValueForKey(type, QStringLiteral("backgroundType"));
    if (FHInvoiceTemplateView *c = canvas()) {
        c->updateAllImagesAfterDelay();
        c->setNeedsDisplay(true);
    }
    layoutControls();
}

void QVTemplateEditorInspector::setGradientAngle(int degrees)
{
    FHInvoiceTemplateClass *t = currentTemplate();
    if (!t)
        return;
    t->setValueForKey(((degrees % 360) + 360) % 360, QStringLiteral("backgroundGradientAngle"));
    if (FHInvoiceTemplateView *c = canvas()) {
        c->updateAllImagesAfterDelay();
        c->setNeedsDisplay(true);
    }
    layoutControls();
}

void QVTemplateEditorInspector::setBackgroundColor(int well, const std::optional<platform::Color> &color)
{
    FHInvoiceTemplateView *c = canvas();
    if (!c)
        return;
    if (well == 1)
        c->changeBackground1(color);
    else
        c->changeBackground2(color);
    layoutControls();
}

bool QVTemplateEditorInspector::chooseBackgroundImageFile(const QString &path)
{
    // The picture reader refuses files that declare more pixels than the bounds.
    const platform::Image image = platform::Image::fromFile(path);
    if (!image.isValid())
        return false;
    if (FHInvoiceTemplateView *c = canvas())
        c->imageChanged(image);
    layoutControls();
    return true;
}

void QVTemplateEditorInspector::chooseImagePlacement(int placement)
{
    if (FHInvoiceTemplateView *c = canvas())
        c->imageTypeChanged(placement);
    layoutControls();
}

void QVTemplateEditorInspector::controlTextDidChange(platform::TextField *field)
{
    if (field == m_nameField.data())
        if (FHInvoiceTemplateView *c = canvas())
            c->nameTextDidChange(field->stringValue());
}

void QVTemplateEditorInspector::controlTextDidEndEditing(platform::TextField *field)
{
    if (field == m_nameField.data())
        if (FHInvoiceTemplateView *c = canvas())
            c->nameTextDidEndEditing(field->stringValue());
}

void QVTemplateEditorInspector::setFrame(const QRectF &frame)
{
    platform::View::setFrame(frame);
    layoutControls();
}

void QVTemplateEditorInspector::layoutControls()
{
    m_hits.clear();
    m_captions.clear();
    m_wells.clear();
    const double width = frame().width() - 2 * Margin;
    double y = 10;
    auto caption = [&](const QString &text) {
        m_captions.append({QRectF(Margin, y, width, 14), text});
        y += 16;
    };
    auto chips = [&](const QList<Hit> &row) {
        const double gap = 4;
        const double w = (width - gap * double(row.size() - 1)) / double(row.size());
        double x = Margin;
        for (Hit hit : row) {
            hit.rect = QRectF(x, y, w, 20);
            m_hits.append(hit);
            x += w + gap;
        }
        y += 26;
    };
    QPointer<QVTemplateEditorInspector> self(this);
    QVTemplateEditorController *controller = m_controller.data();

    caption(platform::localized(QStringLiteral("Templates")).toUpper());
    if (controller) {
        const platform::ObjectList &templates = controller->templates().arrangedObjects();
        const int selected = controller->templates().selectionIndex();
        const int first = std::clamp(selected - ShownTemplates + 1, 0, std::max(0, int(templates.size()) - ShownTemplates));
        for (int i = first; i < templates.size() && i < first + ShownTemplates; ++i) {
            auto *t = dynamic_cast<FHInvoiceTemplateClass *>(templates.at(i));
            Hit hit;
            hit.rect = QRectF(Margin, y, width, RowHeight - 2);
            hit.title = t ? t->coverTitle() : QString();
            hit.on = i == selected;
            hit.action = [controller, i] { controller->templateSelectionDidChange(i); };
            m_hits.append(hit);
            y += RowHeight;
        }
    }
    y += 4;
    chips({Hit{QRectF(), platform::localized(QStringLiteral("Add")), false, true,
               [controller] { if (controller) controller->addNewTemplate(); }},
           Hit{QRectF(), platform::localized(QStringLiteral("Duplicate")), false, true,
               [controller] { if (controller) controller->duplicate(); }},
           Hit{QRectF(), platform::localized(QStringLiteral("Delete")), false, m_deleteEnabled,
               [controller] { if (controller) controller->removeTemplate(); }}});

    caption(platform::localized(QStringLiteral("Name")).toUpper());
    if (m_nameField)
        m_nameField->setFrame(QRectF(Margin, y, width, 22));
    y += 30;

    FHInvoiceTemplateClass *t = currentTemplate();
    const int type = t ? t->valueForKey(QStringLiteral("backgroundType")).toInt() : 0;
    caption(platform::localized(QStringLiteral("Background")).toUpper());
    QList<Hit> types;
    const char *typeTitles[] = {"None", "Color", "Gradient", "Image"};
    for (int i = 0; i < 4; ++i)
        types.append(Hit{QRectF(), platform::localized(QString::fromLatin1(typeTitles[i])), type == i, t != nullptr,
                         [self, i] { if (self) self->chooseBackgroundType(i); }});
    chips(types);
    if (t && (type == 1 || type == 2)) {
        const double well = 40;
        m_wells.append({QRectF(Margin, y, well, 20), t->bgColor()});
        m_hits.append(Hit{QRectF(Margin, y, well, 20), QString(), false, true, [self] {
                              if (!self)
                                  return;
                              const QColor chosen = QColorDialog::getColor(Qt::white, self.data());
                              if (self && chosen.isValid())
                                  self->setBackgroundColor(1, platform::Color::fromQColor(chosen));
                          }});
        if (type == 2) {
            const int angle = t->valueForKey(QStringLiteral("backgroundGradientAngle")).toInt();
            m_wells.append({QRectF(Margin + well + 6, y, well, 20), t->bgColor2()});
            m_hits.append(Hit{QRectF(Margin + well + 6, y, well, 20), QString(), false, true, [self] {
                                  if (!self)
                                      return;
                                  const QColor chosen = QColorDialog::getColor(Qt::white, self.data());
                                  if (self && chosen.isValid())
                                      self->setBackgroundColor(2, platform::Color::fromQColor(chosen));
                              }});
            const double x = Margin + 2 * well + 12;
            const double rest = width - (x - Margin);
            const double w = (rest - 8) / 3;
            m_hits.append(Hit{QRectF(x, y, w, 20), QStringLiteral("\u21c4"), false, true, [self] {
                                  if (self && self->canvas())
                                      self->canvas()->swapBackgroundGradientColors();
                                  if (self)
                                      self->layoutControls();
                              }});
            m_hits.append(Hit{QRectF(x + w + 4, y, w, 20), QStringLiteral("%1\u00b0").arg(angle), false, true,
                              [self, angle] { if (self) self->setGradientAngle(angle + 45); }});
            m_hits.append(Hit{QRectF(x + 2 * w + 8, y, w, 20), QStringLiteral("\u21bb"), false, true,
                              [self, angle] { if (self) self->setGradientAngle(angle - 45); }});
        }
        y += 26;
    } else if (t && type == 3) {
        m_hits.append(Hit{QRectF(Margin, y, width, 20), platform::localized(QStringLiteral("Choose Image...")), false, true,
                          [self] {
                              if (!self)
                                  return;
                              const QString path = QFileDialog::getOpenFileName(
                                  self.data(), QString(), QString(),
                                  QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.svg)"));
                              if (self && !path.isEmpty())
                                  self->chooseBackgroundImageFile(path);
                          }});
        y += 26;
        const int placement = t->valueForKey(QStringLiteral("backgroundImageType")).toInt();
        QList<Hit> placements;
        const char *titles[] = {"Center", "Fit", "Inside", "Stretch"};
        for (int i = 0; i < 4; ++i)
            placements.append(Hit{QRectF(), platform::localized(QString::fromLatin1(titles[i])), placement == i, true,
                                  [self, i] { if (self) self->chooseImagePlacement(i); }});
        chips(placements);
    }

    caption(platform::localized(QStringLiteral("Table Style")).toUpper());
    QList<Hit> styles;
    for (int i = 0; i <= 4; ++i)
        styles.append(Hit{QRectF(), QString::number(i + 1), m_tableStyle == i, t != nullptr,
                          [controller, i] { if (controller) controller->selectStyleAtIndex(i); }});
    chips(styles);

    m_headersTop = y;
    QVTemplateHeadersTableView *headers = headersTableView();
    if (headers) {
        const int rows = headers->numberOfRows();
        if (rows > 0) {
            caption(platform::localized(QStringLiteral("Columns")).toUpper());
            const double available = frame().height() - PaletteHeight - y - 6;
            headers->setHidden(false);
            headers->setFrame(QRectF(Margin, y, width, std::max(0.0, std::min(available, rows * QVTemplateHeadersTableView::RowHeight))));
        } else {
            headers->setHidden(true);
        }
    }
    if (m_palette)
        m_palette->setFrame(QRectF(0, frame().height() - PaletteHeight, frame().width(), PaletteHeight));
    setNeedsDisplay(true);
}

void QVTemplateEditorInspector::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    gc->fillRect(bounds(), platform::Color::fromBytes(70, 82, 95), platform::CompositingOperation::SourceOver);
    gc->fillRect(QRectF(0, 0, 1, bounds().height()), platform::Color::fromBytes(40, 48, 56),
                 platform::CompositingOperation::SourceOver);
    const platform::TextAttributes caption = captionAttributes();
    for (const auto &entry : m_captions)
        platform::StyledText(entry.second, caption).drawInRect(entry.first);
    platform::TextAttributes label;
    label.font = platform::Font::systemFont(11);
    label.alignment = platform::TextAlignment::Center;
    for (const Hit &hit : m_hits) {
        if (hit.title.isEmpty())
            continue;
        gc->setFillColor(hit.on ? platform::Color::fromBytes(61, 133, 198) : platform::Color::fromBytes(95, 108, 122));
        platform::BezierPath::roundedRect(hit.rect, 4, 4).fill();
        label.color = hit.enabled ? platform::Color::white() : platform::Color::fromBytes(150, 158, 168);
        const double textHeight = platform::StyledText::sizeOfString(hit.title, label).height();
        platform::StyledText(hit.title, label)
            .drawInRect(QRectF(hit.rect.x() + 2, hit.rect.y() + (hit.rect.height() - textHeight) / 2, hit.rect.width() - 4,
                               textHeight + 1));
    }
    for (const auto &well : m_wells) {
        gc->fillRect(well.first, platform::Color::white(), platform::CompositingOperation::SourceOver);
        gc->fillRect(well.first.adjusted(2, 2, -2, -2), well.second, platform::CompositingOperation::SourceOver);
    }
}

void QVTemplateEditorInspector::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    for (const Hit &hit : m_hits)
        if (hit.rect.contains(point)) {
            if (hit.enabled && hit.action) {
                // The action may rebuild the controls: run a copy.
                const std::function<void()> action = hit.action;
                action();
            }
            return;
        }
}
