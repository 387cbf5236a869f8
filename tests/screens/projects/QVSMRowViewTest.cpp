// The rows of the timer menu share one row under the mouse, whatever their
// kind: hovering a row of one kind unhovers the row of any other, and a
// kind's reset touches only its own row.

#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMProjectView.h"
#include "screens/projects/QVSMTimerView.h"

#include <gtest/gtest.h>

namespace {

TEST(QVSMRowViewTest, OneRowOfAnyKindIsUnderTheMouse)
{
    QVSMItemView item;
    QVSMProjectView project;
    QVSMTimerView timer(QRectF(0, 0, 260, 44), nullptr);

    QVSMItemView::setMouseEnteredItemView(&item);
    EXPECT_TRUE(item.mouseIsOver());
    QVSMTimerView::setMouseEnteredTimerView(&timer);
    EXPECT_EQ(QVSMItemView::mouseEnteredItemView(), nullptr);
    EXPECT_EQ(QVSMTimerView::mouseEnteredTimerView(), &timer);
    EXPECT_FALSE(item.mouseIsOver());

    // No row of one kind leaves a row of another kind under the mouse.
    QVSMProjectView::setMouseEnteredProjectView(nullptr);
    QVSMItemView::resetMouseEnteredItemView();
    EXPECT_TRUE(timer.mouseIsOver());

    QVSMProjectView::setMouseEnteredProjectView(&project);
    EXPECT_EQ(QVSMTimerView::mouseEnteredTimerView(), nullptr);
    EXPECT_EQ(QVSMProjectView::mouseEnteredProjectView(), &project);
    QVSMProjectView::resetMouseEnteredProjectView();
    EXPECT_FALSE(project.mouseIsOver());
}

TEST(QVSMRowViewTest, ARowThatGoesIsNoLongerUnderTheMouse)
{
    {
        QVSMItemView item;
        QVSMItemView::setMouseEnteredItemView(&item);
    }
    EXPECT_EQ(QVSMItemView::mouseEnteredItemView(), nullptr);
}

} // namespace
