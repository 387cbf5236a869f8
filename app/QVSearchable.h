#pragma once

#include <QStringList>
#include <optional>

class QVStatusBarSearchButton;

// A list that the bottom bar's search item drives. Its categories make the
// search field's menu; on every change of the text or the category the list
// is told to search again and reads the phrase and the category index from
// the search item itself.
//
// The lists are views (QObjects): the search item holds them weakly, so a
// list that goes away before its window is no longer told.
class QVSearchable {
public:
    virtual ~QVSearchable() = default;

    // The category titles, already localized, in menu order (the position is
    // the index the list reads back); none for a list without categories.
    virtual std::optional<QStringList> searchCategories() const = 0;
    virtual void doSearch(QVStatusBarSearchButton *sender) = 0;
};
