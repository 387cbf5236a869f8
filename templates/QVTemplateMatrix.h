#pragma once

#include "templates/FHTemplateMatrixCell.h"

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

// The editor's row of templates: one cell per template, its cover above its
// name, the current one framed. A click selects a column and reports it.
class QVTemplateMatrix : public platform::View {
    Q_OBJECT
public:
    static constexpr double CellWidth = 100;
    static constexpr double CellSpacing = 4;

    explicit QVTemplateMatrix(const QRectF &frame = QRectF());
    ~QVTemplateMatrix() override;

    bool isFlipped() const override { return true; }
    int numberOfColumns() const { return int(m_cells.size()); }
    // Appends a copy of the first column's cell (a fresh cell when empty).
    void addColumn();
    void removeColumn(int column);
    FHTemplateMatrixCell *cellAtColumn(int column) const;
    // -1: none.
    int selectedColumn() const { return m_selected; }
    void selectCellAtColumn(int column);
    QRectF cellFrame(int column) const;
    // The width for n columns: 104 n - 4, at least 104.
    static double widthForColumns(int columns);

    // Told with the clicked column (-1 when the click hit no cell).
    std::function<void(int column)> onSelect;

    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    std::vector<std::unique_ptr<FHTemplateMatrixCell>> m_cells;
    int m_selected = -1;
};
