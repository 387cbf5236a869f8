/*
 * Gives each test its own store in a temporary folder, with a context, a document and an editor
 * controller wired together and shown in a window. Tests insert model objects through the context,
 * hand them to the controller with show(), and then either call the canvas directly or send events
 * through the window. The document and paper size lookups are shared by the whole process, so
 * SetUp() installs them before the controller is made and TearDown() clears them again. Whatever a
 * test creates has to be gone before the context and the store are.
 */
#pragma once

// A document of the real model with the template editor's controller on it,
// its view in a window, and helpers that build templates, pages and
// elements and drive the canvas with the mouse and the keyboard.

#include "templates/FHDraggableContainer.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoicePagesTableView.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateResizingView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHTemplateClasses.h"
#include "templates/FHTemplateNotifications.h"
#include "templates/QVTemplateEditorController.h"

#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace editortest {

// Keeps the print settings in memory and hands out the preferences SetUp() inserted into the
// context. It does not own them, and `settings` is null until then.
class EditorDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return settings; }
    std::optional<platform::PrintInfo> templatePrintInfo() override { return templateSettings; }
    void setTemplatePrintInfo(const platform::PrintInfo &info) override { templateSettings = info; }
    QVPreferences *settings = nullptr;
    std::optional<platform::PrintInfo> templateSettings;
};

// Queues the canvas's delayed calls so that a test runs them when it wants.
class FakeScheduler {
public:
    // The hook is static and captures `this`, so it serves one FakeScheduler at a time, and the
    // destructor has to take it back. The delay is ignored: calls run in the order they were
    // queued.
    FakeScheduler()
    {
        FHInvoiceTemplateView::setScheduler([this](int, QObject *, std::function<void()> call) { calls.push_back(call); });
    }
    ~FakeScheduler() { FHInvoiceTemplateView::setScheduler({}); }
    void runAll()
    {
        std::vector<std::function<void()>> pending;
        // The queue is emptied before anything runs, because a call may schedule another. That one
        // lands in `calls` and waits for the next runAll(), instead of growing the vector during
        // the loop.
        pending.swap(calls);
        for (auto &call : pending)
            call();
    }
    std::vector<std::function<void()>> calls;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Comes before the first object is made, as insert() casts what the context creates to the
        // template classes.
        FHTemplateClasses::registerWithDocumentModel();
        platform::StoreError error;
        m_store = platform::PersistentStore::open(m_dir.filePath(QStringLiteral("e.qvdb")), QVDocModel::model(), &error);
        ASSERT_TRUE(m_store) << error.message().toStdString();
        context = platform::Context::create(m_store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        // Undo steps then do not depend on passes of the event loop, which matters to tests that
        // count them.
        context->undoManager()->setGroupsByEvent(false);
        document.settings = dynamic_cast<QVPreferences *>(context->insertNewObjectForEntityForName(QStringLiteral("Preferences")));
        document.settings->setTaxesEnabled(true);
        // Only this fixture's context finds the document; any other gets null. The lambda captures
        // `this`, hence the reset in TearDown().
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &document : nullptr;
        });
        // Fixes the paper at A4 in points, the same size as the print settings below and the
        // templates of newTemplate().
        FHInvoiceTemplateClass::setPaperSizeLookup(
            [](platform::Context *) -> std::optional<QSizeF> { return QSizeF(595, 842); });
        platform::PrintInfo a4;
        a4.setPaperSize(QSizeF(595, 842));
        document.templateSettings = a4;
        controller.reset(QVTemplateEditorController::controllerWithNib());
        controller->setDocument(&document);
        window = std::make_unique<platform::Window>(QRectF(0, 0, 1100, 900));
        // The canvas must sit in a window, since inWindow() converts through it and the mouse and
        // key helpers send their events to it.
        window->contentView()->addSubview(controller->view());
        controller->view()->setFrame(QRectF(0, 0, 1100, 900));
    }

    // Takes things down from the user to the used: the controller while window, document and
    // context still exist, then the lookups, then the context before its store. GoogleTest also
    // runs this when SetUp() stopped at a failed assertion, and the pointers may then still be
    // null.
    void TearDown() override
    {
        controller.reset();
        window.reset();
        QVModelServices::setDocumentLookup({});
        FHInvoiceTemplateClass::setPaperSizeLookup({});
        context.reset();
        m_store.reset();
    }

    // T must be the class made for the entity. A mismatch is recorded as a failure and null is
    // returned, since a fatal assertion cannot be used in a function that returns a value.
    template <typename T>
    T *insert(const char *entity)
    {
        auto *object = dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entity)));
        EXPECT_NE(object, nullptr) << entity;
        return object;
    }

    // A template of `pages` pages (tags 0, 1, ...) of A4 size.
    FHInvoiceTemplateClass *newTemplate(int pages, const QString &name = QStringLiteral("T"))
    {
        auto *t = insert<FHInvoiceTemplateClass>("InvoiceTemplate");
        t->setName(name);
        // The size is stored as text in the form {width, height}. Note the argument order: the
        // value first, then the key.
        t->setValueForKey(QStringLiteral("{595, 842}"), QStringLiteral("size"));
        for (int tag = 0; tag < pages; ++tag) {
            auto *page = insert<FHInvoiceTemplatePageClass>("InvoiceTemplatePage");
            page->setTag(tag);
            page->setRelatedObject(t, QStringLiteral("template"));
        }
        // Processes the inserts and the page relations before the caller uses the template.
        context->processPendingChanges();
        return t;
    }

    // The index counts sorted pages and must be below the number the template was made with.
    static FHInvoiceTemplatePageClass *pageOf(FHInvoiceTemplateClass *t, int index)
    {
        return t->getSortedPages().at(index);
    }

    static FHInvoiceElementClass *addElement(FHInvoiceTemplatePageClass *page, int type, const QRectF &frame,
                                             int order = 0)
    {
        FHInvoiceElementClass *element = page->newElement();
        element->setType(type);
        element->setFrame(frame);
        element->setOrderNr(order);
        return element;
    }

    // Shows the template (its first page) in the editor.
    void show(FHInvoiceTemplateClass *t)
    {
        // The context is set first so that a template inserted just before can be selected.
        controller->templates().setManagedObjectContext(context.get());
        controller->templates().setSelectedObjects({t});
    }

    FHInvoiceTemplateView *canvas() const { return controller->templateView(); }

    // Returns null when no container on the canvas shows the element, so callers can also use it
    // to check that a view is gone.
    FHDraggableContainer *viewOf(FHInvoiceElementClass *element) const
    {
        for (FHDraggableContainer *view : canvas()->elementViews())
            if (view->element() == element)
                return view;
        return nullptr;
    }

    // A point of the canvas in window coordinates.
    QPointF inWindow(const QPointF &canvasPoint) const { return canvas()->convertPointToView(canvasPoint, nullptr); }

    // Sends the event to the window and not to the canvas, so it takes the usual way to the view
    // under the point. No modifier keys are set; pass 2 as `clicks` for a double click.
    void mouse(platform::Event::Type type, const QPointF &canvasPoint, int clicks = 1)
    {
        window->sendEvent(platform::Event::mouseEvent(type, inWindow(canvasPoint), 0, window.get(), clicks));
    }

    // Presses at `from`, drags to `to` and releases, in canvas coordinates.
    void drag(const QPointF &from, const QPointF &to)
    {
        mouse(platform::Event::LeftMouseDown, from);
        // One drag event jumps straight to the end, so nothing in between is visited.
        mouse(platform::Event::LeftMouseDragged, to);
        mouse(platform::Event::LeftMouseUp, to);
    }

    // Sends the press without a release and without characters, so the receiver can only go by the
    // key code.
    void key(unsigned short code)
    {
        window->sendEvent(platform::Event::keyEvent(platform::Event::KeyDown, code, QString(), QString(), 0, window.get()));
    }

    // Declared before the store so that it is destroyed after it; the folder is deleted along with
    // this object.
    QTemporaryDir m_dir;
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::Context> context;
    EditorDocument document;
    std::unique_ptr<QVTemplateEditorController> controller;
    std::unique_ptr<platform::Window> window;
};

} // namespace editortest
