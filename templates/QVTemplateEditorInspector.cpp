/*
 * Builds and runs the side panel that edits a template's name, background and table style, with a
 * palette of elements to its right. Control callbacks store the background type and gradient angle
 * in the current template directly, while colours, picture and scaling go through the canvas, and
 * the name and table style through the controller. updateInterface works the other way, loading
 * the template's values into the controls. Which background controls are visible depends on the
 * type index (0 none, 1 colour, 2 gradient, 3 image), and the height of the bar, kept in
 * m_barHeight, moves the table-style group up and down. The menus and controls must exist before
 * the first layout or refresh, so the constructor builds first and lays out second.
 */
#include "templates/QVTemplateEditorInspector.h"

#include "templates/FHImageChooserView.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateBackgroundView.h"
#include "templates/QVTemplateBlueTextField.h"
#include "templates/QVTemplateColorView.h"
#include "templates/QVTemplateColorViewBig.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateHeadersTableView.h"

#include "controls/QVTextField.h"
#include "kit/QVButton.h"
#include "kit/ZVAction.h"
#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVSpinner.h"
#include "kit/ZVTextField.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

using platform::Color;
using platform::Image;

// Autoresizing "flexible left margin and flexible bottom distance": the
// table-style group follows the bar's bottom edge.
constexpr double TableStyleLabelY = 449;
// These positions hold for a bar of ShortHeight; layoutControls adds the extra height of a taller
// bar to them.
constexpr double StyleButtonY = 450;
constexpr double HeadersY = 483;

// The index is the background type stored in the template, and also the menu tag minus 100, so the
// order must not change on its own.
const char *const BackgroundTitles[] = {"None", "Color", "Gradient", "Image"};
const char *const ScaleTitles[] = {"Center", "Scale To Fit", "Scale To Fit Inside", "Stretch To Fit"};
// Captions for the button itself, index for index with ScaleTitles, which fills the menu. A new
// scaling mode needs an entry in both.
const char *const ScaleButtonTitles[] = {"Center", "Scale To Fit", "Fit Inside", "Strech"};

// Wraps a plain callback as an action on a control's action list, so that each control can be
// wired with a lambda instead of a named selector.
void onAction(ZVActionList *list, QObject *owner, std::function<void()> call)
{
    ZVAction::Selector selector;
    selector.name = QByteArrayLiteral("inspector");
    // The lambdas passed in capture a raw this. The QPointer turns null when the owner is
    // destroyed, so an action that fires later does nothing instead of touching a dead object.
    QPointer<QObject> guard(owner);
    selector.call = [guard, call = std::move(call)](QObject *, QObject *) {
        if (guard)
            call();
        return true;
    };
    list->addAction(ZVAction::actionFromTarget(owner, selector));
}

// The returned label has no parent yet; the caller has to add it to a view. The text is used as
// the localization key, so pass the unlocalized string.
ZVLabel *sectionLabel(const QString &text, double y)
{
    auto *label = new ZVLabel(QRectF(11, y, 550, 22));
    label->setHorizontalAlignment(0);
    label->setFont(ZVFonts::myriadProRegularWithSize(12));
    label->setColor(Color::deviceRGB(1, 1, 1, 1));
    label->setShadowColor(Color::deviceRGB(0, 0, 0, 0.35));
    label->setText(platform::localized(text));
    return label;
}

// Styles count from 0 in the code and from 1 on screen: style 0 reads "Style 1". The number is
// inserted before the lookup, so each style is a localization key of its own.
QString styleName(int style)
{
    return platform::localized(QStringLiteral("Style %1").arg(style + 1));
}

} // namespace

QVTemplateEditorInspector::QVTemplateEditorInspector(const QRectF &frame, QVTemplateEditorController *controller)
    : platform::View(frame), m_controller(controller)
{
    buildControls();
    layoutControls();
}

QVTemplateEditorInspector::~QVTemplateEditorInspector() = default;

// Creates the shared look of the background, scaling and table-style buttons. The caption is left
// empty here, and the right border of 18 keeps it clear of the button's right end. The caller adds
// the button to the view.
QVButton *QVTemplateEditorInspector::makeDropDown(const QRectF &frame)
{
    auto *button = new QVButton(frame);
    button->setImage(Image::named(QStringLiteral("dropdown_button.png")));
    button->setPressedImage(Image::named(QStringLiteral("dropdown_button_selected.png")));
    if (ZVLabel *title = button->label()) {
        title->setColor(Color::deviceRGB(1, 1, 1, 1));
        title->setShadowColor(Color::deviceRGB(0, 0, 0, 0));
        ZVGUI::setRightBorder(18, title);
    }
    return button;
}

void QVTemplateEditorInspector::buildControls()
{
    // The menus of the background type, the picture scaling and the table style.
    m_backgroundMenu = std::make_unique<platform::Menu>();
    // Tags carry the choice to menuItemChosen: 100 to 103 for the background, 200 to 203 for
    // scaling, and from 300 for table styles. The three menus share that one handler, so their
    // ranges must not overlap.
    for (int i = 0; i < 4; ++i) {
        auto *item = new platform::MenuItem(platform::localized(QString::fromLatin1(BackgroundTitles[i])));
        item->setTag(100 + i);
        m_backgroundMenu->addItem(item);
    }
    m_scaleMenu = std::make_unique<platform::Menu>();
    for (int i = 0; i < 4; ++i) {
        auto *item = new platform::MenuItem(platform::localized(QString::fromLatin1(ScaleTitles[i])));
        item->setTag(200 + i);
        m_scaleMenu->addItem(item);
    }
    m_styleMenu = std::make_unique<platform::Menu>();
    // LastStyle is itself a valid style, hence the inclusive bound; menuItemChosen and
    // showTableStyle use the same limit.
    for (int i = 0; i <= FHInvoiceElementClass::LastStyle; ++i) {
        auto *item = new platform::MenuItem(styleName(i));
        item->setTag(300 + i);
        m_styleMenu->addItem(item);
    }
    for (platform::Menu *menu : {m_backgroundMenu.get(), m_scaleMenu.get(), m_styleMenu.get()}) {
        // The items are answered here, not along the responder chain.
        menu->setAutoenablesItems(false);
        // Connecting to this as receiver ends the connection automatically when the inspector is
        // destroyed.
        connect(menu, &platform::Menu::itemChosen, this, &QVTemplateEditorInspector::menuItemChosen);
    }

    m_nameField = new QVTemplateBlueTextField(QRectF(62, 13, 127, 30));
    addSubview(m_nameField);
    // The name is passed on when editing ends, not at each keystroke.
    onAction(m_nameField->field()->endEditingActions(), this, [this] { nameEntered(); });
    m_nameLabel = sectionLabel(QStringLiteral("Name"), 18);
    addSubview(m_nameLabel);
    m_backgroundLabel = sectionLabel(QStringLiteral("Background"), 73);
    addSubview(m_backgroundLabel);

    m_backtype = makeDropDown(QRectF(86, 73, 98, 21));
    addSubview(m_backtype);
    onAction(m_backtype->clickActions(), this, [this] { showBackgroundMenu(); });

    // The picture: its thumbnail, and over it the well that takes double clicks.
    m_backgroundImageView = new QVTemplateBackgroundView(QRectF(14, 111, 62, 52));
    m_backgroundImageView->setHidden(true);
    addSubview(m_backgroundImageView);
    // The chooser sits 4 units inside the 62 by 52 thumbnail view on each side, giving 54 by 44.
    // It is added after the thumbnail so that it lies on top.
    m_backgroundImage = new FHImageChooserView(QRectF(18, 115, 54, 44));
    m_backgroundImage->setImageScaling(platform::ImageView::Scaling::AxesIndependently);
    m_backgroundImage->setHidden(true);
    addSubview(m_backgroundImage);
    // A picture picked in the well goes straight to the canvas; without a controller or canvas it
    // stays in the well alone.
    onAction(m_backgroundImage->imageChosenActions(), this, [this] {
        if (FHInvoiceTemplateView *c = canvas())
            c->imageChanged(m_backgroundImage->image());
    });

    auto *choose = new QVButton(QRectF(86, 143, 98, 21));
    choose->setImage(Image::named(QStringLiteral("choose-button.png")));
    choose->setPressedImage(Image::named(QStringLiteral("choose-button_selected.png")));
    if (ZVLabel *title = choose->label()) {
        title->setFont(ZVFonts::myriadProRegularWithSize(12));
        title->setColor(Color::deviceRGB(1, 1, 1, 1));
        title->setShadowColor(Color::deviceRGB(0, 0, 0, 0));
        title->setText(platform::localized(QStringLiteral("Choose")));
    }
    m_chooseButton = choose;
    m_chooseButton->setHidden(true);
    addSubview(m_chooseButton);
    onAction(m_chooseButton->clickActions(), this, [this] { chooseBackgroundClicked(); });

    m_scaleButton = makeDropDown(QRectF(86, 111, 98, 21));
    m_scaleButton->setHidden(true);
    addSubview(m_scaleButton);
    onAction(m_scaleButton->clickActions(), this, [this] { scaleBackgroundMenu(); });

    // The single large well and the two gradient wells share one area: the large one spans y 111
    // to 163, the small ones 111 to 135 and 139 to 163. They must therefore never be shown
    // together, which reflectIndex ensures by tying them to different types.
    m_colorView = new QVTemplateColorViewBig(QRectF(14, 111, 62, 52));
    m_colorView->setHidden(true);
    addSubview(m_colorView);
    onAction(m_colorView->colorChangedAction(), this, [this] { colorChanged(); });
    m_colorView1 = new QVTemplateColorView(QRectF(14, 111, 62, 24));
    m_colorView1->setHidden(true);
    addSubview(m_colorView1);
    onAction(m_colorView1->colorChangedAction(), this, [this] { colorChanged1(); });
    m_colorView2 = new QVTemplateColorView(QRectF(14, 139, 62, 24));
    m_colorView2->setHidden(true);
    addSubview(m_colorView2);
    onAction(m_colorView2->colorChangedAction(), this, [this] { colorChanged2(); });

    m_swapButton = new ZVButton(QRectF(86, 125, 8, 25));
    m_swapButton->setImage(Image::named(QStringLiteral("gradient_switch.png")));
    m_swapButton->setPressedImage(Image::named(QStringLiteral("gradient_switch_selected.png")));
    m_swapButton->setHidden(true);
    addSubview(m_swapButton);
    onAction(m_swapButton->clickActions(), this, [this] { swapGradientColors(); });

    m_spinner = new ZVSpinner(QRectF(108, 125, 23, 24));
    m_spinner->setBackgroundImage(Image::named(QStringLiteral("gradient_rotate_circle.png")));
    m_spinner->setSpinImage(Image::named(QStringLiteral("gradient_rotate_point.png")));
    m_spinner->setRadius(6);
    // A starting value that lasts until updateInterface loads the template's
    // backgroundGradientAngle.
    m_spinner->setAngle(30);
    m_spinner->setHidden(true);
    addSubview(m_spinner);
    onAction(m_spinner->valueChangedActions(), this, [this] { spinnerChanged(); });

    m_gradientDownButton = new QVButton(QRectF(145, 110, 20, 21));
    m_gradientDownButton->setImage(Image::named(QStringLiteral("gradient_vertical.png")));
    m_gradientDownButton->setPressedImage(Image::named(QStringLiteral("gradient_vertical_selected.png")));
    m_gradientDownButton->setHidden(true);
    addSubview(m_gradientDownButton);
    onAction(m_gradientDownButton->clickActions(), this, [this] { gradientDown(); });
    m_gradientRightButton = new QVButton(QRectF(164, 110, 20, 21));
    m_gradientRightButton->setImage(Image::named(QStringLiteral("gradient_horizontal.png")));
    m_gradientRightButton->setPressedImage(Image::named(QStringLiteral("gradient_horizontal_selected.png")));
    m_gradientRightButton->setHidden(true);
    addSubview(m_gradientRightButton);
    onAction(m_gradientRightButton->clickActions(), this, [this] { gradientRight(); });

    m_angleField = new QVTemplateBlueTextField(QRectF(141, 135, 48, 30));
    // Restricts typing to integer characters; the range is checked later in gradientTFChanged.
    m_angleField->field()->setAvailableCharacters(ZVTextField::intCharacters());
    m_angleField->setHidden(true);
    addSubview(m_angleField);
    onAction(m_angleField->field()->endEditingActions(), this, [this] { angleEntered(); });

    m_tableStyleLabel = sectionLabel(QStringLiteral("Table Style"), TableStyleLabelY);
    addSubview(m_tableStyleLabel);
    m_styleButton = makeDropDown(QRectF(86, StyleButtonY, 98, 21));
    addSubview(m_styleButton);
    onAction(m_styleButton->clickActions(), this, [this] { showStyleMenu(); });
    // Needs both m_styleMenu and m_styleButton, since it ticks an item and sets the caption, so it
    // cannot move further up.
    showTableStyle(0);

    m_headers = new QVTemplateHeadersTableView(QRectF(12, HeadersY, 176, 160));
    addSubview(m_headers);
    m_palette = new FHInvoiceElementsView(QRectF(ControlsWidth, 0, PaletteWidth, 330));
    addSubview(m_palette);
}

// Gives null when the palette is gone or is of another type, so callers have to check the result.
FHInvoiceElementsView *QVTemplateEditorInspector::elementsView() const
{
    return dynamic_cast<FHInvoiceElementsView *>(m_palette.data());
}

QVTemplateHeadersTableView *QVTemplateEditorInspector::headersTableView() const
{
    return dynamic_cast<QVTemplateHeadersTableView *>(m_headers.data());
}

// Null without a controller, and possibly null with one, which is why callers test it before each
// use.
FHInvoiceTemplateView *QVTemplateEditorInspector::canvas() const
{
    return m_controller ? m_controller->templateView() : nullptr;
}

FHInvoiceTemplateClass *QVTemplateEditorInspector::currentTemplate() const
{
    return m_controller ? m_controller->currentTemplate() : nullptr;
}

// Resizing must run the layout again because the headers table and the palette take their heights
// from the frame.
void QVTemplateEditorInspector::setFrame(const QRectF &frame)
{
    platform::View::setFrame(frame);
    layoutControls();
}

// The table's height and visibility depend on its number of rows, so a change of rows needs a new
// layout.
void QVTemplateEditorInspector::headersTableChanged()
{
    layoutControls();
}

// Changes only the height that the layout works from; the inspector's own frame stays as it is.
void QVTemplateEditorInspector::setBarHeight(double height)
{
    m_barHeight = height;
    layoutControls();
}

// Recomputes frames from the constants and m_barHeight rather than from the current frames, so
// repeated calls do not add up. The null checks let it run while a control is absent.
void QVTemplateEditorInspector::layoutControls()
{
    // The table-style group keeps its distance to the bar's bottom edge.
    const double dy = m_barHeight - ShortHeight;
    if (m_tableStyleLabel)
        m_tableStyleLabel->setFrame(QRectF(11, TableStyleLabelY + dy, 550, 22));
    if (m_styleButton)
        m_styleButton->setFrame(QRectF(86, StyleButtonY + dy, 98, 21));
    // The table is as tall as its rows but stops 8 units above the inspector's lower end. With a
    // short bar and a frame 700 high, the room is 700 - 483 - 8 = 209, so longer tables are cut to
    // 209. In a frame too low for the table the room is clamped to 0 instead of going negative.
    if (QVTemplateHeadersTableView *headers = headersTableView()) {
        const double top = HeadersY + dy;
        const double rows = headers->numberOfRows() * QVTemplateHeadersTableView::RowHeight;
        const double room = std::max(0.0, frame().height() - top - 8);
        headers->setFrame(QRectF(12, top, 176, std::min(room, std::max(rows, 0.0))));
        headers->setHidden(headers->numberOfRows() == 0);
    }
    // The palette fills the full height but never drops below 330, even if the inspector is lower
    // than that.
    if (m_palette)
        m_palette->setFrame(QRectF(ControlsWidth, 0, PaletteWidth, std::max(330.0, frame().height())));
    setNeedsDisplay(true);
}

void QVTemplateEditorInspector::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const QRectF b = bounds();
    // The base fill has to come first, as the edge lines and rules are painted over it.
    gc->fillRect(b, Color::fromBytes(70, 82, 95), platform::CompositingOperation::SourceOver);
    gc->fillRect(QRectF(0, 0, 1, b.height()), Color::fromBytes(40, 48, 56), platform::CompositingOperation::SourceOver);
    gc->fillRect(QRectF(ControlsWidth, 0, 1, b.height()), Color::fromBytes(52, 62, 73),
                 platform::CompositingOperation::SourceOver);
    // Thin rules between the sections.
    const Color rule = Color::fromBytes(58, 68, 80);
    gc->fillRect(QRectF(8, 58, ControlsWidth - 16, 1), rule, platform::CompositingOperation::SourceOver);
    // This rule moves with the table-style group, 12 units above its label: at y 437 for a short
    // bar. It repeats the offset from layoutControls, so the two must change together.
    gc->fillRect(QRectF(8, TableStyleLabelY + (m_barHeight - ShortHeight) - 12, ControlsWidth - 16, 1), rule,
                 platform::CompositingOperation::SourceOver);
}

// Records the colours without touching the wells, the template or the canvas. An empty optional
// means that no colour is known.
void QVTemplateEditorInspector::setBackgroundColors(const std::optional<platform::Color> &first,
                                                    const std::optional<platform::Color> &second)
{
    m_backgroundColor = first;
    m_backgroundColor2 = second;
}

QString QVTemplateEditorInspector::gradientText() const
{
    // "###°;0°;###°": no sign in any pattern.
    return QStringLiteral("%1\u00b0").arg(std::abs(m_gradientText));
}

// ---- Refresh ----------------------------------------------------------------------

void QVTemplateEditorInspector::reflectIndex(int type)
{
    // Shows the controls of one type and hides those of the others; a type outside 1 to 3 hides
    // them all. It changes visibility and the recorded colour frame, not the template or the bar
    // height.
    const bool color = type == 1;
    const bool gradient = type == 2;
    const bool image = type == 3;
    m_backgroundImageView->setHidden(!image);
    m_backgroundImage->setHidden(!image);
    m_scaleButton->setHidden(!image);
    // For none and image the colour frame keeps its last value, which does no harm because the
    // hidden flags are set just below.
    if (color)
        m_backgroundColorFrame = QRectF(20, 19, 66, 66);
    else if (gradient)
        m_backgroundColorFrame = QRectF(20, 55, 66, 30);
    m_backgroundColorHidden = !(color || gradient);
    m_backgroundColor2Hidden = !gradient;
    m_colorView->setHidden(!color);
    m_colorView1->setHidden(!gradient);
    m_colorView2->setHidden(!gradient);
    // The angle controls follow the second colour, the choose button the image well.
    for (platform::View *view : std::initializer_list<platform::View *>{
             m_swapButton, m_spinner, m_gradientDownButton, m_gradientRightButton, m_angleField})
        view->setHidden(m_backgroundColor2Hidden);
    // Reads the visibility set above, so it has to come after m_backgroundImage has been shown or
    // hidden.
    m_chooseButton->setHidden(m_backgroundImage->isHidden());
}

void QVTemplateEditorInspector::updateInterface()
{
    // The local index falls back to 0 so that it can be used on the title array and the menu; the
    // member keeps its out-of-range value.
    int t = m_backgroundTypeIndex;
    if (t < 0 || t > 3)
        t = 0;
    reflectIndex(t);
    // Called without a type, this follows the type stored in the template and sets the bar height
    // to match. It runs after reflectIndex, so where the two touch the same controls the stored
    // type wins. An index outside 0 to 3 leaves the bar alone.
    if (m_backgroundTypeIndex >= 0 && m_backgroundTypeIndex <= 3)
        backgroundTypeChanged(std::nullopt);
    // Ticks are cleared on both menus before one item is set, as nothing here unticks the previous
    // choice by itself.
    for (platform::MenuItem *item : m_backgroundMenu->items())
        item->setState(platform::MenuItem::OffState);
    for (platform::MenuItem *item : m_scaleMenu->items())
        item->setState(platform::MenuItem::OffState);
    m_backgroundMenu->itemAtIndex(t)->setState(platform::MenuItem::OnState);
    m_backtype->label()->setText(platform::localized(QString::fromLatin1(BackgroundTitles[t])));

    FHInvoiceTemplateClass *invoiceTemplate = currentTemplate();
    // A field being edited is left alone, otherwise a refresh would wipe out what the user is
    // typing. The angle field below is treated the same way.
    if (m_nameField && !QVTextField::isFieldFocused(m_nameField->field()))
        m_nameField->field()->setStringValue(invoiceTemplate ? invoiceTemplate->coverTitle() : QString());
    // Without a template the remaining controls keep their last values; the type and the name have
    // already been updated.
    if (!invoiceTemplate) {
        setNeedsDisplay(true);
        return;
    }
    // An unknown scaling value is shown as Center, index 0, while m_backgroundImageTypeIndex keeps
    // the number as stored. For example, 7 ticks Center but is remembered as 7.
    const int scaling = invoiceTemplate->valueForKey(QStringLiteral("backgroundImageType")).toInt();
    const int shown = scaling >= 1 && scaling <= 3 ? scaling : 0;
    m_scaleMenu->itemAtIndex(shown)->setState(platform::MenuItem::OnState);
    m_scaleButton->label()->setText(platform::localized(QString::fromLatin1(ScaleButtonTitles[shown])));
    m_backgroundImageTypeIndex = scaling;

    const Color first = invoiceTemplate->bgColor();
    const Color second = invoiceTemplate->bgColor2();
    m_backgroundColor = first;
    m_colorView->setColor(first);
    m_colorView1->setColor(first);
    m_backgroundColor2 = second;
    m_colorView2->setColor(second);

    Image picture = invoiceTemplate->bgImage();
    // The flipped flag is cleared on a copy, not on the picture obtained from the template. The
    // well gets the full picture and the thumbnail view a version resized to 58 by 47.
    if (picture.isValid()) {
        picture = picture.copy();
        picture.setFlipped(false);
        m_backgroundImage->setImage(picture);
        m_backgroundImageView->setImage(ZVGraphics::resizeImage(picture, QSizeF(58, 47)));
    } else {
        m_backgroundImage->setImage(Image());
        m_backgroundImageView->setImage(Image());
    }
    m_backgroundImageView->setNeedsDisplay(true);

    // One stored angle feeds four places: the spinner, the number behind gradientText, the text
    // field and the slider position.
    const int angle = invoiceTemplate->valueForKey(QStringLiteral("backgroundGradientAngle")).toInt();
    m_spinner->setAngle(angle);
    m_gradientText = angle;
    if (!QVTextField::isFieldFocused(m_angleField->field()))
        m_angleField->field()->setStringValue(QString::number(angle));
    m_gradientSlider = sliderValueForAngle(angle);
    setNeedsDisplay(true);
}

// ---- Background ---------------------------------------------------------------------

void QVTemplateEditorInspector::chooseBackgroundType(int type, double height)
{
    // Shared path of the four background choices. It stores the type first and refreshes
    // afterwards, because updateInterface takes the type back from the template to set the bar
    // height.
    FHInvoiceTemplateClass *invoiceTemplate = currentTemplate();
    // Must be read before the new type is stored. Going from gradient to none, previous is 2, and
    // the last step uses it to show the gradient controls again; read later it would be 0.
    const int previous = invoiceTemplate ? invoiceTemplate->valueForKey(QStringLiteral("backgroundType")).toInt() : 0;
    setBarHeight(height);
    m_backgroundTypeIndex = type;
    if (invoiceTemplate)
        invoiceTemplate->setValueForKey(type, QStringLiteral("backgroundType"));
    if (FHInvoiceTemplateView *c = canvas()) {
        c->setNeedsDisplay(true);
        c->updateAllImagesAfterDelay();
    }
    // Guards the step after the refresh: if the inspector is destroyed during updateInterface,
    // self is null and reflectIndex is not called.
    QPointer<QVTemplateEditorInspector> self(this);
    updateInterface();
    // Choosing None leaves the previous type's controls up while the bar
    // shrinks; the next refresh takes them down.
    if (self && type == 0)
        reflectIndex(previous);
}

void QVTemplateEditorInspector::backgroundNoneSelected()
{
    chooseBackgroundType(0, ShortHeight);
}

void QVTemplateEditorInspector::backgroundColorSelected()
{
    chooseBackgroundType(1, TallHeight);
}

void QVTemplateEditorInspector::backgroundGradientSelected()
{
    chooseBackgroundType(2, TallHeight);
}

void QVTemplateEditorInspector::backgroundImageSelected()
{
    chooseBackgroundType(3, TallHeight);
}

// Adjusts colour flags, image well and bar height to the given type, or to the stored one if none
// is given. With neither a type nor a template it acts as type 0 and the bar becomes short.
void QVTemplateEditorInspector::backgroundTypeChanged(std::optional<int> type)
{
    FHInvoiceTemplateClass *invoiceTemplate = currentTemplate();
    const int stored = invoiceTemplate ? invoiceTemplate->valueForKey(QStringLiteral("backgroundType")).toInt() : 0;
    const int t = type ? *type : stored;
    // The layout's own wells and pop-ups.
    if (t == 1) {
        m_backgroundColorFrame = QRectF(20, 19, 66, 66);
        m_backgroundColorHidden = false;
        m_backgroundColor2Hidden = true;
    } else if (t == 2) {
        m_backgroundColorFrame = QRectF(20, 55, 66, 30);
        m_backgroundColorHidden = false;
        m_backgroundColor2Hidden = false;
    } else {
        m_backgroundColorHidden = true;
        m_backgroundColor2Hidden = true;
    }
    m_backgroundImage->setHidden(t != 3);
    setBarHeight(t == 0 ? ShortHeight : TallHeight);
    for (platform::View *view : std::initializer_list<platform::View *>{m_swapButton, m_angleField})
        view->setHidden(m_backgroundColor2Hidden);
    m_chooseButton->setHidden(m_backgroundImage->isHidden());
    // The type can differ from the stored one only if the caller passed it in, so a plain refresh
    // from updateInterface never writes to the template.
    if (invoiceTemplate && t != stored) {
        invoiceTemplate->setValueForKey(t, QStringLiteral("backgroundType"));
        if (FHInvoiceTemplateView *c = canvas()) {
            c->setNeedsDisplay(true);
            if (type)
                c->updateAllImagesAfterDelay();
        }
    }
}

// Shows the controls for a type and stores it if it is new. The bar height and
// m_backgroundTypeIndex are not changed here, unlike in chooseBackgroundType.
void QVTemplateEditorInspector::toBackground(int type)
{
    reflectIndex(type);
    FHInvoiceTemplateClass *invoiceTemplate = currentTemplate();
    // Returning on an unchanged type avoids a needless write and a redraw of the canvas and its
    // images.
    if (!invoiceTemplate || invoiceTemplate->valueForKey(QStringLiteral("backgroundType")).toInt() == type)
        return;
    invoiceTemplate->setValueForKey(type, QStringLiteral("backgroundType"));
    if (FHInvoiceTemplateView *c = canvas()) {
        c->setNeedsDisplay(true);
        c->updateAllImagesAfterDelay();
    }
}

void QVTemplateEditorInspector::showBackgroundMenu()
{
    // Below the button, whatever the mouse does.
    m_backgroundMenu->popUpMenuPositioningItem(nullptr, QPointF(0, m_backtype->bounds().height()), m_backtype);
}

void QVTemplateEditorInspector::scaleBackgroundMenu()
{
    // The context menu is opened with the event being handled; if no application object exists, a
    // default event takes its place.
    const platform::Application *application = platform::Application::existing();
    const platform::Event event = application ? application->currentEvent() : platform::Event();
    platform::Menu::popUpContextMenu(m_scaleMenu.get(), event, m_scaleButton);
}

// Takes the scaling index 0 to 3, as menuItemChosen has already subtracted 200. The canvas handles
// the change; the tick and the button caption follow at the next updateInterface.
void QVTemplateEditorInspector::scaleSelected(int tag)
{
    if (FHInvoiceTemplateView *c = canvas())
        c->imageTypeChanged(tag);
}

void QVTemplateEditorInspector::chooseBackgroundClicked()
{
    m_backgroundImage->showOpenPanel(m_chooseButton);
}

bool QVTemplateEditorInspector::chooseBackgroundImageFile(const QString &path)
{
    // The picture reader refuses files that declare more pixels than its bounds.
    const Image image = Image::fromFile(path);
    // An unreadable file leaves the current picture as it was and is reported by the return value.
    // True means that the picture was loaded, even if there is no canvas to receive it.
    if (!image.isValid())
        return false;
    m_backgroundImage->setImage(image);
    if (FHInvoiceTemplateView *c = canvas())
        c->imageChanged(image);
    return true;
}

void QVTemplateEditorInspector::menuItemChosen(platform::MenuItem *item)
{
    // A null item becomes -1, which lies outside the three ranges and is thus ignored.
    const int tag = item ? item->tag() : -1;
    if (tag >= 100 && tag <= 103) {
        // The order must match BackgroundTitles, since the tag picks the entry: tag 102 gives
        // index 2, the gradient.
        void (QVTemplateEditorInspector::*choices[])() = {
            &QVTemplateEditorInspector::backgroundNoneSelected, &QVTemplateEditorInspector::backgroundColorSelected,
            &QVTemplateEditorInspector::backgroundGradientSelected, &QVTemplateEditorInspector::backgroundImageSelected};
        (this->*choices[tag - 100])();
    } else if (tag >= 200 && tag <= 203) {
        scaleSelected(tag - 200);
    } else if (tag >= 300 && tag <= 300 + FHInvoiceElementClass::LastStyle) {
        // The choice is only handed to the controller; the tick and caption change when
        // showTableStyle is called.
        if (m_controller)
            m_controller->selectStyleAtIndex(tag - 300);
    }
}

// ---- Colours and angle --------------------------------------------------------------

void QVTemplateEditorInspector::colorChanged()
{
    m_backgroundColor = m_colorView->color();
    // The large well and the first gradient well stand for the same colour. Copying it across
    // keeps it in place when the user switches between colour and gradient; colorChanged1 does the
    // same in the other direction.
    m_colorView1->setColor(m_colorView->color());
    if (FHInvoiceTemplateView *c = canvas())
        c->changeBackground1(m_backgroundColor);
}

void QVTemplateEditorInspector::colorChanged1()
{
    m_backgroundColor = m_colorView1->color();
    m_colorView->setColor(m_colorView1->color());
    if (FHInvoiceTemplateView *c = canvas())
        c->changeBackground1(m_backgroundColor);
}

void QVTemplateEditorInspector::colorChanged2()
{
    m_backgroundColor2 = m_colorView2->color();
    if (FHInvoiceTemplateView *c = canvas())
        c->changeBackground2(m_backgroundColor2);
}

void QVTemplateEditorInspector::swapGradientColors()
{
    if (FHInvoiceTemplateView *c = canvas())
        c->swapBackgroundGradientColors();
    // The colours are not swapped in the wells directly: the refresh reads both back from the
    // template, so the wells show what is stored there.
    updateInterface();
}

int QVTemplateEditorInspector::sliderValueForAngle(int angle)
{
    // The slider runs against the angle and is turned by a quarter: slider = 90 - angle, modulo
    // 360. The 810 is 90 plus two full turns, which keeps the left side of % from going negative
    // for angles up to 810. Angle 270 gives 540 % 360 = 180, and angle 0 gives 90.
    return (810 - angle) % 360;
}

int QVTemplateEditorInspector::angleForSliderValue(int sliderValue)
{
    // The same formula undoes itself: slider 180 gives 630 % 360 = 270. An angle of 360 maps to
    // slider 90 and comes back as 0.
    return (810 - sliderValue) % 360;
}

// Stores the angle as given and has the canvas redrawn. It neither checks the range nor updates
// the controls; both are left to the callers.
void QVTemplateEditorInspector::storeAngle(int angle)
{
    if (FHInvoiceTemplateClass *invoiceTemplate = currentTemplate())
        invoiceTemplate->setValueForKey(angle, QStringLiteral("backgroundGradientAngle"));
    if (FHInvoiceTemplateView *c = canvas()) {
        c->setNeedsDisplay(true);
        c->updateAllImagesAfterDelay();
    }
}

void QVTemplateEditorInspector::spinnerChanged()
{
    // Halves away from zero.
    const int angle = int(std::lround(m_spinner->angle()));
    storeAngle(angle);
    m_gradientText = angle;
    m_angleField->field()->setStringValue(QString::number(angle));
}

void QVTemplateEditorInspector::gradientDown()
{
    storeAngle(270);
    m_gradientText = 270;
    m_angleField->field()->setStringValue(QStringLiteral("270"));
    m_spinner->setAngle(270);
    // Equals sliderValueForAngle(270), written out; it has to change if that formula does. The 90
    // in gradientRight is the same for angle 0.
    m_gradientSlider = 180;
}

void QVTemplateEditorInspector::gradientRight()
{
    storeAngle(0);
    m_gradientText = 0;
    m_angleField->field()->setStringValue(QStringLiteral("0"));
    m_spinner->setAngle(0);
    m_gradientSlider = 90;
}

void QVTemplateEditorInspector::gradientSliderAction(int sliderValue)
{
    m_gradientSlider = sliderValue;
    // The slider position is converted first, because the template holds angles and not slider
    // values.
    const int angle = angleForSliderValue(sliderValue);
    storeAngle(angle);
    m_gradientText = angle;
}

void QVTemplateEditorInspector::angleEntered()
{
    // The layout's angle text takes the typed value and stores it from there.
    bool ok = false;
    const int value = m_angleField->field()->stringValue().toInt(&ok);
    // Text that is not a number, including an empty field, is passed as -1, which
    // gradientTFChanged treats as out of range and replaces with 0.
    gradientTFChanged(ok ? value : -1);
}

void QVTemplateEditorInspector::gradientTFChanged(int value)
{
    int angle = value;
    // Both 0 and 360 are accepted and stored as they are. Anything outside becomes 0 rather than
    // wrapping round, so 400 gives 0 and not 40.
    if (angle < 0 || angle > 360) {
        angle = 0;
        m_gradientText = 0;
    } else {
        m_gradientText = angle;
    }
    storeAngle(angle);
    m_spinner->setAngle(angle);
    m_gradientSlider = sliderValueForAngle(angle);
}

// ---- Table style ----------------------------------------------------------------------

void QVTemplateEditorInspector::showStyleMenu()
{
    m_styleMenu->popUpMenuPositioningItem(nullptr, QPointF(0, m_styleButton->bounds().height()), m_styleButton);
}

// Shows a style in the menu and on the button without applying it to the template. For a style out
// of range no item is ticked and the caption stays, but m_stylesPopupIndex still records the
// number.
void QVTemplateEditorInspector::showTableStyle(int style)
{
    for (platform::MenuItem *item : m_styleMenu->items())
        item->setState(platform::MenuItem::OffState);
    if (style >= 0 && style <= FHInvoiceElementClass::LastStyle) {
        m_styleMenu->itemAtIndex(style)->setState(platform::MenuItem::OnState);
        m_styleButton->label()->setText(styleName(style));
    }
    m_stylesPopupIndex = style;
}

// ---- Name -------------------------------------------------------------------------------

void QVTemplateEditorInspector::nameEntered()
{
    // The controller takes over the new name; the field itself is next loaded from coverTitle in
    // updateInterface.
    if (m_controller)
        m_controller->nameChanged(m_nameField->field()->stringValue());
}
