#pragma once

#include "app/QVController.h"
#include "app/QVStatusBarButton.h"
#include "kit/ZVActionList.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QVInvoiceScreenGridView;
class QVInvoiceScreenTableView;
class QVInvoice;
class QVInvoiceGridViewTitle;
class QVInvoiceInfoContainerView;
class QVInvoiceScreenPage;
class QVItemListHeaderView;
class QVInvoiceScreenTitleView;
class QVInvoiceView;
class QVObject;
class QVSearchable;
class QVStatusBarController;
class QVTemplateEditorController;
class QVTemplatePreview;
class ZVButton;

namespace platform {
class Menu;
class MenuItem;
class TabView;
class View;
} // namespace platform

// What the invoices and the recurring-invoices screens have in common: the
// title bar over four tabs (the grid of cards, the table, one open invoice
// and the template editor), switching between them, the bottom bar's
// template tools, the previous/next arrows, the clipboard and the pieces of
// window restoration both keep. Each screen says what it lists, how it opens
// and steps through its invoices and which commands its bar and menu carry.
class QVInvoiceScreenController : public QVController {
    Q_OBJECT
public:
    // The identifiers of the four tabs.
    static QString gridViewIdentifier() { return QStringLiteral("GridView"); }
    static QString tableViewIdentifier() { return QStringLiteral("TableView"); }
    static QString invoiceInfoViewIdentifier() { return QStringLiteral("InvoiceInfoView"); }
    static QString templateEditorIdentifier() { return QStringLiteral("TemplateEditor"); }

    ~QVInvoiceScreenController() override;

    // Null while a view of that kind is not made.
    platform::TabView *tabView() const;
    // The item list of the open invoice, its sheet and its column header.
    virtual QVInvoiceView *infoView() const = 0;
    QVInvoiceInfoContainerView *infoContainer() const;
    QVItemListHeaderView *header() const;
    // The context menu of the lists, the cards and the item list.
    platform::Menu *rightClickMenu() const;
    // The template editor's band at the right of the title bar, shown only
    // in the template editor tab.
    platform::View *editorTopView() const;

    // The bar's one-invoice buttons follow the selection.
    virtual void updateButtons() = 0;
    // The cards, the rows or the open invoice's lines show the new totals.
    void cacheReload();

    // The open invoice's header: its collapsed or expanded form.
    void collapseInfoTopView();
    void expandInfoTopView();
    void infoClicked(QObject *sender);

    bool isInInvoicesGridView() const;
    bool isInInvoicesTableView() const;
    bool isInInvoicesInfoView() const;
    bool isInTemplateEditor() const;
    // Presses the title bar's Back until the screen shows its grid or table:
    // from the template editor that may first lead to the open invoice.
    void returnToList();

    // The item list's selected rows in the info tab (a new, unsaved row as
    // an invalid entry); empty in the other tabs.
    QVariantList selectedInfoItems() const;
    // The archive of the copy dictionaries of the selected item rows.
    QByteArray pasteboardDataFromSelectedInvoiceItems() const;

    // The title bar's arrows step through the screen's invoices.
    void previousClicked(QObject *sender);
    void nextClicked(QObject *sender);

    // The edit commands of the screen's lists and item list.
    // Cut is a copy and a delete.
    void cut(QObject *sender);
    virtual void copy(QObject *sender) = 0;
    virtual void paste(QObject *sender) = 0;
    virtual void delete_(QObject *sender) = 0;
    // Every card or row of the list shown, or every line of the open invoice.
    void selectAll(QObject *sender);
    void actionRemove(QObject *sender);
    void actionDuplicate(QObject *sender);

    void switchToGridView();
    void switchToTableView();

    // The archive of the copy dictionaries of the selected invoices.
    virtual QByteArray pasteboardDataFromSelectedInvoices() const = 0;
    // What a drag from the shown tab carries; null in the template editor.
    QByteArray dragPasteboardData() const;

    // Where the back button leads.
    virtual void invoiceBackClicked(QObject *sender) = 0;
    virtual void tableBackClicked(QObject *sender) = 0;
    virtual void gridBackClicked(QObject *sender) = 0;

    // ---- The template editor's tools ------------------------------------------------
    void textBoxClicked(QObject *sender);
    // The shapes as a small menu at the button: line, rectangle, rounded
    // rectangle and circle.
    void shapesClicked(QObject *sender);
    void lineClicked(QObject *sender);
    void rectangleClicked(QObject *sender);
    void roundedRectangleClicked(QObject *sender);
    void circleClicked(QObject *sender);
    void colorsClicked(QObject *sender);
    void fontsClicked(QObject *sender);
    void duplicateClicked(QObject *sender);
    // File > Print while the editor is shown prints the editor's page (the
    // canvas of the template shown) through the print panel. The screen's
    // own print commands stay with the invoices.
    bool printsTemplateEditorPage(const platform::MenuItem *item) const;
    void printTemplateEditorPage();

protected:
    explicit QVInvoiceScreenController(QObject *parent = nullptr);

    // The screen's first frame, its title bar's and its tabs' bounds: the
    // views of the screen are made in them.
    static QRectF screenFrame();
    static QRectF screenTitleFrame();
    static QRectF screenTabBounds();
    // Lays the screen out from the top: the title bar above the tabs, the
    // cards in their scroll view under the grid's header strip, the table,
    // the open invoice's page and a place for the template editor.
    void buildScreen(QVInvoiceScreenTitleView *title, QVInvoiceScreenGridView *grid, QVInvoiceScreenTableView *table,
                     QVInvoiceScreenPage *page);
    // The same, with the open invoice's page made by `makePage` the first
    // time it is needed: a screen shows its list first.
    void buildScreen(QVInvoiceScreenTitleView *title, QVInvoiceScreenGridView *grid, QVInvoiceScreenTableView *table,
                     std::function<QVInvoiceScreenPage *()> makePage);
    // The open invoice's page, made now if it was not yet.
    QVInvoiceScreenPage *page() const;
    QVInvoiceGridViewTitle *gridTitle() const;
    // What the page tells the screen: the header's form for the bar's Info
    // button, and Escape for the back button.
    std::function<void(bool)> infoButtonHandler();
    std::function<void()> backHandler();

    // True while the screen takes no commands.
    virtual bool isLocked() const { return false; }
    bool isCurrent() const;
    bool isInVersionsBrowsing() const;
    QVStatusBarController *statusBar() const;
    QVStatusBarController *statusBarIfCurrent() const;
    QString shownTab() const;
    void selectTab(const QString &identifier);
    QVTemplateEditorController *templateEditor() const;
    ZVButton *backButton() const;
    void informBackButton();
    void setTitleText(const QString &text);

    // Set-up of the lists that needs them in the document's window.
    void ensureAwake();
    // Shows the grid or the table.
    virtual void showList(bool grid) = 0;
    // Puts the document's template editor into this screen's editor tab;
    // each time the screen comes up, as the other screen may have taken it.
    void placeTemplateEditor();
    // The parts a screen makes once it has a document.
    virtual void ensureDocumentParts() {}

    // The strip of template covers the bar shows in the template editor tab.
    QVTemplatePreview *templateStrip() const;
    void setTemplateStrip(QVTemplatePreview *strip);
    // The strip as the bar shows it now (a screen may make it here).
    virtual QVTemplatePreview *templateStripForBar() = 0;

    virtual void stepInvoice(int step) = 0;

    // The bar's buttons call the screen's handlers, and nobody else's.
    template <class Screen>
    static void wireButtons(Screen *screen,
                            std::initializer_list<std::pair<QVStatusBarButton *, void (Screen::*)(QObject *)>> wiring)
    {
        for (const auto &[button, handler] : wiring) {
            if (!button)
                continue;
            button->clickActions()->clearActions();
            button->clickActions()->addTarget(screen, handler);
        }
    }
    // The responder actions of the screen's commands.
    template <class Screen>
    static void registerCommands(Screen *screen,
                                 std::initializer_list<std::pair<const char *, void (Screen::*)(QObject *)>> commands)
    {
        // A structured binding is captured through an initialiser: C++20
        // compilers before clang 16 refuse to capture one by name.
        for (const auto &[action, method] : commands)
            screen->registerAction(action, [screen, method = method](QObject *sender) { (screen->*method)(sender); });
    }
    // An item of the action menu that calls this screen.
    platform::MenuItem *addActionItem(platform::Menu *into, const char *title, const char *action, int tag);
    // The lists' context menu: the screen's commands (a menu of their own,
    // apart from the one in the main menu) and the Edit menu's Copy and Paste.
    void setRightClickMenu(std::unique_ptr<platform::Menu> menu);

    // ---- Showing the tabs ------------------------------------------------------------
    // The search of the bottom bar narrows the list about to show; coming
    // from the other list keeps the category ticked.
    void attachListSearch(QVStatusBarController *bar, bool fromOtherList, QVSearchable *target);
    // The view buttons show the list shown.
    void pressListButton(bool grid);
    // The bar of the template editor tab: its tools at the left, the strip
    // in the centre, wired to this screen.
    void showTemplateEditorBar(QVStatusBarController *bar);
    // The back button leads to the list the screen came from, or else to
    // the open invoice.
    void pointBackButton(const QString &previous, QVInvoice *openInvoice);
    // The editor's list of templates afresh, keeping the selected one where
    // it can.
    void reloadTemplateEditor();
    // The row of the editor's list to select after the reload, from the one
    // selected before (-1 for none) and how many there are; -1 selects none.
    virtual qsizetype templateToReselect(qsizetype index, qsizetype count) const = 0;
    // The screen's parts behind the editor reload with it.
    virtual void reloadBehindTemplateEditor() {}

    // ---- Commands --------------------------------------------------------------------
    // The invoice gets the first of the editor's (or the document's)
    // templates when it has none.
    void giveTemplateIfNone(QVInvoice *invoice);
    // Opens the invoice's PDF in the viewer, or says it could not.
    void previewInvoice(QVInvoice *invoice);
    static void alertSendError();
    // The data goes on the clipboard under the type.
    void putOnClipboard(const QString &type, const QByteArray &data);
    // The dictionaries' items join the open invoice (and its project) and
    // are selected.
    void pasteItemsIntoInvoice(QVInvoice *invoice, const QList<QVariantMap> &dictionaries);
    QByteArray archiveOfObjects(const QList<QVObject *> &objects) const;
    // The Draft, Sent and Paid items: ticked when a selected invoice has the
    // status, enabled unless all have it.
    template <class Invoice>
    static bool validateStatusItem(platform::MenuItem *item, qint64 status, const QList<Invoice *> &selected)
    {
        return validateStatus(item, status, QList<QVInvoice *>(selected.begin(), selected.end()));
    }

    // ---- Window restoration ----------------------------------------------------------
    // The info tab's rows and the template editor's templates, and whether
    // its back button leads to the open invoice.
    void encodeInfoState(QVariantMap &state) const;
    void encodeTemplateEditorState(QVariantMap &state, QVInvoice *openInvoice) const;
    void restoreInfoState(const QVariantMap &state);
    void restoreTemplateEditorTemplates(const QVariantMap &state);
    // The invoice the back button led to, when it did.
    QVInvoice *restoredBackInvoice(const QVariantMap &state) const;
    static QVariantList urlsOf(const QList<QUrl> &urls);

private:
    static bool validateStatus(platform::MenuItem *item, qint64 status, const QList<QVInvoice *> &selected);
    void addShapeWithTag(int tag);

    class Parts;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<platform::Menu> m_rightClickMenu;
};
