// Handlers that delete the control that told them (a row removing itself, a
// report hiding its header): the control touches nothing of itself afterwards.
// A valgrind run of these tests is part of the test run.
#include <gtest/gtest.h>

#include "../platform/ui/UiTestSupport.h"
#include "kit/QVDocumentSettingsService.h"
#include "kit/QVFlippedView.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTableRowAdd.h"
#include "kit/QVTableView.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVTableView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using platform::View;
using R = QVItemListColumnRecord;

namespace {

// Deletes the view it is given when told.
class Remover : public QObject {
public:
    // Counted before the deletion. The QPointer turns null with its view, so a second call would
    // delete nothing but would still show in told.
    void remove(QObject *) { ++told; delete victim.data(); }
    QPointer<View> victim;
    int told = 0;
};

// Added after the Remover in each test. Its count shows whether the list went on to further
// targets once the control was gone.
class Listener : public QObject {
public:
    void heard(QObject *) { ++count; }
    int count = 0;
};

struct Fixture {
    Fixture()
    {
        platform::Application::shared();
        window = uitest::makeWindow(400, 300);
        root = new QVFlippedView(QRectF(0, 0, 400, 300));
        window->setContentView(root);
    }
    // The window goes first, while remover and later are still alive, because members are
    // destroyed only after this body.
    ~Fixture() { delete window; }
    // Three things must hold: the view is deleted, the deleting handler ran once, and the target
    // after it heard nothing. A test with several rounds has to reset told before each one,
    // whereas later must stay at zero throughout.
    void expectGoneAndQuiet(const QPointer<View> &guard)
    {
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(remover.told, 1);
        EXPECT_EQ(later.count, 0);
    }
    platform::Window *window = nullptr;
    View *root = nullptr;
    Remover remover;
    Listener later;
};

} // namespace

TEST(TableHandlers, HandlerDeletesArchiveLine)
{
    Fixture f;
    auto *line = new QVTableViewArchiveLine(QRectF(0, 0, 300, 22));
    f.root->addSubview(line);
    f.remover.victim = line;
    line->changeActions()->addTarget(&f.remover, &Remover::remove);
    line->changeActions()->addTarget(&f.later, &Listener::heard);
    // A separate guard on the control itself, since the remover's victim may be a view further up
    // that encloses it.
    const QPointer<View> guard(line);
    uitest::click(f.window, QPointF(40, 10));
    f.expectGoneAndQuiet(guard);
}

TEST(TableHandlers, HandlerDeletesAddRow)
{
    Fixture f;
    auto *add = new QVTableRowAdd(QRectF(0, 0, 300, 34));
    f.root->addSubview(add);
    f.remover.victim = add;
    add->clickedActions()->addTarget(&f.remover, &Remover::remove);
    add->clickedActions()->addTarget(&f.later, &Listener::heard);
    const QPointer<View> guard(add);
    uitest::click(f.window, QPointF(40, 10));
    f.expectGoneAndQuiet(guard);
}

TEST(TableHandlers, HandlerDeletesTableOnAKey)
{
    Fixture f;
    for (int key : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Escape}) {
        // The previous round deleted its table, so each key gets a new one, which must become
        // first responder to receive it.
        auto *table = new ZVTableView(QRectF(0, 0, 300, 200));
        f.root->addSubview(table);
        f.window->makeFirstResponder(table);
        f.remover.victim = table;
        f.remover.told = 0;
        // Both targets sit on all three lists, so a single call in told also means that the key
        // did not set off a second list.
        for (ZVActionList *list : {table->deleteActions(), table->enterActions(), table->escActions()}) {
            list->addTarget(&f.remover, &Remover::remove);
            list->addTarget(&f.later, &Listener::heard);
        }
        const QPointer<View> guard(table);
        uitest::key(f.window, QEvent::KeyPress, key);
        f.expectGoneAndQuiet(guard);
    }
}

TEST(TableHandlers, HandlerDeletesListFromItsAddRow)
{
    Fixture f;
    auto *scrollView = new platform::ScrollView(QRectF(0, 0, 400, 300));
    f.root->addSubview(scrollView);
    // No action list takes part here: the list is deleted inside its own virtual call, so the code
    // that called addRow() returns into an object that no longer exists.
    struct List : QVTableView {
        using QVTableView::QVTableView;
        View *addRow() override
        {
            // The list's parent lies inside the scroll view, hence the two steps up. After this
            // line nothing of the object may be used, and the null result says that no row was
            // added.
            delete parentWidget()->parentWidget(); // the scroll view, and the list with it
            return nullptr;
        }
    };
    auto *list = new List(QRectF(0, 0, 400, 300));
    scrollView->setDocumentView(list);
    // Called by hand because the list is made in code and not loaded from a nib. The click below
    // is meant for its add row.
    list->awakeFromNib();
    const QPointer<View> guard(list);
    uitest::click(f.window, QPointF(100, 17));
    EXPECT_TRUE(guard.isNull());
}

TEST(TableHandlers, HandlerDeletesHeader)
{
    Fixture f;
    // Keeps the settings in a map in memory, so the header can read and store its columns without
    // a real document.
    class Document : public QVDocumentSettingsService {
    public:
        QVariant settingsValueForKeyPath(const QString &keyPath) const override { return values.value(keyPath); }
        void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) override
        {
            values.insert(keyPath, value);
        }
        QVariantMap values;
    } document;
    // The finder is static and hands out the address of a local object for every view, so it must
    // be cleared before the test returns.
    QVDocumentSettingsService::setFinder([&document](const View *) { return &document; });
    // Each round deletes its header together with the scroll view around it, so each needs a new
    // pair. The document is shared, and what one round stores is there for the next.
    const auto makeHeader = [&f]() {
        auto *own = new platform::ScrollView(QRectF(0, 0, 400, 22));
        own->setHasHorizontalScroller(false);
        own->setHasVerticalScroller(false);
        f.root->addSubview(own);
        auto *header = new QVItemListHeaderView(QRectF(0, 0, 400, 22));
        own->setDocumentView(header);
        header->setPreferencesKey(QStringLiteral("reportProjectTableSettings"));
        // Two columns of 100 each, of which only the first can sort. The clicks at x = 50
        // therefore fall in the middle of the first title.
        header->setDefaultPreferences(
            {QVariantMap{{R::Identifier, "a"}, {R::Name, "A"}, {R::Width, 100.0}, {R::MinWidth, 50.0},
                         {R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor("a"))}},
             QVariantMap{{R::Identifier, "b"}, {R::Name, "B"}, {R::Width, 100.0}, {R::MinWidth, 50.0}}});
        return header;
    };
    // A sort click.
    QVItemListHeaderView *header = makeHeader();
    // Two levels up is the scroll view, so the header goes as part of a larger deletion while it
    // is still handling the click.
    f.remover.victim = header->superview()->superview();
    header->sortDescriptorChanged()->addTarget(&f.remover, &Remover::remove);
    header->sortDescriptorChanged()->addTarget(&f.later, &Listener::heard);
    QPointer<View> guard(header);
    uitest::click(f.window, QPointF(50, 10));
    f.expectGoneAndQuiet(guard);
    // A step of a title's drag.
    header = makeHeader();
    f.remover.told = 0;
    f.remover.victim = header->superview()->superview();
    header->columnVisibilityChanged()->addTarget(&f.remover, &Remover::remove);
    header->columnVisibilityChanged()->addTarget(&f.later, &Listener::heard);
    guard = header;
    uitest::press(f.window, QPointF(50, 10));
    // Moving from 50 to 70 drags the first title 20 to the right. The report comes during the
    // drag, so the header disappears with the mouse button still down.
    uitest::drag(f.window, QPointF(70, 10));
    f.expectGoneAndQuiet(guard);
    // The release arrives after the header is gone, and the window has to cope with that too.
    uitest::release(f.window, QPointF(70, 10));
    // A choice in the visibility menu.
    header = makeHeader();
    f.remover.told = 0;
    f.remover.victim = header->superview()->superview();
    header->columnVisibilityChanged()->addTarget(&f.remover, &Remover::remove);
    header->columnVisibilityChanged()->addTarget(&f.later, &Listener::heard);
    guard = header;
    // Runs the second item's action directly, without opening the menu. The choice is reported
    // through the same list as the drag.
    header->visibilityMenu()->performActionForItem(header->visibilityMenu()->items().at(1));
    f.expectGoneAndQuiet(guard);
    QVDocumentSettingsService::setFinder({});
}
