#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class FHImageChooserView;
class FHInvoiceElementsView;
class FHInvoiceTemplateClass;
class FHInvoiceTemplateView;
class QVButton;
class QVTemplateBackgroundView;
class QVTemplateBlueTextField;
class QVTemplateColorView;
class QVTemplateColorViewBig;
class QVTemplateEditorController;
class QVTemplateHeadersTableView;
class ZVButton;
class ZVLabel;
class ZVSpinner;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The bar beside the canvas: the template's name, its background (none, a
// colour, a gradient with its angle, a picture with its placement), the
// table style with the columns of the selected table, and the element
// palette. Its controls keep their places from the top left, except the
// table-style group, which keeps its distance to the bar's bottom edge and
// so moves when the background section makes the bar taller.
class QVTemplateEditorInspector : public platform::View {
    Q_OBJECT
public:
    static constexpr double ShortHeight = 666; // background None
    static constexpr double TallHeight = 732;  // every other background
    static constexpr double ControlsWidth = 200;
    static constexpr double PaletteWidth = 200;

    QVTemplateEditorInspector(const QRectF &frame, QVTemplateEditorController *controller);
    ~QVTemplateEditorInspector() override;

    bool isFlipped() const override { return true; }
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

    FHInvoiceElementsView *elementsView() const;
    QVTemplateHeadersTableView *headersTableView() const;

    // ---- Controls --------------------------------------------------------
    QVTemplateBlueTextField *nameField() const { return m_nameField; }
    QVTemplateBlueTextField *angleField() const { return m_angleField; }
    QVButton *backgroundTypeButton() const { return m_backtype; }
    QVButton *scaleBackgroundButton() const { return m_scaleButton; }
    ZVButton *chooseBackgroundButton() const { return m_chooseButton; }
    QVButton *styleButton() const { return m_styleButton; }
    QVTemplateColorViewBig *colorView() const { return m_colorView; }
    QVTemplateColorView *colorView1() const { return m_colorView1; }
    QVTemplateColorView *colorView2() const { return m_colorView2; }
    ZVButton *swapButton() const { return m_swapButton; }
    ZVSpinner *spinner() const { return m_spinner; }
    QVButton *gradientDownButton() const { return m_gradientDownButton; }
    QVButton *gradientRightButton() const { return m_gradientRightButton; }
    QVTemplateBackgroundView *backgroundImageView() const { return m_backgroundImageView; }
    FHImageChooserView *backgroundImage() const { return m_backgroundImage; }
    platform::Menu *backgroundMenu() const { return m_backgroundMenu.get(); }
    platform::Menu *scaleMenu() const { return m_scaleMenu.get(); }
    platform::Menu *styleMenu() const { return m_styleMenu.get(); }

    // What the layout's own type and scaling pop-ups, colour wells, angle
    // slider and angle text hold.
    int backgroundTypeIndex() const { return m_backgroundTypeIndex; }
    void setBackgroundTypeIndex(int index) { m_backgroundTypeIndex = index; }
    int backgroundImageTypeIndex() const { return m_backgroundImageTypeIndex; }
    void setBackgroundImageTypeIndex(int index) { m_backgroundImageTypeIndex = index; }
    std::optional<platform::Color> backgroundColor() const { return m_backgroundColor; }
    std::optional<platform::Color> backgroundColor2() const { return m_backgroundColor2; }
    void setBackgroundColors(const std::optional<platform::Color> &first, const std::optional<platform::Color> &second);
    bool isBackgroundColorHidden() const { return m_backgroundColorHidden; }
    bool isBackgroundColor2Hidden() const { return m_backgroundColor2Hidden; }
    QRectF backgroundColorFrame() const { return m_backgroundColorFrame; }
    int gradientSliderValue() const { return m_gradientSlider; }
    int gradientTextValue() const { return m_gradientText; }
    // The angle text as the layout's formatter shows it: "45°".
    QString gradientText() const;
    int tableStylesPopupIndex() const { return m_stylesPopupIndex; }
    double barHeight() const { return m_barHeight; }
    bool isDeleteEnabled() const { return m_deleteEnabled; }
    void setDeleteEnabled(bool enabled) { m_deleteEnabled = enabled; }
    bool animationsEnabled() const { return m_animationsEnabled; }
    void setAnimationsEnabled(bool on) { m_animationsEnabled = on; }

    // ---- Refresh ----------------------------------------------------------
    // Shows and hides the background controls for a type and sets them from
    // the current template.
    void updateInterface();
    void reflectIndex(int type);
    // The column table shows another element: it takes the room its rows need.
    void headersTableChanged();

    // ---- Background ---------------------------------------------------------
    void backgroundNoneSelected();
    void backgroundColorSelected();
    void backgroundGradientSelected();
    void backgroundImageSelected();
    // With no type the stored type of the shown template is taken.
    void backgroundTypeChanged(std::optional<int> type);
    void toBackground(int type);
    void showBackgroundMenu();
    void scaleBackgroundMenu();
    // Stores the tag of the chosen scaling item.
    void scaleSelected(int tag);
    void chooseBackgroundClicked();
    // Reads a picture file within the picture bounds; false when it is none.
    bool chooseBackgroundImageFile(const QString &path);

    // ---- Colours and angle -------------------------------------------------
    void colorChanged();
    void colorChanged1();
    void colorChanged2();
    void swapGradientColors();
    void spinnerChanged();
    void gradientDown();
    void gradientRight();
    void gradientSliderAction(int sliderValue);
    // The angle field's text ended editing.
    void angleEntered();
    void gradientTFChanged(int value);
    static int sliderValueForAngle(int angle);
    static int angleForSliderValue(int sliderValue);

    // ---- Table style ----------------------------------------------------------
    void showStyleMenu();
    // The style's name on the button and its menu check mark.
    void showTableStyle(int style);
    void setTableStylesPopupIndex(int index) { m_stylesPopupIndex = index; }

    // ---- Name -------------------------------------------------------------------
    void nameEntered();

private:
    void buildControls();
    void layoutControls();
    void setBarHeight(double height);
    void menuItemChosen(platform::MenuItem *item);
    void storeAngle(int angle);
    void chooseBackgroundType(int type, double height);
    FHInvoiceTemplateView *canvas() const;
    FHInvoiceTemplateClass *currentTemplate() const;
    QVButton *makeDropDown(const QRectF &frame);

    QPointer<QVTemplateEditorController> m_controller;
    QVTemplateBlueTextField *m_nameField = nullptr;
    QVTemplateBlueTextField *m_angleField = nullptr;
    ZVLabel *m_nameLabel = nullptr;
    ZVLabel *m_backgroundLabel = nullptr;
    ZVLabel *m_tableStyleLabel = nullptr;
    QVButton *m_backtype = nullptr;
    ZVButton *m_chooseButton = nullptr;
    QVButton *m_scaleButton = nullptr;
    QVTemplateColorViewBig *m_colorView = nullptr;
    QVTemplateColorView *m_colorView1 = nullptr;
    QVTemplateColorView *m_colorView2 = nullptr;
    ZVButton *m_swapButton = nullptr;
    ZVSpinner *m_spinner = nullptr;
    QVButton *m_gradientDownButton = nullptr;
    QVButton *m_gradientRightButton = nullptr;
    QVButton *m_styleButton = nullptr;
    QVTemplateBackgroundView *m_backgroundImageView = nullptr;
    FHImageChooserView *m_backgroundImage = nullptr;
    QPointer<platform::View> m_headers;
    QPointer<platform::View> m_palette;
    std::unique_ptr<platform::Menu> m_backgroundMenu;
    std::unique_ptr<platform::Menu> m_scaleMenu;
    std::unique_ptr<platform::Menu> m_styleMenu;

    int m_backgroundTypeIndex = 0;
    int m_backgroundImageTypeIndex = 0;
    std::optional<platform::Color> m_backgroundColor = platform::Color::white();
    std::optional<platform::Color> m_backgroundColor2 = platform::Color::white();
    bool m_backgroundColorHidden = true;
    bool m_backgroundColor2Hidden = true;
    QRectF m_backgroundColorFrame;
    int m_gradientSlider = 90;
    int m_gradientText = 0;
    int m_stylesPopupIndex = 0;
    double m_barHeight = ShortHeight;
    bool m_deleteEnabled = false;
    bool m_animationsEnabled = false;
};
