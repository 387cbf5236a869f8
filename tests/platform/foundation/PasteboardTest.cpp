/*
 * Checks how pasteboard type names map to MIME types and back, how data passes through a QMimeData
 * from a writing pasteboard to a reading one, and how drag operation bits map to Qt's drop
 * actions. A writer first declares its types, then sets data for them and gives the QMimeData
 * away. A pasteboard built on an existing QMimeData can only be read.
 */
#include "platform/foundation/Pasteboard.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "platform/foundation/Archive.h"

using platform::Pasteboard;

TEST(PasteboardTypes, OurTypeNamesTravelAsTheirOwnMimeTypes)
{
    // There are two forms. A name between the usual prefix and suffix becomes lower case words,
    // each capital starting a new one: InvoiceItems gives invoice-items, and PDF gives p-d-f. A
    // name that does not fit this pattern is carried unchanged after "name.".
    const struct {
        const char *type;
        const char *mime;
    } table[] = {
        {"QVPasteboardInvoiceItemsDragType", "application/x-qv-invoice-items"},
        {"QVPasteboardInventoryItemsDragType", "application/x-qv-inventory-items"},
        {"QVPasteboardProjectItemsDragType", "application/x-qv-project-items"},
        {"QVPasteboardClientDragType", "application/x-qv-client"},
        {"QVPasteboardInvoiceDragType", "application/x-qv-invoice"},
        {"QVPasteboardRecurringDragType", "application/x-qv-recurring"},
        {"QVPasteboardPDFDragType", "application/x-qv-p-d-f"},
        {"QVPasteboardItem2DragType", "application/x-qv-item2"},
        {"SomethingElse", "application/x-qv-name.SomethingElse"},
        {"QVPasteboard_DragType", "application/x-qv-name.QVPasteboard_DragType"},
        {"my.type-1", "application/x-qv-name.my.type-1"},
    };
    for (const auto &row : table) {
        EXPECT_EQ(Pasteboard::mimeTypeForType(QString::fromLatin1(row.type)), QString::fromLatin1(row.mime)) << row.type;
        // The same rows are read backwards, so the mapping must lose nothing: the capitals have to
        // come back from the hyphens.
        EXPECT_EQ(Pasteboard::typeForMimeType(QString::fromLatin1(row.mime)), QString::fromLatin1(row.type)) << row.mime;
    }
}

TEST(PasteboardTypes, NamesThatCannotTravelAndForeignMimeTypesGiveNothing)
{
    for (const char *type : {"", "with space", "slash/type", "Ünïcode", "semi;colon"})
        EXPECT_TRUE(Pasteboard::mimeTypeForType(QString::fromUtf8(type)).isEmpty()) << type;
    // Only the exact form that the forward mapping writes is accepted. The last entry is a type
    // that has a hyphenated form, so taking it here would give one type two MIME names.
    for (const char *mime : {"text/plain", "application/x-qv-", "application/x-qv-invoice--items",
                             "application/x-qv-Invoice", "application/x-qv-1st", "application/x-qv-invoice-",
                             "application/x-qv-name.", "application/x-qv-name.with space",
                             "application/x-qv-name.QVPasteboardClientDragType"})
        EXPECT_TRUE(Pasteboard::typeForMimeType(QString::fromUtf8(mime)).isEmpty()) << mime;
}

TEST(Pasteboard, WritesDeclaredTypesAndReadsThemBackStrictly)
{
    const QString items = QStringLiteral("QVPasteboardInvoiceItemsDragType");
    const QString clients = QStringLiteral("QVPasteboardClientDragType");
    Pasteboard out;
    ASSERT_TRUE(out.declareTypes({items}, nullptr));
    EXPECT_FALSE(out.setData("x", clients)) << "only declared types";
    const QVariantList copies{QVariantMap{{"name", "Design"}, {"quantity", 3}}, QVariantMap{{"name", "Print"}}};
    ASSERT_TRUE(out.setArchivedValue(copies, items));
    EXPECT_EQ(out.types(), QStringList{items});
    // The caller owns what it takes, and a second call has nothing left to give.
    std::unique_ptr<QMimeData> data(out.takeMimeData());
    ASSERT_TRUE(data);
    EXPECT_EQ(out.takeMimeData(), nullptr);
    EXPECT_TRUE(data->hasFormat("application/x-qv-invoice-items"));

    const Pasteboard in(data.get());
    EXPECT_FALSE(const_cast<Pasteboard &>(in).declareTypes({items}, nullptr)) << "a drop is only read";
    EXPECT_EQ(in.types(), QStringList{items});
    // The client type is asked for first but is not there, so the search goes on to the next one.
    EXPECT_EQ(in.availableTypeFromArray({clients, items}), items);
    EXPECT_EQ(in.archivedValue(items), QVariant(copies));
    EXPECT_FALSE(in.archivedValue(clients).isValid());
}

TEST(Pasteboard, ForeignBytesUnderOurTypeDecodeToNothing)
{
    QMimeData data;
    // The length is given explicitly: two bytes and 26 characters make 28.
    data.setData("application/x-qv-invoice-items", QByteArray("\x80\x01garbage that names classes", 28));
    data.setData("text/plain", "hello");
    const Pasteboard in(&data);
    // The type is listed by its MIME name alone, whatever its bytes are, and text/plain is left
    // out because it maps to no type.
    EXPECT_EQ(in.types(), QStringList{QStringLiteral("QVPasteboardInvoiceItemsDragType")});
    EXPECT_FALSE(in.archivedValue(QStringLiteral("QVPasteboardInvoiceItemsDragType")).isValid());
    // The raw bytes stay readable even though they do not decode.
    EXPECT_EQ(in.data(QStringLiteral("QVPasteboardInvoiceItemsDragType")).size(), 28);
    // A pasteboard without a QMimeData behaves as an empty one.
    EXPECT_FALSE(Pasteboard(nullptr).hasType(QStringLiteral("QVPasteboardInvoiceItemsDragType")));
}

TEST(Pasteboard, OperationsMapToQtDropActions)
{
    EXPECT_EQ(Pasteboard::dropActionForOperation(Pasteboard::DragOperationCopy), Qt::CopyAction);
    EXPECT_EQ(Pasteboard::dropActionForOperation(Pasteboard::DragOperationMove), Qt::MoveAction);
    EXPECT_EQ(Pasteboard::dropActionForOperation(Pasteboard::DragOperationNone), Qt::IgnoreAction);
    // 1 is copy and 16 is move. A single action has to be chosen from both, and move wins.
    EXPECT_EQ(Pasteboard::dropActionForOperation(1 | 16), Qt::MoveAction) << "a plain drop moves";
    EXPECT_EQ(Pasteboard::operationForDropAction(Qt::CopyAction), 1u);
    EXPECT_EQ(Pasteboard::operationForDropAction(Qt::MoveAction), 16u);
    EXPECT_EQ(Pasteboard::operationForDropAction(Qt::IgnoreAction), 0u);
    // The mask version keeps both bits, 1 + 16 = 17, and the line below turns them back.
    EXPECT_EQ(Pasteboard::dropActionsForOperationMask(17), Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(Pasteboard::operationMaskForDropActions(Qt::CopyAction | Qt::MoveAction), 17u);
}
