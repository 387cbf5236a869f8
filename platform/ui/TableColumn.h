#pragma once

#include <QString>

namespace platform {

// One column of a table: an identifier the delegate tells columns apart by,
// a header title, and a width between a minimum and a maximum. A hidden
// column takes no room.
class TableColumn {
public:
    explicit TableColumn(const QString &identifier);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    double width() const { return m_width; }
    // Kept within the minimum and maximum width.
    void setWidth(double width);
    double minWidth() const { return m_minWidth; }
    void setMinWidth(double width);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // Whether the user may drag the column to another width (only when the
    // minimum and maximum leave room).
    bool isResizable() const { return m_resizable && m_minWidth < m_maxWidth; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    // The sort arrow its title shows.
    enum class SortIndicator { None, Ascending, Descending };
    SortIndicator sortIndicator() const { return m_sortIndicator; }
    void setSortIndicator(SortIndicator indicator) { m_sortIndicator = indicator; }

private:
    QString m_identifier;
    QString m_title;
    double m_width = 100;
    double m_minWidth = 0;
    double m_maxWidth = 1e6;
    bool m_hidden = false;
    bool m_resizable = true;
    SortIndicator m_sortIndicator = SortIndicator::None;
};

} // namespace platform
