#pragma once

#include "templates/FHManagedObject.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

class FHColumnTableView;
class FHInvoiceTemplateColumnClass;
class FHInvoiceTemplatePageClass;

// One positioned element of a template page ("InvoiceElement"): a text with
// placeholders, a picture, the logo, a shape, or the items or totals table
// with its column records. It is also the data source of the editor's column
// table while the element is selected on the canvas.
class FHInvoiceElementClass : public FHManagedObject {
public:
    static const QString EntityName;

    // Element types.
    enum Type {
        CustomText = 0,
        Shape = 1,
        TotalAmounts = 2,
        InvoiceNumber = 3,
        InvoiceDate = 4,
        DueDate = 5,
        YourInfo = 6,
        YourAddress = 7,
        YourLogo = 8,
        ClientInfo = 9,
        ClientAddress = 10,
        PageNumber = 11,
        ImageElement = 12,
        InvoiceItems = 13,
        InvoiceComments = 14,
        PurchaseOrder = 15,
        RoundedRectangle = 20,
        Rectangle = 21,
        Oval = 22,
        Line = 23,
    };
    static constexpr int LastType = 23;
    static constexpr int LastStyle = 4;

    FHInvoiceElementClass();
    ~FHInvoiceElementClass() override;

    int type() const;
    void setType(int type);
    QRectF frame() const;
    void setFrame(const QRectF &frame);
    qint64 orderNr() const;
    void setOrderNr(qint64 orderNr);
    bool isHidden() const;
    void setIsHidden(bool hidden);
    int style() const;
    void setStyle(int style);
    FHInvoiceTemplatePageClass *page() const;

    // The seven lines of a totals table, in order, and their titles.
    static QStringList totalTableRowsIdentifiers();
    static QStringList totalTableRowsTitles();
    // The standard columns of the items table and their titles, with or
    // without the tax column.
    static QStringList itemColumnIdentifiers(bool taxesEnabled);
    static QStringList itemColumnTitles(bool taxesEnabled);

    // Archived values with their defaults.
    platform::Color bgColor() const;
    void setBgColor(const platform::Color &color);
    platform::Image imageToDraw() const;
    void setNewImage(const platform::Image &image);
    platform::StyledText attributedString() const;
    void setAttributedString(const platform::StyledText &text);
    platform::TextAttributes getAttributes();
    void setAttributes(const platform::TextAttributes &attributes);

    // The column records in position order, the standard ones made or put
    // back in order first; empty outside a context.
    QList<FHInvoiceTemplateColumnClass *> getColsArray();
    // The lines in position order; for a totals table with lines of unknown
    // identifiers, the seven standard lines made anew. Empty outside a context.
    QList<FHInvoiceTemplateColumnClass *> getRowsArray();
    // Balances the widths of the visible records so that they add up to 100.
    void updateColumnsWidthsFromIndex(int index = 0);
    // Deletes every column record and line of the element.
    void deleteColumnsAndRows();

    // The editor's column table: one row per column record (items table) or
    // line (totals table); columns identified by record attribute names.
    int numberOfRowsInTableView() const;
    bool tableViewShouldEditTableColumn(const QString &identifier, int row);
    QVariant tableViewObjectValueForTableColumn(const QString &identifier, int row);
    void tableViewSetObjectValue(const QVariant &value, const QString &identifier, int row);
    FHColumnTableView *tableView() const { return m_tableView; }
    void setTableView(FHColumnTableView *tableView) { m_tableView = tableView; }

    FHInvoiceElementClass *getCopy() const;
    QVariantMap getDescriptionDict() const;
    void initWithDescriptionDictionary(const QVariantMap &description);

private:
    bool taxesEnabled() const;
    QList<FHInvoiceTemplateColumnClass *> records(const QString &key) const;
    FHInvoiceTemplateColumnClass *insertColumn(int position, const QString &identifier, const QString &title,
                                               bool visible, const platform::TextAttributes &attributes);
    QList<FHInvoiceTemplateColumnClass *> tableRecords();

    // Not owned; the canvas clears it when the selection moves on.
    FHColumnTableView *m_tableView = nullptr;
};
