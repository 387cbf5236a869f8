/*
 * Supplies the answers a formatter gives when it overrides nothing, and keeps the process-wide key
 * event that formatters consult while an edit is judged. An installed provider takes precedence
 * over the recorded event.
 */
#include "platform/foundation/Formatter.h"

namespace platform {

namespace {

// Text editing runs on the main thread only, so one recorded event serves.
Formatter::KeyEvent &recordedKeyEvent()
{
    static Formatter::KeyEvent event;
    return event;
}

std::function<Formatter::KeyEvent()> &keyEventProvider()
{
    static std::function<Formatter::KeyEvent()> provider;
    return provider;
}

} // namespace

Formatter::~Formatter() = default;

bool Formatter::normalizesEditedText() const { return false; }

bool Formatter::isPartialStringValidationEnabled() const { return false; }

QString Formatter::questionForObjectValue(const QVariant &, const QString &) const { return QString(); }

bool Formatter::isPartialStringValid(ProposedEdit *, const QString &, Range, QString *) const { return true; }

Formatter::KeyEvent Formatter::currentKeyEvent()
{
    // An empty std::function tests false, so installing one brings the recorded event back. The
    // provider is called afresh on each query, and nothing it returns is kept.
    if (keyEventProvider())
        return keyEventProvider()();
    return recordedKeyEvent();
}

void Formatter::setCurrentKeyEvent(const KeyEvent &event) { recordedKeyEvent() = event; }

void Formatter::setCurrentKeyEventProvider(std::function<KeyEvent()> provider)
{
    keyEventProvider() = std::move(provider);
}

} // namespace platform
