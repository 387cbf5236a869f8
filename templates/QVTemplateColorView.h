#pragma once

#include "kit/ZVActionList.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QColorDialog;

// A colour well of the template background inspector: it shows its colour
// inside a frame, opens the shared colour panel when clicked and takes the
// colours the user picks there, telling colorChangedAction each time.
class QVTemplateColorView : public platform::View {
    Q_OBJECT
public:
    explicit QVTemplateColorView(const QRectF &frame = QRectF());
    ~QVTemplateColorView() override;

    // None: the well shows no colour.
    std::optional<platform::Color> color() const { return m_color; }
    // Also moves the shared panel to the colour while this well is the one
    // the panel reports to.
    void setColor(const std::optional<platform::Color> &color);
    ZVActionList *colorChangedAction() const { return m_colorChangedAction.get(); }

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    // The panel's colour changed: the well takes it and tells its list.
    void changeColor(const platform::Color &color);
    void drawRect(const QRectF &dirtyRect) override;

    // The one colour panel of the application, made on first use.
    static QColorDialog *colorPanel();
    static bool colorPanelExists();
    // The well the panel reports to (the last one clicked), if it still lives.
    static QVTemplateColorView *panelClient();
    // Whom the panel reports to while no well is its client (the editor's
    // colour command); opening the panel from the editor clears the client.
    using PanelTarget = std::function<void(const platform::Color &color)>;
    static void setPanelTarget(QObject *owner, PanelTarget target);
    static void clearPanelClient();

protected:
    QRectF colorRect() const;

private:
    std::optional<platform::Color> m_color;
    std::unique_ptr<ZVActionList> m_colorChangedAction;
};
