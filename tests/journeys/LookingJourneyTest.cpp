// A document only opened and looked at is left as it was: its file keeps
// every byte through the opening, the first paint, the work that follows it
// and the autosave of a pause, and its title never says edited. Before, the
// invoice drawn on the first screen stored its template's paper (worked out
// from the print settings) in the template, with undo off, so no Undo took
// it back, and the autosave wrote it into the file of a user who had changed
// nothing.

#include "tests/journeys/JourneyFixture.h"

#include "templates/FHStockTemplates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

using LookingJourney = JourneyFixture;

TEST_F(LookingJourney, OpeningTheSampleAndTouchingNothingLeavesItsFileAsItWasAndItsTitleSaved)
{
    // The copy opened is the stock sample, byte for byte.
    const QByteArray before = fileDigest(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName));
    const QString path = document->filePath();
    QStringList editedWhen;
    const auto look = [&](const QString &when) {
        if (document->isDocumentEdited() || window->isWindowModified())
            editedWhen.append(when);
    };
    look(QStringLiteral("shown"));
    // A pause long enough for the autosave, whose delay is made short, and
    // for the opening's work that waits for the first paint.
    document->setAutosaveDelay(20);
    for (int step = 0; step < 15; ++step) {
        wait(40);
        look(QStringLiteral("after %1 ms").arg(40 * (step + 1)));
    }
    // The template editor, made once the window has painted, and the
    // invoice on show, as the first screens draw them.
    ASSERT_NE(document->templateEditorController(), nullptr);
    window->repaint();
    wait(100);
    look(QStringLiteral("drawn"));
    document->autosaveWithImplicitCancellability(true, {});
    settle();
    look(QStringLiteral("autosaved"));
    EXPECT_TRUE(editedWhen.isEmpty()) << editedWhen.join(u',').toStdString();
    EXPECT_FALSE(document->hasUnautosavedChanges());
    EXPECT_EQ(fileDigest(path), before) << "the file changed";
    // Nothing waits in its log either.
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

} // namespace
