#pragma once

#include <QString>
#include <functional>

#include "platform/ui/View.h"

class QVInvoiceInfoContainerView;
class QVInvoiceView;
class QVItemListHeaderView;

namespace platform {
class ScrollView;
}

// The page of one open invoice on the invoices and the recurring screens:
// the header band at the top (the subclass's), the paper sheet below it
// with the column header and the item list. How the band's forms look and
// how high the band is in each is the subclass's.
class QVInvoiceScreenPage : public platform::View {
    Q_OBJECT
public:
    ~QVInvoiceScreenPage() override;

    bool isFlipped() const override { return true; }
    // The slate backdrop the header's light captions and fields stand on.
    void drawRect(const QRectF &dirtyRect) override;
    void cacheReload();
    // The header's forms: at once, or with fades (the Info button and a
    // double click in the header's band).
    virtual void collapseInfoTopView() = 0;
    virtual void expandInfoTopView() = 0;
    virtual void infoClicked(QObject *sender = nullptr) = 0;

    QVInvoiceInfoContainerView *infoContainer() const { return m_infoContainer; }
    QVItemListHeaderView *header() const { return m_header; }
    platform::ScrollView *scrollView() const { return m_scrollView; }

    // The bottom bar's Info button shows the form: told true when expanded.
    void setInfoButtonHandler(std::function<void(bool)> handler) { m_infoButton = std::move(handler); }
    // Escape in the list leaves the page.
    void setBackHandler(std::function<void()> handler);

protected:
    explicit QVInvoiceScreenPage(const QRectF &frame);

    // The sheet below a band of `band` points, keeping its bottom edge: the
    // column header (its layout stored under the key) over the item list,
    // made in `listFrame`.
    void buildSheet(QVInvoiceView *list, const QString &headerKey, double band);
    QRectF listFrame(double band) const;
    // The keyboard leaves the header's fields for the header itself.
    void takeFocusFrom(platform::View *band);
    void tellInfoButton(bool expanded);

    QVInvoiceInfoContainerView *m_infoContainer = nullptr;
    QVItemListHeaderView *m_header = nullptr;
    platform::ScrollView *m_headerScrollView = nullptr;
    platform::ScrollView *m_scrollView = nullptr;

private:
    QVInvoiceView *m_list = nullptr;
    std::function<void(bool)> m_infoButton;
};
