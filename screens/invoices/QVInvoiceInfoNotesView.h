#pragma once

#include <functional>

#include "platform/ui/View.h"

class QVInvoice;
class QVTextArea;
class ZVLabel;

// The last row of the invoice page: the caption "Notes" and a text area that
// grows with its text (the row is never lower than 90 points) and is saved
// into the invoice's notes when the user leaves it.
class QVInvoiceInfoNotesView : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceInfoNotesView(const QRectF &frame = QRectF());
    ~QVInvoiceInfoNotesView() override;

    void resizeWithOldSuperviewSize(const QSizeF &) override {}
    bool isFlipped() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    void textChanged(QObject *sender = nullptr);
    void frameChanged(QObject *sender = nullptr);
    void setItem(QVInvoice *invoice);
    QVInvoice *item() const { return m_item; }
    void reload();
    void sizeToFit();
    void drawRect(const QRectF &) override {}

    ZVLabel *notesLabel() const { return m_notesLabel; }
    QVTextArea *notesField() const { return m_notesField; }
    // Tells the list the row's height changed; deselects the list's lines.
    void setHeightChangedHandler(std::function<void()> handler) { m_heightChanged = std::move(handler); }
    void setDeselectHandler(std::function<void()> handler) { m_deselect = std::move(handler); }

private:
    QVInvoice *m_item = nullptr;
    ZVLabel *m_notesLabel = nullptr;
    QVTextArea *m_notesField = nullptr;
    std::function<void()> m_heightChanged;
    std::function<void()> m_deselect;
};
