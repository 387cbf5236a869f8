#pragma once

// What a grid asks of the card its cells show: to look selected or not.
class QVGridViewCard {
public:
    virtual ~QVGridViewCard() = default;
    virtual void setSelected(bool selected) = 0;
};
