#pragma once

#include <functional>

#include "kit/QVInfoTopView.h"

class QVBlueTextField;
class QVGrayLabel;
class QVClient;
class QVDocument;
class QVInvoice;

// The band of fields at the top of the invoice page of the invoices and the
// recurring screens: the client field with the shared client chooser, and
// the double click in the band that switches the header's form. Which
// fields there are and how they are laid out and saved is the subclass's.
class QVInvoiceScreenInfoTopView : public QVInfoTopView {
    Q_OBJECT
public:
    ~QVInvoiceScreenInfoTopView() override;

    // The client chooser under the client field, narrowed by its text.
    void showPopUp(QObject *sender = nullptr);
    void setClient(QObject *sender);
    // The chooser's choice: a client, or none for its create-new-client row.
    virtual void chooseClient(QVClient *client) = 0;
    void mouseDown(const platform::Event &event) override;
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;
    virtual void doResize(double factor) = 0;
    virtual void adjustPositions() = 0;

    // What a double click in the header's band does (the page toggles the
    // header's form); the band is the header's width over `bandHeight`.
    void setInfoHandler(std::function<void()> handler) { m_info = std::move(handler); }
    void setBandHeight(std::function<double()> height) { m_bandHeight = std::move(height); }

protected:
    explicit QVInvoiceScreenInfoTopView(const QRectF &frame);

    // The invoice the header shows.
    virtual QVInvoice *shownInvoice() const = 0;
    // The document of the header's window, else of its invoice.
    QVDocument *document() const;
    // The client field shows the invoice's client, or "No Client" greyed.
    void showClientOf(QVInvoice *invoice);
    // A caption of the band, kept at its distance from the top left corner.
    QVGrayLabel *addCaption(const QRectF &frame, const char *text);
    // A field kept the same way, placed in the band unless `placed` is false.
    QVBlueTextField *makeBlueField(const QRectF &frame, bool placed = true);

    QVBlueTextField *m_clientField = nullptr;

private:
    std::function<void()> m_info;
    std::function<double()> m_bandHeight;
};
