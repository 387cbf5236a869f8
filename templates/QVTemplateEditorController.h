#pragma once

#include "kit/ZVButton.h"
#include "platform/graphics/Color.h"
#include "platform/store/ManagedObject.h"
#include "templates/QVTemplateMatrix.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class FHInvoiceElementClass;
class FHInvoiceElementsView;
class FHInvoicePagesTableView;
class FHInvoiceTemplateClass;
class FHInvoiceTemplatePageClass;
class FHInvoiceTemplateResizingView;
class FHInvoiceTemplateView;
class QVDocumentService;
class QVTemplateEditorInspector;
class QVTemplateHeadersTableView;
class QVTemplateStylePopUp;
class QVTemplateEditorShapesPopUp;
class QVBlackPopUpMenu;
class QFontDialog;
class QFont;

namespace platform {
class Context;
class PrintInfo;
class ScrollView;
class View;
} // namespace platform

// The template editor of a document window: the list of the document's
// templates with its current template, the canvas in its holder, the page
// list, the element palette and the inspector beside them. It adds,
// duplicates, imports and deletes templates and adds pages.
class QVTemplateEditorController : public QObject {
public:
    // The document's templates in creation order, as the editor lists them.
    // Its last selected object is the current template; whenever templates
    // exist one of them is current.
    class Templates {
    public:
        platform::Context *managedObjectContext() const { return m_context; }
        // Attaching fetches the templates of the context (the selection is
        // kept where it still exists); null detaches and empties the list.
        void setManagedObjectContext(platform::Context *context);
        const platform::ObjectList &arrangedObjects() const { return m_arranged; }
        const platform::ObjectList &selectedObjects() const { return m_selected; }
        void setSelectedObjects(const platform::ObjectList &objects);
        // -1 when nothing is selected.
        int selectionIndex() const;
        void setSelectionIndex(int index);
        // Sorts again by creation date.
        void rearrangeObjects();
        // A template that is being deleted leaves the list at once.
        void removeObject(platform::ManagedObject *object);
        bool automaticallyRearrangesObjects() const { return m_rearranges; }
        void setAutomaticallyRearrangesObjects(bool on) { m_rearranges = on; }
        bool automaticallyPreparesContent() const { return m_preparesContent; }
        void setAutomaticallyPreparesContent(bool on) { m_preparesContent = on; }

        // Told "arrangedObjects.@count", "arrangedObjects" or "selectedObjects".
        using ChangeHandler = std::function<void(const QString &keyPath)>;
        void setChangeHandler(ChangeHandler handler) { m_changed = std::move(handler); }

    private:
        void changed(const QString &keyPath);
        void sort();
        void keepOneSelected();

        platform::Context *m_context = nullptr;
        platform::ObjectList m_arranged;
        platform::ObjectList m_selected;
        bool m_rearranges = true;
        bool m_preparesContent = true;
        ChangeHandler m_changed;
    };

    static QVTemplateEditorController *controllerWithNib();
    ~QVTemplateEditorController() override;

    // The document, not owned.
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document);

    Templates &templates() { return m_templates; }
    FHInvoiceTemplateClass *currentTemplate() const;
    platform::View *view() const;
    platform::Context *managedObjectContext() const;

    // ---- The canvas and its companions ------------------------------------
    FHInvoiceTemplateView *templateView() const;
    FHInvoiceTemplateResizingView *holderView() const;
    platform::ScrollView *canvasScrollView() const;
    FHInvoiceElementsView *elementsView() const;
    FHInvoicePagesTableView *pagesTableView() const;
    QVTemplateHeadersTableView *headersTableView() const;
    QVTemplateEditorInspector *inspector() const;
    // The invoice screens' template picker.
    QVTemplateStylePopUp *templateStylePopUp() const { return m_stylePopUp.get(); }
    // The shapes the invoice screens place.
    QVTemplateEditorShapesPopUp *shapesPopUp() const { return m_shapesPopUp.get(); }
    // The Add Template menu: the five stock templates, then "Add Template".
    QVBlackPopUpMenu *addTemplateMenu() const { return m_addTemplateMenu.get(); }
    void add(platform::View *sender);
    void importTemplateBlueSimple(QObject *sender);
    void importTemplateSky(QObject *sender);
    void importTemplateTime(QObject *sender);
    void importTemplateRainbow(QObject *sender);
    void importTemplateWave(QObject *sender);
    void importTemplate(QObject *sender);
    // The column table shows that table element (null: none).
    void setHeadersTableElement(FHInvoiceElementClass *element);
    // Gives the table style to every table of the page and shows it.
    void selectStyleAtIndex(int style);
    // The inspector shows a table's style without giving it to the page's
    // tables: selecting a table changes nothing.
    void showStyleAtIndex(int style);
    int selectedTableStyle() const { return m_tableStyle; }
    // Sets the inspector's background type, scaling and colours from the
    // current template, then refreshes it.
    void initControls();
    // Refreshes the inspector from the current template.
    void updateInterface();
    // Rebuilds the row of templates: one cell per template, cover and name.
    void updateTemplateMatrix();
    // A template's cover changed: its cell alone shows it again.
    void invoiceImageChanged(const void *changedTemplate);
    QVTemplateMatrix *templateMatrix() const;
    // The preview strips of the invoice screens, reloaded with the row of templates.
    void registerPreviewStrip(platform::View *strip);
    void reloadPreviewStrips();
    // Scrolls the row of templates so that the current one shows.
    void showCurrentCell();
    // The delete button: enabled with two templates or more and one selected.
    bool isDeleteButtonEnabled() const;
    void hideAddMenu();
    // Whether the background section animates the bar's height.
    bool animationsEnabled() const;
    void setAnimationsEnabled(bool on);
    // Opens or closes the shared colour panel; hiding never makes one.
    void showColors(QObject *sender);
    void hideColors(QObject *sender);
    // The colour panel's colour for the canvas's focused text or shape.
    void setColor(const platform::Color &color);
    // Opens or closes the shared font panel, whose fonts go to the selected element.
    void showFonts(QObject *sender);
    void hideFonts(QObject *sender);
    void changeFont(const QFont &font);
    // The shared font panel (made when asked to).
    static QFontDialog *fontPanel(bool create);
    // Lays the editor's pieces out for its view's size.
    void layoutViews();
    // The width the editor needs to show a page of that width whole, beside
    // its page list and inspector and with room for a vertical scroller.
    static double widthShowingPage(double pageWidth);

    // Stops and resumes observing the templates and the template notifications.
    void disable();
    void enable();
    // For a closing document: stops observing for good and takes the
    // canvas's element views down now, while their elements still exist;
    // from then on nothing rebuilds them (reload, refreshData and enable do
    // nothing) for a window that goes away.
    void tearDown();
    bool isTornDown() const { return m_tornDown; }
    bool isEnabled() const { return m_enabled; }
    // How often the canvas was rebuilt for a change of the current template.
    int selectionChangeCount() const { return m_selectionChanges; }

    void reload();
    void refreshData();
    // Nothing to do: the document switches observation off around undo.
    void willUndoRedo() {}
    void nameChanged(const QString &name);
    void templateSelectionDidChange(int index);

    // ---- Template management ---------------------------------------------
    FHInvoiceTemplateClass *templateWithName(const QString &name) const;
    // The first free name of "New Template", "New Template 1", ...
    QString newTemplateName() const;
    // The paper of the print settings, or 612 x 792 when a side is under 100.
    QSizeF getDefaultTemplateSize() const;
    static QSizeF defaultTemplateSizeForPaper(const QSizeF &paper);
    void addNewTemplate();
    void duplicate();
    void removeTemplate();
    void deleteTemplateAfterCheck();
    void deletePage(FHInvoiceTemplatePageClass *page);
    // The preview window's delete: one undo step "Delete Template", the
    // invoices get the first template left, and when it was current the one
    // that followed it becomes current (the new last one at the end).
    void deleteTemplateFromPreview(FHInvoiceTemplateClass *invoiceTemplate);
    void addPage();
    // The pages menu: a selected control removes the page of its tag, any
    // other inserts one there.
    void choosePages(int tag, bool selected);
    // Imports a stock template by its name; null when the stock store has none.
    FHInvoiceTemplateClass *importTemplateNamed(const QString &name);
    static QStringList stockTemplateNames();

    // The document's template print settings, or the shared ones while it has none.
    platform::PrintInfo templatePrintInfo() const;
    // Runs the page-layout sheet on the paper of the template shown; what
    // it accepts becomes the document's template print settings and the
    // current template's paper. Cancel changes nothing.
    void runPageLayout(QObject *sender);
    void pageLayoutChanged();
    // Prints the canvas with the document's template print settings.
    void print();

private:
    explicit QVTemplateEditorController(QObject *parent = nullptr);
    void buildViews();
    void templatesChanged(const QString &keyPath);
    void registerNotifications();
    void beep() const;
    void beginUndoGroup(const QString &name);
    void endUndoGroup();

    QVDocumentService *m_document = nullptr;
    Templates m_templates;
    QPointer<platform::View> m_view;
    QPointer<platform::ScrollView> m_scroll;
    QPointer<platform::View> m_holder;
    QPointer<platform::View> m_canvas;
    QPointer<platform::View> m_palette;
    QPointer<platform::View> m_pages;
    QPointer<platform::View> m_inspector;
    QPointer<platform::View> m_strip;
    QPointer<platform::ScrollView> m_matrixScroll;
    QPointer<QVTemplateMatrix> m_matrix;
    QPointer<ZVButton> m_delButton;
    QList<QPointer<platform::View>> m_stripButtons;
    QList<QPointer<platform::View>> m_previewStrips;
    bool m_enabled = true;
    bool m_tornDown = false;
    int m_ind = 0;
    int m_tableStyle = 0;
    int m_selectionChanges = 0;
    bool m_deleteButtonEnabled = false;
    std::unique_ptr<QVTemplateStylePopUp> m_stylePopUp;
    std::unique_ptr<QVTemplateEditorShapesPopUp> m_shapesPopUp;
    std::unique_ptr<QVBlackPopUpMenu> m_addTemplateMenu;
};
