/*
 * Builds condition trees and tests them against an object, a map or a plain value.
 * evaluateWithObject starts the walk, evaluate recurses through And, Or and Not nodes, and at a
 * comparison it turns both expressions into values and hands them to compareValues, which callers
 * may also use directly. One ok flag is passed down the whole walk and records that some
 * expression could not be evaluated. Text options work by folding the texts before they are
 * compared, except that MATCHES leaves case to the regular expression engine.
 */
#include "platform/store/Predicate.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/PredicateParser.h"
#include "platform/store/StoreValues.h"

#include <QRegularExpression>
#include <QStringList>

namespace platform {

namespace {

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// With no options the text comes back unchanged, so callers can fold unconditionally.
QString fold(const QString &text, unsigned options)
{
    QString out = text;
    if (options & Predicate::DiacriticInsensitive) {
        // Decomposition splits an accented letter into its base and separate marks, which the loop
        // then drops: "é" becomes "e" plus U+0301 and ends as "e". The compatibility form also
        // splits ligatures, so "ﬁ" compares as "fi".
        const QString decomposed = out.normalized(QString::NormalizationForm_KD);
        out.clear();
        out.reserve(decomposed.size());
        for (QChar c : decomposed) {
            if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing
                && c.category() != QChar::Mark_SpacingCombining)
                out.append(c);
        }
    }
    if (options & Predicate::CaseInsensitive)
        out = out.toCaseFolded();
    return out;
}

// The elements of a collection value, or nothing for a single value.
bool asList(const QVariant &v, QVariantList *out)
{
    const int id = v.metaType().id();
    if (id == QMetaType::QVariantList) {
        *out = v.toList();
        return true;
    }
    if (id == QMetaType::QStringList) {
        // Elements are appended below, so anything left in the caller's list has to go first.
        out->clear();
        for (const QString &s : v.toStringList())
            out->append(s);
        return true;
    }
    // Objects are wrapped by the same fromObject that evaluateWithObject uses, so a list element
    // and a single object are compared in the same representation.
    if (v.metaType() == QMetaType::fromType<ObjectList>()) {
        out->clear();
        for (ManagedObject *o : v.value<ObjectList>())
            out->append(StoreValues::fromObject(o));
        return true;
    }
    return false;
}

// Options matter only when both sides are text. A number against a text, or two numbers, goes to
// StoreValues::equals whatever the options say.
bool equalWithOptions(const QVariant &a, const QVariant &b, unsigned options)
{
    if (options && isText(a) && isText(b))
        return fold(a.toString(), options) == fold(b.toString(), options);
    return StoreValues::equals(a, b);
}

// Gives -1, 0 or 1 for two folded texts. Otherwise the answer is that of StoreValues::compare,
// where an empty optional means the two values have no order.
std::optional<int> orderWithOptions(const QVariant &a, const QVariant &b, unsigned options)
{
    if (options && isText(a) && isText(b)) {
        const int c = QString::compare(fold(a.toString(), options), fold(b.toString(), options));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return StoreValues::compare(a, b);
}

// Wildcards of LIKE: '*' any run, '?' one character, '\' escapes.
bool likeMatch(const QString &text, qsizetype t, const QString &pattern, qsizetype p)
{
    // Plain characters and '?' advance both positions in step; only '*' recurses. For "abc" LIKE
    // "a*c", the 'a' matches, the star tries "c" at position 1 and fails on 'b', then succeeds at
    // position 2.
    while (p < pattern.size()) {
        const QChar c = pattern.at(p);
        if (c == QLatin1Char('*')) {
            // A run of stars means the same as one, and skipping it avoids a level of recursion
            // per star.
            while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
                ++p;
            if (p == pattern.size())
                return true;
            // The bound includes text.size() because the star may swallow the whole rest of the
            // text.
            for (qsizetype i = t; i <= text.size(); ++i) {
                if (likeMatch(text, i, pattern, p))
                    return true;
            }
            return false;
        }
        if (t >= text.size())
            return false;
        if (c == QLatin1Char('?')) {
            ++p;
            ++t;
            continue;
        }
        QChar literal = c;
        // The character after the backslash is compared literally, so "\*" matches only a star. A
        // backslash at the very end of the pattern stands for itself.
        if (c == QLatin1Char('\\') && p + 1 < pattern.size())
            literal = pattern.at(++p);
        if (text.at(t) != literal)
            return false;
        ++p;
        ++t;
    }
    // The pattern must cover the whole text: "ab" does not match "abc".
    return t == text.size();
}

} // namespace

PredicatePtr Predicate::predicateWithFormat(const QString &format, const QVariantList &arguments)
{
    return PredicateParser::parse(format, arguments);
}

PredicatePtr Predicate::truePredicate()
{
    // Built once, on first use, and shared by all callers. That is possible because a finished
    // predicate is handed out only as a pointer to const.
    static const PredicatePtr p = [] {
        auto q = std::make_shared<Predicate>();
        q->m_kind = Kind::True;
        return PredicatePtr(q);
    }();
    return p;
}

PredicatePtr Predicate::falsePredicate()
{
    static const PredicatePtr p = [] {
        auto q = std::make_shared<Predicate>();
        q->m_kind = Kind::False;
        return PredicatePtr(q);
    }();
    return p;
}

PredicatePtr Predicate::comparison(const Expression &left, Operator op, const Expression &right, unsigned options)
{
    auto p = std::make_shared<Predicate>();
    p->m_kind = Kind::Comparison;
    p->m_left = left;
    p->m_operator = op;
    p->m_right = right;
    p->m_options = options;
    return p;
}

PredicatePtr Predicate::andPredicate(const QList<PredicatePtr> &subpredicates)
{
    auto p = std::make_shared<Predicate>();
    p->m_kind = Kind::And;
    p->m_subpredicates = subpredicates;
    return p;
}

PredicatePtr Predicate::orPredicate(const QList<PredicatePtr> &subpredicates)
{
    auto p = std::make_shared<Predicate>();
    p->m_kind = Kind::Or;
    p->m_subpredicates = subpredicates;
    return p;
}

PredicatePtr Predicate::notPredicate(const PredicatePtr &subpredicate)
{
    auto p = std::make_shared<Predicate>();
    p->m_kind = Kind::Not;
    p->m_subpredicates = {subpredicate};
    return p;
}

PredicatePtr Predicate::predicateWithSubstitutionVariables(const QVariantMap &variables) const
{
    // The copy starts out sharing its children with this predicate. The loop below replaces the
    // pointers in the copy's own list, so the original tree stays as it was.
    auto p = std::make_shared<Predicate>(*this);
    if (m_kind == Kind::Comparison) {
        p->m_left = m_left.substituted(variables);
        p->m_right = m_right.substituted(variables);
    }
    for (PredicatePtr &sub : p->m_subpredicates)
        sub = sub->predicateWithSubstitutionVariables(variables);
    return p;
}

bool Predicate::hasVariables() const
{
    if (m_kind == Kind::Comparison)
        return m_left.hasVariables() || m_right.hasVariables();
    for (const PredicatePtr &sub : m_subpredicates) {
        if (sub->hasVariables())
            return true;
    }
    return false;
}

bool Predicate::evaluateWithObject(const QVariant &object, const QVariantMap &variables) const
{
    // The flag must start as true, since evaluate only passes it on and does not set it itself.
    // Combining it with the result at the end is what makes an unknown key false even under NOT.
    bool ok = true;
    const bool result = evaluate(object, variables, &ok);
    return ok && result;
}

bool Predicate::evaluateWithObject(ManagedObject *object) const
{
    return evaluateWithObject(StoreValues::fromObject(object));
}

// The return value alone is not enough: a caller must also look at ok. And and Or stop at the
// first deciding child, so a bad key in a later child goes unnoticed. An And without children is
// true, an Or without children false.
bool Predicate::evaluate(const QVariant &object, const QVariantMap &variables, bool *ok) const
{
    switch (m_kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::And:
        for (const PredicatePtr &sub : m_subpredicates) {
            if (!sub->evaluate(object, variables, ok))
                return false;
        }
        return true;
    case Kind::Or:
        for (const PredicatePtr &sub : m_subpredicates) {
            if (sub->evaluate(object, variables, ok))
                return true;
        }
        return false;
    case Kind::Not:
        // If the child failed, its false becomes true here. Only the ok flag, still false, tells
        // the caller not to believe it.
        return !m_subpredicates.value(0)->evaluate(object, variables, ok);
    case Kind::Comparison: {
        const QVariant left = m_left.evaluate(object, variables, ok);
        const QVariant right = m_right.evaluate(object, variables, ok);
        // Both sides are evaluated before this test. The flag may also be false from an earlier
        // sibling, in which case this comparison is false too.
        if (!*ok)
            return false;
        return compareValues(left, m_operator, right, m_options);
    }
    }
    return false;
}

QString Predicate::foldedText(const QString &text, unsigned options)
{
    return fold(text, options);
}

bool Predicate::compareValues(const QVariant &left, Operator op, const QVariant &right, unsigned options)
{
    // Declared ahead of the switch because several cases fill it, and a case label may not jump
    // over its initialization.
    QVariantList list;
    switch (op) {
    case Operator::Equal:
        return equalWithOptions(left, right, options);
    case Operator::NotEqual:
        // The exact opposite of Equal, so values that cannot be equal count as different.
        return !equalWithOptions(left, right, options);
    case Operator::Less:
    case Operator::LessOrEqual:
    case Operator::Greater:
    case Operator::GreaterOrEqual: {
        const std::optional<int> c = orderWithOptions(left, right, options);
        // Values without an order fail all four operators. "Not less" therefore does not imply
        // "greater or equal".
        if (!c)
            return false;
        switch (op) {
        case Operator::Less: return *c < 0;
        case Operator::LessOrEqual: return *c <= 0;
        case Operator::Greater: return *c > 0;
        default: return *c >= 0;
        }
    }
    case Operator::Between: {
        // The right side must be a list of exactly two, low bound first. Both bounds are included:
        // 5 BETWEEN {5, 9} holds, while {9, 5} matches nothing between them.
        if (!asList(right, &list) || list.size() != 2)
            return false;
        const std::optional<int> low = orderWithOptions(left, list.at(0), options);
        const std::optional<int> high = orderWithOptions(left, list.at(1), options);
        return low && high && *low >= 0 && *high <= 0;
    }
    case Operator::In:
        if (asList(right, &list)) {
            for (const QVariant &item : list) {
                if (equalWithOptions(left, item, options))
                    return true;
            }
            return false;
        }
        // With two texts IN is a substring test with the operands swapped relative to CONTAINS:
        // "ell" IN "hello" is true.
        if (isText(left) && isText(right))
            return fold(right.toString(), options).contains(fold(left.toString(), options));
        return false;
    case Operator::Contains:
        if (asList(left, &list)) {
            for (const QVariant &item : list) {
                if (equalWithOptions(item, right, options))
                    return true;
            }
            return false;
        }
        if (isText(left) && isText(right))
            return fold(left.toString(), options).contains(fold(right.toString(), options));
        return false;
    case Operator::BeginsWith:
        return isText(left) && isText(right)
            && fold(left.toString(), options).startsWith(fold(right.toString(), options));
    case Operator::EndsWith:
        return isText(left) && isText(right)
            && fold(left.toString(), options).endsWith(fold(right.toString(), options));
    case Operator::Like:
        return isText(left) && isText(right)
            && likeMatch(fold(left.toString(), options), 0, fold(right.toString(), options), 0);
    case Operator::Matches: {
        if (!isText(left) || !isText(right))
            return false;
        // Case is left to the engine because folding the pattern would change its meaning, for
        // instance turning \D into \d.
        QRegularExpression::PatternOptions patternOptions = QRegularExpression::UseUnicodePropertiesOption;
        if (options & CaseInsensitive)
            patternOptions |= QRegularExpression::CaseInsensitiveOption;
        // Anchoring requires the whole text to match: "b+" accepts "bb" but not "abb". An invalid
        // pattern makes the comparison false instead of raising an error.
        const QRegularExpression re(QRegularExpression::anchoredPattern(right.toString()), patternOptions);
        return re.isValid() && re.match(fold(left.toString(), options & DiacriticInsensitive)).hasMatch();
    }
    }
    return false;
}

QString Predicate::predicateFormat() const
{
    switch (m_kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::Not:
        return QStringLiteral("NOT (%1)").arg(m_subpredicates.value(0)->predicateFormat());
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const PredicatePtr &sub : m_subpredicates)
            parts.append(QLatin1Char('(') + sub->predicateFormat() + QLatin1Char(')'));
        return parts.join(m_kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case Kind::Comparison:
        break;
    }
    // Indexed by the numeric value of Operator, so the entries must stay in the order of that
    // enum, and a new operator needs its name at the same place.
    static const char *const names[] = {"==", "!=", "<", "<=", ">", ">=", "BETWEEN", "IN",
                                        "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE", "MATCHES"};
    QString op = QString::fromLatin1(names[int(m_operator)]);
    // Both options together print as "[cd]", directly after the operator, which is where the
    // parser reads them.
    if (m_options) {
        op += QLatin1Char('[');
        if (m_options & CaseInsensitive)
            op += QLatin1Char('c');
        if (m_options & DiacriticInsensitive)
            op += QLatin1Char('d');
        op += QLatin1Char(']');
    }
    return m_left.format() + QLatin1Char(' ') + op + QLatin1Char(' ') + m_right.format();
}

} // namespace platform
