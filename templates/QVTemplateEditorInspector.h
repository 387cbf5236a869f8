#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class FHInvoiceElementsView;
class FHInvoiceTemplateClass;
class FHInvoiceTemplateView;
#include "templates/QVTemplateEditorController.h"
class QVTemplateHeadersTableView;


// The bar beside the canvas: the template list with the add, duplicate and
// delete commands, the template name, the background (none, a colour, a
// gradient with its angle, a picture with its placement), the table style,
// the columns of the selected table and the element palette.
class QVTemplateEditorInspector : public platform::View, public platform::TextFieldDelegate {
public:
    QVTemplateEditorInspector(const QRectF &frame, QVTemplateEditorController *controller);
    ~QVTemplateEditorInspector() override;

    bool isFlipped() const override { return true; }

    FHInvoiceElementsView *elementsView() const;
    QVTemplateHeadersTableView *headersTableView() const;
    platform::TextField *nameField() const { return m_nameField.data(); }

    // Shows the template's name and background.
    void refresh(FHInvoiceTemplateClass *invoiceTemplate);
    void reloadTemplateList();
    void setDeleteEnabled(bool enabled);
    bool isDeleteEnabled() const { return m_deleteEnabled; }
    void showTableStyle(int style);

    // The commands of the controls, also for the keyboard and for tests.
    void chooseBackgroundType(int type);
    void setGradientAngle(int degrees);
    void setBackgroundColor(int well, const std::optional<platform::Color> &color);
    // Reads a picture file within the picture bounds; false when it is none.
    bool chooseBackgroundImageFile(const QString &path);
    void chooseImagePlacement(int placement);

    void controlTextDidChange(platform::TextField *field) override;
    void controlTextDidEndEditing(platform::TextField *field) override;

    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;

private:
    struct Hit {
        QRectF rect;
        QString title;
        bool on = false;
        bool enabled = true;
        std::function<void()> action;
    };
    void layoutControls();
    FHInvoiceTemplateView *canvas() const;
    FHInvoiceTemplateClass *currentTemplate() const;

    QPointer<QVTemplateEditorController> m_controller;
    QPointer<platform::TextField> m_nameField;
    QPointer<platform::View> m_headers;
    QPointer<platform::View> m_palette;
    QList<Hit> m_hits;
    QList<QPair<QRectF, QString>> m_captions;
    QList<QPair<QRectF, platform::Color>> m_wells;
    bool m_deleteEnabled = false;
    int m_tableStyle = 0;
    double m_headersTop = 0;
};
