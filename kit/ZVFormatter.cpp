/*
 * Checks an edit of a number field while it is being made, and makes the formatters for it. The
 * check compares the proposed caret with the old selection: further right counts as an insertion,
 * whose new characters must all be in the accepted set, and otherwise one more character may be
 * taken out. No state is kept between edits, as the text, caret and error travel through the
 * arguments.
 */
#include "kit/ZVFormatter.h"

#include "platform/foundation/StringTable.h"

#include <algorithm>

namespace {

const QString &acceptedCharacters()
{
    static const QString characters = QStringLiteral(".,0123456789");
    return characters;
}

bool isBackspace(const platform::Formatter::KeyEvent &event)
{
    return (event.type == platform::Formatter::KeyEvent::KeyDown || event.type == platform::Formatter::KeyEvent::KeyUp)
           && !event.characters.isEmpty() && event.characters.at(0) == QChar(0x007F);
}

} // namespace

std::unique_ptr<ZVFormatter> ZVFormatter::percentageFormatter() { return std::make_unique<ZVFormatter>(); }

std::unique_ptr<ZVFormatter> ZVFormatter::amountFormatter() { return std::make_unique<ZVFormatter>(); }

bool ZVFormatter::isPartialStringValidationEnabled() const { return true; }

bool ZVFormatter::isPartialStringValid(ProposedEdit *proposed, const QString &, Range originalSelection,
                                       QString *errorDescription) const
{
    if (!proposed || proposed->text.isEmpty())
        return true;

    const int start = proposed->selection.location;
    const bool insertion = start > originalSelection.location;
    const bool backspace = isBackspace(currentKeyEvent());
    QString text = proposed->text;
    int caret = start;

    // Only the slice between the old selection start and the new caret is tested, so characters
    // already in the field are not checked again. Typing x after 12 gives from 2, start 3 and the
    // slice x, which is refused.
    if (insertion) {
        const int from = std::clamp(originalSelection.location, 0, static_cast<int>(text.size()));
        const QString inserted = text.mid(from, std::max(0, start - from));
        for (const QChar c : inserted) {
            if (!acceptedCharacters().contains(c)) {
                if (errorDescription)
                    *errorDescription = platform::localized(QStringLiteral("Invalid characters"));
                return false;
            }
        }
    } else if (originalSelection.length == 0 && start >= 4 && (start - 4) % 5 == 0) {
        // During the edit the field editor still shows the selection from
        // before it, which is the original selection handed in here.
        const int q = backspace ? start - 1 : start;
        const int index = q - q / 5;
        // Beyond the text (a forward delete that leaves exactly `start`
        // characters) there is nothing further to remove.
        if (index >= 0 && index < text.size()) {
            text.remove(index, 1);
            if (backspace)
                caret = start - 1;
        }
    }

    // False with handedBack set means the edit was rewritten, while a refusal above leaves the
    // proposed edit untouched.
    proposed->text = text;
    proposed->selection = Range{caret, 0};
    proposed->handedBack = true;
    if (errorDescription)
        errorDescription->clear();
    return false;
}
