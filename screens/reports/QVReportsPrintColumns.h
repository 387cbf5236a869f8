#pragma once

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <vector>

// The columns of a printed report. Every column is at least as wide as its
// title and its texts need in the print fonts; the columns share out the
// page's width by their widths on screen, giving up first what they have
// beyond their need, so that the report prints at the size of its print
// fonts. Only a report whose columns need more than the page is printed
// smaller, as a whole.
class QVReportsPrintColumns {
public:
    QVReportsPrintColumns() = delete;

    struct Column {
        QString identifier;
        // The column's rectangle as the header gives it.
        QRectF rect;
        // The least width the column needs on paper.
        double need = 0;
    };
    struct Layout {
        // Identifier -> rectangle string, as the header's column positions.
        QVariantMap positions;
        // The width of the printed form, never less than the page's.
        double width = 0;
    };

    // Columns as the header places them: from the left one, each starting
    // where the header starts it relative to the one before. `trailing` is
    // what the form keeps right of the last column.
    static Layout layOut(std::vector<Column> columns, double available, double trailing = 0);
};
