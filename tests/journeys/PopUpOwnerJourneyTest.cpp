// The larger window of template covers that grows out of the template
// editor's strip, opened as a quick hand does (the pointer onto the strip
// and a click at once): it belongs to the strip, and goes when the editor
// goes (Back), when another screen shows, by Escape, by a press elsewhere
// and by the pointer leaving it, and when the file is read again; the strip
// shows again where it stays. Every pop-up window up at that time belongs
// to a view.

#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVStatusBarController.h"
#include "app/QVStatusBarButton.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplatePreviewView.h"
#include "templates/QVTemplatePreviewWindow.h"

#include "kit/QVBackButton.h"

#include <QCursor>
#include <QSet>

namespace {

enum class PreviewAway { Back, OtherScreen, Escape, PressElsewhere, PointerLeaves, PointerAwayUnannounced, ReadAgain };

struct PreviewAwayCase {
    const char *name;
    PreviewAway way;
    bool stripStays;
};

class PopUpOwnerJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<PreviewAwayCase> {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
    }

    // Every shown pop-up, pop-over or menu window of ours that belongs to
    // no view.
    static QStringList popUpsWithoutOwner()
    {
        QStringList found;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<platform::Window *>(top);
            if (!shown || !shown->isVisible() || shown->kind() == platform::Window::Kind::Normal)
                continue;
            if (!shown->hasOwnerChosen())
                found << QString::fromLatin1(shown->metaObject()->className());
        }
        return found;
    }
};

TEST_P(PopUpOwnerJourney, TheCoversWindowGoesWithItsStrip)
{
    const PreviewAwayCase &c = GetParam();
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    settle();
    QVTemplatePreview *strip = document->invoicesController()->templatePreview();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitFor([strip] { return strip->isVisible() && strip->width() > 0; }));
    QPointer<QVTemplatePreviewWindow> covers = strip->previewWindow();
    ASSERT_TRUE(covers);

    // Onto the covers and a click at once: the window grows under the click.
    const QPoint onStrip = inWindow(strip->list(), QPoint(8, strip->list()->height() / 2));
    QTest::mouseMove(handleOf(strip), onStrip);
    QTest::mouseClick(handleOf(strip), Qt::LeftButton, Qt::NoModifier, onStrip);
    ASSERT_TRUE(waitFor([covers] { return covers && covers->isVisible(); })) << "the pointer on the strip opens it";
    EXPECT_TRUE(popUpsWithoutOwner().isEmpty()) << popUpsWithoutOwner().join(u' ').toStdString();
    // The pointer stays over the covers: only the way under test takes
    // them away.
    QCursor::setPos(covers->frameGeometry().center());

    switch (c.way) {
    case PreviewAway::Back:
        click(document->invoicesController()->title()->backButton());
        break;
    case PreviewAway::OtherScreen:
        document->groupsController()->selectReports();
        break;
    case PreviewAway::Escape:
        QTest::keyClick(handleOf(window), Qt::Key_Escape);
        break;
    case PreviewAway::PressElsewhere:
        QTest::mouseClick(handleOf(window), Qt::LeftButton, Qt::NoModifier, QPoint(window->width() / 2, 60));
        break;
    case PreviewAway::PointerLeaves: {
        // Over the covers, then up off them onto the document window, as
        // the window system tells it (the pointer's place, as the screen
        // is asked for it, left over the covers).
        QTest::mouseMove(handleOf(covers.data()), QPoint(covers->width() / 2, covers->height() / 2));
        QTest::mouseMove(handleOf(covers.data()), QPoint(covers->width() / 2, -20));
        break;
    }
    case PreviewAway::PointerAwayUnannounced:
        // The pointer elsewhere on the screen, and no word of its leaving
        // (a window system that sends none when a window shows under the
        // pointer and it then moves away).
        QCursor::setPos(covers->frameGeometry().topLeft() - QPoint(40, 40));
        break;
    case PreviewAway::ReadAgain: {
        platform::StoreError error;
        EXPECT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
        break;
    }
    }
    EXPECT_TRUE(waitFor([covers] { return !covers || !covers->isVisible(); })) << c.name;
    if (c.stripStays) {
        EXPECT_TRUE(waitFor([strip] { return strip->isVisible(); })) << "the strip shows again";
    }
}

INSTANTIATE_TEST_SUITE_P(WaysAway, PopUpOwnerJourney,
                         ::testing::Values(PreviewAwayCase{"Back", PreviewAway::Back, false},
                                           PreviewAwayCase{"OtherScreen", PreviewAway::OtherScreen, false},
                                           PreviewAwayCase{"Escape", PreviewAway::Escape, true},
                                           PreviewAwayCase{"PressElsewhere", PreviewAway::PressElsewhere, true},
                                           PreviewAwayCase{"PointerLeaves", PreviewAway::PointerLeaves, true},
                                           PreviewAwayCase{"PointerAwayUnannounced", PreviewAway::PointerAwayUnannounced,
                                                           true},
                                           PreviewAwayCase{"ReadAgain", PreviewAway::ReadAgain, true}),
                         [](const ::testing::TestParamInfo<PreviewAwayCase> &info) {
                             return std::string(info.param.name);
                         });

// Ctrl+W on a new document with changes, with a pop-up up over its window
// (the covers window grown out of the template strip; the Style list of
// template covers, which floats without the keyboard): the pop-up in front
// is what goes, as its Escape ends it, with no question and the window
// kept; Ctrl+W again asks about the changes with nothing up under the
// question, and Cancel keeps the document.
TEST_F(PopUpOwnerJourney, EveryPopUpGoesBeforeTheSaveQuestionOfClose)
{
    enum class Up { Covers, StyleList };
    const struct {
        const char *name;
        Up up;
    } cases[] = {{"covers window", Up::Covers}, {"Style list", Up::StyleList}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<platform::Document *> before = controller->documents();
        delegate->newDocument(nullptr);
        QVDocument *fresh = nullptr;
        for (platform::Document *each : controller->documents())
            if (!before.contains(each))
                fresh = qobject_cast<QVDocument *>(each);
        ASSERT_NE(fresh, nullptr) << "File > New made no document";
        ASSERT_NE(fresh, document);
        platform::Window *shown = fresh->mainWindow();
        ASSERT_NE(shown, nullptr);
        showAndActivate(shown);
        settle();
        ASSERT_NE(fresh->database(), nullptr);
        fresh->database()->createClient()->setFullNameValue(QStringLiteral("Unsaved Client"));
        fresh->managedObjectContext()->processPendingChanges();
        ASSERT_TRUE(fresh->isDocumentEdited());
        fresh->groupsController()->selectInvoices();
        QPointer<platform::Window> up;
        switch (c.up) {
        case Up::Covers: {
            fresh->invoicesController()->switchToTemplateEditor();
            settle();
            QVTemplatePreview *strip = fresh->invoicesController()->templatePreview();
            ASSERT_NE(strip, nullptr);
            ASSERT_TRUE(waitFor([strip] { return strip->isVisible() && strip->width() > 0; }));
            up = strip->previewWindow();
            ASSERT_TRUE(up);
            const QPoint onStrip = inWindow(strip->list(), QPoint(8, strip->list()->height() / 2));
            QTest::mouseMove(handleOf(strip), onStrip);
            QTest::mouseClick(handleOf(strip), Qt::LeftButton, Qt::NoModifier, onStrip);
            ASSERT_TRUE(waitFor([up] { return up && up->isVisible(); })) << "the pointer on the strip opens it";
            QCursor::setPos(up->frameGeometry().center());
            break;
        }
        case Up::StyleList: {
            fresh->invoicesController()->switchToGridView();
            settle();
            QVStatusBarButton *style = fresh->statusBarController()->styleButton();
            ASSERT_NE(style, nullptr);
            click(style);
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *each = qobject_cast<platform::Window *>(top);
                    each && each->isVisible() && each->kind() != platform::Window::Kind::Normal && each->ownerView())
                    up = each;
            ASSERT_TRUE(up && waitFor([up] { return up && up->isVisible(); })) << "the Style button opens its list";
            break;
        }
        }

        int questions = 0;
        bool upAtTheQuestion = false;
        platform::Alert::setResponderForTesting([&](const platform::Alert &) {
            ++questions;
            upAtTheQuestion = up && up->isVisible();
            return int(platform::Alert::SecondButtonReturn); // Cancel
        });
        keyThatMayClose(shown, Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return !up || !up->isVisible(); })) << "Ctrl+W leaves the pop-up up";
        EXPECT_EQ(questions, 0) << "Ctrl+W went past the pop-up to the document";
        ASSERT_TRUE(!fresh->isClosed() && shown->isVisible()) << "Ctrl+W closed the window under the pop-up";
        keyThatMayClose(shown, Qt::Key_W, Qt::ControlModifier);
        platform::Alert::setResponderForTesting({});
        EXPECT_EQ(questions, 1) << "Ctrl+W again asks about the changes";
        EXPECT_FALSE(upAtTheQuestion) << "the pop-up was up, drawn and dead, under the save question";
        EXPECT_TRUE(!up || !up->isVisible());
        EXPECT_FALSE(fresh->isClosed());
        EXPECT_TRUE(shown->isVisible()) << "Cancel keeps the document";
        // Given up without a question, so that the next case has a window of its own.
        fresh->updateChangeCount(platform::Document::ChangeType::Cleared);
        fresh->close();
        settle();
    }
}

// The pop-ups and pop-overs a screen opens, each opened as the user opens it
// and its screen then left by the sidebar: the window goes with the screen.
enum class ScreenPopUp { AddPayment, ClientBubble, StyleMenu };

class PopUpScreenJourney : public PopUpOwnerJourney {};

TEST_F(PopUpScreenJourney, EveryPopUpGoesWithTheScreenThatOpenedIt)
{
    const struct {
        const char *name;
        ScreenPopUp popUp;
    } cases[] = {{"Add Payment", ScreenPopUp::AddPayment},
                 {"client bubble", ScreenPopUp::ClientBubble},
                 {"style menu", ScreenPopUp::StyleMenu}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<platform::Window> opened;
        switch (c.popUp) {
        case ScreenPopUp::AddPayment: {
            QVInvoicesController *invoices = document->invoicesController();
            document->groupsController()->selectInvoices();
            QVInvoice *unpaid = nullptr;
            for (QVInvoice *each : document->database()->getInvoices())
                if (!unpaid && each->left() > platform::Decimal())
                    unpaid = each;
            ASSERT_NE(unpaid, nullptr);
            invoices->switchToInvoiceInfoView(unpaid);
            settle();
            invoices->actionAddPayment(nullptr);
            opened = invoices->addPaymentWindow();
            break;
        }
        case ScreenPopUp::ClientBubble: {
            QPointer<QVClientAddWindow> bubble;
            openNewClientBubble(bubble);
            opened = bubble.data();
            break;
        }
        case ScreenPopUp::StyleMenu: {
            document->groupsController()->selectInvoices();
            document->invoicesController()->switchToGridView();
            settle();
            QVStatusBarButton *style = document->statusBarController()->styleButton();
            ASSERT_NE(style, nullptr);
            const QWidgetList tops = QApplication::topLevelWidgets();
            const QSet<QWidget *> before(tops.begin(), tops.end());
            click(style);
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *shown = qobject_cast<platform::Window *>(top);
                if (shown && shown->isVisible() && shown->kind() != platform::Window::Kind::Normal && shown != window
                    && (!before.contains(top) || shown->ownerView()))
                    opened = shown;
            }
            break;
        }
        }
        ASSERT_TRUE(opened && waitFor([&opened] { return opened && opened->isVisible(); })) << "the click opens it";
        EXPECT_TRUE(popUpsWithoutOwner().isEmpty()) << popUpsWithoutOwner().join(u' ').toStdString();
        // The screen that opened it goes; the sidebar stands outside it.
        document->groupsController()->selectReports();
        EXPECT_TRUE(waitFor([&opened] { return !opened || !opened->isVisible(); })) << "it goes with its screen";
    }
}

} // namespace
