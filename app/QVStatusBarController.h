#pragma once

#include <QObject>
#include <QVariantMap>
#include <memory>

class QVStatusBarSearchButton;

// The bottom bar of a document window: the current screen's buttons and the
// search item. It keeps the search text in the window's restorable state.
class QVStatusBarController : public QObject {
    Q_OBJECT
public:
    explicit QVStatusBarController(QObject *parent = nullptr);
    ~QVStatusBarController() override;

    QVStatusBarSearchButton *searchButton() const { return m_searchButton.get(); }

    void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    void restoreStateWithCoder(const QVariantMap &coder);

private:
    std::unique_ptr<QVStatusBarSearchButton> m_searchButton;
};
