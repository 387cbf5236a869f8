/*
 * Implements decimal arithmetic on values made of a sign, an integer mantissa below 10^38 and a
 * power of ten, so that 1.75 is 175 with exponent -2. An operation computes its result as a Raw,
 * in 128-bit integers or, when these are too narrow, in big integers cut down by reduceBig, with a
 * Tail that remembers what lay below the last digit. DecimalAccess::finish then rounds that Raw
 * once and checks the range, and resolve lets the optional DecimalBehavior decide what an error
 * returns. Results that need no rounding may return earlier and skip both. Parsing and fromParts
 * also end in finish, while the conversions to text, double and int64_t read the parts directly.
 */
#include "platform/foundation/Decimal.h"

#include <QMetaType>

#include <boost/multiprecision/cpp_int.hpp>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace platform {

namespace {

using u128 = unsigned __int128;
using BigInt = boost::multiprecision::cpp_int;

// Exact for n from 0 to 38; 10^39 does not fit in 128 bits and would wrap.
constexpr u128 makePow10(int n)
{
    u128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

struct Pow10Table {
    // Index i holds 10^i and 38 is the last valid index, so callers of pow10 have to bound their
    // argument first.
    u128 v[39];
    constexpr Pow10Table() : v()
    {
        for (int i = 0; i < 39; ++i)
            v[i] = makePow10(i);
    }
};
constexpr Pow10Table kPow10;
constexpr u128 kLimit = makePow10(38); // mantissas stay below this
// A mantissa at or below this fits a uint64_t, which is the test for the cheaper 64-bit paths.
constexpr u128 kLow64 = ~static_cast<uint64_t>(0);

inline u128 pow10(int n) { return kPow10.v[n]; }

// Estimates the digits from the bit length, 1233/4096 being close to log10(2), and corrects by one
// table comparison. Both 999 and 1000 have 10 bits, giving t = 3; only 1000 reaches 10^3, so the
// answers are 3 and 4. Zero counts as no digits.
inline int digitCount(u128 m)
{
    if (m == 0)
        return 0;
    const uint64_t hi = static_cast<uint64_t>(m >> 64);
    // __builtin_clzll is undefined for zero, so the high half is used only when it is non-zero;
    // otherwise the low half must be non-zero, because m is.
    const int bits = hi ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(m));
    const int t = (bits * 1233) >> 12;
    return t + (m >= kPow10.v[t] ? 1 : 0);
}

// What lies below the last kept digit, relative to half a unit of it. Enough
// to round correctly in every mode, however many digits were dropped.
enum class Tail : uint8_t { Zero, Below, Half, Above };

// Merges the digits being dropped now with the tail of digits dropped before, which lie further
// right. Dropping a 5 in front of an earlier Below gives Above, since half plus something exceeds
// half; dropping a 0 in front of an earlier Above gives only Below.
inline Tail combineTail(bool droppedZero, int droppedVsHalf, Tail earlier)
{
    if (droppedZero)
        return earlier == Tail::Zero ? Tail::Zero : Tail::Below;
    if (droppedVsHalf < 0)
        return Tail::Below;
    if (droppedVsHalf == 0)
        return earlier == Tail::Zero ? Tail::Half : Tail::Above;
    return Tail::Above;
}

// Decides whether the kept magnitude grows by one. The sign matters only for Down and Up, which
// are directed along the number line and not relative to zero.
inline bool roundsUp(Decimal::RoundingMode mode, Tail tail, bool negative, bool lastDigitOdd)
{
    switch (mode) {
    case Decimal::RoundingMode::Plain:
        return tail == Tail::Half || tail == Tail::Above;
    case Decimal::RoundingMode::Bankers:
        // An exact half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        return tail == Tail::Above || (tail == Tail::Half && lastDigitOdd);
    case Decimal::RoundingMode::Down:
        // Rounds towards negative infinity: with no decimals kept, -1.2 becomes -2, while 1.2 is
        // simply cut to 1.
        return tail != Tail::Zero && negative;
    case Decimal::RoundingMode::Up:
        return tail != Tail::Zero && !negative;
    }
    return false;
}

// (r * factor) / divisor and its remainder, for r < divisor: the quotient
// fits in 64 bits, so one hardware division does it.
inline uint64_t divideWide(uint64_t r, uint64_t factor, uint64_t divisor, uint64_t &remainder)
{
    const u128 n = static_cast<u128>(r) * factor;
#if defined(__x86_64__)
    uint64_t quotient;
    uint64_t rem;
    // divq raises a processor fault when the quotient exceeds 64 bits. The precondition r <
    // divisor keeps the high half of n below the divisor, so every caller must pass a true
    // remainder of that same divisor.
    __asm__("divq %[d]" : "=a"(quotient), "=d"(rem) : [d] "r"(divisor), "a"(static_cast<uint64_t>(n)),
            "d"(static_cast<uint64_t>(n >> 64)));
    remainder = rem;
    return quotient;
#else
    const uint64_t quotient = static_cast<uint64_t>(n / divisor);
    remainder = static_cast<uint64_t>(n - static_cast<u128>(quotient) * divisor);
    return quotient;
#endif
}

// Drops k digits of m (k >= 1), returning the kept part; the tail says what was dropped.
inline u128 dropDigits(u128 m, int k, Tail &tail)
{
    // The table ends at 10^38. With 39 or more digits dropped nothing is kept, and since m is
    // below 2^128, about 3.4 * 10^38, it is less than half of 10^39; hence the fixed -1.
    if (k > 38) {
        tail = combineTail(m == 0, -1, tail);
        return 0;
    }
    // 10^19 is the largest power of ten that fits 64 bits, so within these bounds plain 64-bit
    // division is enough.
    if (m <= kLow64 && k <= 19) {
        const uint64_t m64 = static_cast<uint64_t>(m);
        const uint64_t p = static_cast<uint64_t>(pow10(k));
        const uint64_t q = m64 / p;
        const uint64_t d = m64 - q * p;
        const uint64_t half = p / 2;
        // For m = 12345 and k = 2, q is 123, d is 45 and half is 50, so the tail becomes Below.
        tail = combineTail(d == 0, d < half ? -1 : (d == half ? 0 : 1), tail);
        return q;
    }
    const u128 p = pow10(k);
    const u128 q = m / p;
    const u128 d = m - q * p;
    const u128 half = p / 2;
    tail = combineTail(d == 0, d < half ? -1 : (d == half ? 0 : 1), tail);
    return q;
}

BigInt toBig(u128 m)
{
    BigInt r = static_cast<uint64_t>(m >> 64);
    r <<= 64;
    r |= static_cast<uint64_t>(m);
    return r;
}

// Only meaningful for values from 0 up to 2^128 - 1; reduceBig ensures this by cutting to 38
// digits before it converts.
u128 fromBig(const BigInt &b)
{
    const BigInt mask = (BigInt(1) << 64) - 1;
    const uint64_t lo = static_cast<uint64_t>(b & mask);
    const uint64_t hi = static_cast<uint64_t>(b >> 64);
    return (static_cast<u128>(hi) << 64) | lo;
}

BigInt bigPow10(int n)
{
    return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(n));
}

// Same estimate as digitCount, but compared with a power of ten computed on demand, because these
// numbers outgrow the table. Zero returns early since msb has no answer for it.
int bigDigitCount(const BigInt &m)
{
    if (m == 0)
        return 0;
    const int bits = static_cast<int>(boost::multiprecision::msb(m)) + 1;
    const int t = static_cast<int>((static_cast<int64_t>(bits) * 1233) >> 12);
    return t + (m >= bigPow10(t) ? 1 : 0);
}

// An exact (or exactly-tailed) intermediate result whose mantissa may still
// need up to 39 digits.
struct Raw {
    u128 mantissa = 0;
    // Wider than the exponent of a finished value: sums of exponents and parsed exponents may lie
    // outside the permitted range until finish has checked them.
    int64_t exponent = 0;
    bool negative = false;
    // Describes the part below the mantissa's last digit. Code that shortens the mantissa has to
    // update it through combineTail, or rounding would forget the earlier digits.
    Tail tail = Tail::Zero;
};

// Cuts a wide magnitude to at most 38 digits, keeping what was dropped in the tail.
Raw reduceBig(const BigInt &magnitude, int64_t exponent, bool negative, Tail tail)
{
    Raw raw;
    raw.negative = negative;
    raw.tail = tail;
    const int digits = bigDigitCount(magnitude);
    if (digits <= 38) {
        raw.mantissa = fromBig(magnitude);
        raw.exponent = exponent;
        return raw;
    }
    // A magnitude of 40 digits loses k = 2 of them and its exponent rises by 2, so the value stays
    // the same apart from the tail.
    const int k = digits - 38;
    const BigInt p = bigPow10(k);
    BigInt q, d;
    boost::multiprecision::divide_qr(magnitude, p, q, d);
    const BigInt half = p / 2;
    // The quotient is cut, not rounded. Rounding here and again in finish could push a value just
    // under a half upwards.
    raw.tail = combineTail(d == 0, d < half ? -1 : (d == half ? 0 : 1), tail);
    raw.mantissa = fromBig(q);
    raw.exponent = exponent + k;
    return raw;
}

struct Settings {
    Decimal::RoundingMode mode = Decimal::RoundingMode::Plain;
    int scale = Decimal::NoScale;
};

inline Settings settingsOf(const DecimalBehavior *behavior)
{
    // Without a behaviour the defaults apply: Plain rounding and no scale.
    if (!behavior)
        return {};
    return {behavior->roundingMode(), behavior->scale()};
}

} // namespace

// Builds values from the parts computed by the operations below; kept out of
// the class interface.
struct DecimalAccess {
    static Decimal make(u128 mantissa, int exponent, bool negative)
    {
        Decimal d;
        d.m_mantissa = mantissa;
        d.m_exponent = exponent;
        // Zero never carries a sign, so no operation ending here yields a negative zero.
        d.m_negative = negative && mantissa != 0;
        return d;
    }
    static u128 mantissa(const Decimal &d) { return d.m_mantissa; }
    static bool negative(const Decimal &d) { return d.m_negative; }

    // Rounds an intermediate result once to whichever is coarser: 38 digits,
    // the scale, or the smallest exponent; then checks the range.
    static Decimal finish(Raw raw, Settings settings, Decimal::CalculationError &error)
    {
        error = Decimal::CalculationError::None;
        u128 m = raw.mantissa;
        int64_t e = raw.exponent;
        const int digits = digitCount(m);
        const int64_t byPrecision = e + std::max(0, digits - Decimal::MaxDigits);
        const int64_t byScale = settings.scale == Decimal::NoScale ? std::numeric_limits<int64_t>::min()
                                                                   : -static_cast<int64_t>(settings.scale);
        const int64_t byRange = Decimal::MinExponent;
        // Each candidate is the exponent of the last digit that may be kept, so the largest is the
        // coarsest. For 1005 with exponent -3 and scale 2, byPrecision is -3 and byScale is -2;
        // the target is -2 and one digit is dropped.
        int64_t target = std::max({byPrecision, byScale, byRange});
        if (raw.tail != Tail::Zero)
            target = std::max(target, e);
        Tail tail = raw.tail;
        if (target > e) {
            const int64_t k = target - e;
            // Capping k at 39 keeps the cast to int in range and changes nothing, because
            // dropDigits treats every k above 38 alike.
            m = dropDigits(m, static_cast<int>(std::min<int64_t>(k, 39)), tail);
            e = target;
        }
        // Continuing with 1.005 at scale 2: the dropped 5 gives Half, so Plain raises 100 to 101
        // (1.01), while Bankers keeps the even 100 (1.00). A tail that came in with raw is rounded
        // here even if no digit was dropped above.
        if (tail != Tail::Zero) {
            if (roundsUp(settings.mode, tail, raw.negative, (m & 1) != 0)) {
                ++m;
                // Thirty-eight nines plus one make 10^38, one digit too many. Dividing by ten is
                // exact here and restores the mantissa limit.
                if (m == kLimit) {
                    m /= 10;
                    ++e;
                }
            }
            // The error depends on which limit set the target. When the scale is at least as
            // coarse as the others, the cut was requested and stays silent.
            if (byScale >= target) {
                // Asked for by the scale: not an error.
            } else if (byRange >= target && byRange > byPrecision) {
                // Underflow means that nothing survived the smallest exponent; if some digits
                // remain after rounding, it counts only as lost precision.
                error = m == 0 ? Decimal::CalculationError::Underflow : Decimal::CalculationError::LossOfPrecision;
            } else {
                error = Decimal::CalculationError::LossOfPrecision;
            }
        }
        // Zero cannot overflow: its exponent is clamped into the range. Otherwise it is kept, so a
        // zero with two decimals stays 0.00.
        if (m == 0)
            return make(0, static_cast<int>(std::clamp<int64_t>(e, Decimal::MinExponent, Decimal::MaxExponent)), false);
        // An exponent above the maximum can be traded for trailing zeros in the mantissa: 5 with
        // an exponent 2 too high becomes 500 at MaxExponent. Overflow is reported only when the
        // zeros needed exceed the free digits, and it replaces an earlier loss of precision.
        if (e > Decimal::MaxExponent) {
            const int room = Decimal::MaxDigits - digitCount(m);
            const int64_t need = e - Decimal::MaxExponent;
            if (need > room) {
                error = Decimal::CalculationError::Overflow;
                return Decimal::notANumber();
            }
            m *= pow10(static_cast<int>(need));
            e = Decimal::MaxExponent;
        }
        return make(m, static_cast<int>(e), raw.negative);
    }

    // Hands an error to the behaviour, or applies the rules for arithmetic
    // without one, and yields what the operation returns.
    static Decimal resolve(const Decimal &result, Decimal::CalculationError error, Decimal::Operation operation,
                           const Decimal &left, const Decimal &right, const DecimalBehavior *behavior)
    {
        if (error == Decimal::CalculationError::None)
            return result;
        // Without a behaviour a rounded result is accepted, whereas underflow, overflow and
        // division by zero all become NaN.
        if (!behavior)
            return error == Decimal::CalculationError::LossOfPrecision ? result : Decimal::notANumber();
        // Starts as false, so a behaviour that leaves the flag alone has its returned value used
        // as the result.
        bool proceed = false;
        const Decimal substitute = behavior->exceptionDuringOperation(operation, error, left, right, &proceed);
        if (!proceed)
            return substitute;
        // Going on: a cut or underflowed result is still a value; an
        // overflowed or undefined one is not.
        if (error == Decimal::CalculationError::LossOfPrecision || error == Decimal::CalculationError::Underflow)
            return result;
        return Decimal::notANumber();
    }

    static Decimal addSigned(const Decimal &a, const Decimal &b, bool negateB, Decimal::Operation operation,
                             const Decimal &left, const Decimal &right, const DecimalBehavior *behavior)
    {
        // A NaN operand gives NaN at once, without consulting the behaviour.
        if (a.m_nan || b.m_nan)
            return Decimal::notANumber();
        const Settings settings = settingsOf(behavior);
        // Subtraction flips the sign of b here instead of negating the operand, so the behaviour
        // still receives the right operand as the caller passed it.
        const bool bNeg = b.m_negative != negateB;
        const Decimal *hi = &a; // the operand with the larger exponent
        const Decimal *lo = &b;
        bool hiNeg = a.m_negative, loNeg = bNeg;
        if (a.m_exponent < b.m_exponent) {
            std::swap(hi, lo);
            std::swap(hiNeg, loNeg);
        }
        const int diff = hi->m_exponent - lo->m_exponent;
        Raw raw;
        raw.exponent = lo->m_exponent;
        // Aligns both operands on the smaller exponent. The test ensures that hi's mantissa times
        // 10^diff stays below 10^38, and checking diff first keeps the table index valid. For 1.5
        // + 0.25, diff is 1, x is 150, y is 25, and the sum is 175 with exponent -2.
        if (diff <= 37 && hi->m_mantissa < pow10(38 - diff)) {
            const u128 x = diff ? hi->m_mantissa * pow10(diff) : hi->m_mantissa;
            const u128 y = lo->m_mantissa;
            if (hiNeg == loNeg) {
                raw.mantissa = x + y; // both below 10^38: no wrap
                raw.negative = hiNeg;
            } else if (x >= y) {
                raw.mantissa = x - y;
                raw.negative = hiNeg;
            } else {
                raw.mantissa = y - x;
                raw.negative = loNeg;
            }
            // An exact sum that fits 38 digits and has no more decimals than the scale allows is
            // returned directly. Its exponent comes from an operand, so it needs no range check.
            if (raw.mantissa < kLimit && (settings.scale == Decimal::NoScale || raw.exponent >= -settings.scale))
                return make(raw.mantissa, static_cast<int>(raw.exponent), raw.negative);
        } else {
            // Aligning would exceed 38 digits, so the sum is formed exactly in big integers with
            // real signs and then split back into sign and magnitude, as reduceBig expects.
            BigInt x = toBig(hi->m_mantissa) * bigPow10(diff);
            BigInt y = toBig(lo->m_mantissa);
            if (hiNeg)
                x = -x;
            if (loNeg)
                y = -y;
            BigInt sum = x + y;
            const bool negative = sum < 0;
            if (negative)
                sum = -sum;
            raw = reduceBig(sum, lo->m_exponent, negative, Tail::Zero);
        }
        Decimal::CalculationError error;
        const Decimal result = finish(raw, settings, error);
        return resolve(result, error, operation, left, right, behavior);
    }

    static Decimal multiply(const Decimal &a, const Decimal &b, const DecimalBehavior *behavior)
    {
        if (a.m_nan || b.m_nan)
            return Decimal::notANumber();
        const Settings settings = settingsOf(behavior);
        Raw raw;
        raw.exponent = static_cast<int64_t>(a.m_exponent) + b.m_exponent;
        raw.negative = a.m_negative != b.m_negative;
        // Two 64-bit factors give an exact product within 128 bits. It may still have 39 digits,
        // which finish can cut.
        if (a.m_mantissa <= kLow64 && b.m_mantissa <= kLow64) {
            raw.mantissa = static_cast<u128>(static_cast<uint64_t>(a.m_mantissa)) * static_cast<uint64_t>(b.m_mantissa);
            // Unlike in addition, the exponent here is a sum and can leave the range, so both
            // bounds are tested before finish is skipped.
            if (raw.mantissa < kLimit && raw.exponent >= Decimal::MinExponent && raw.exponent <= Decimal::MaxExponent
                && (settings.scale == Decimal::NoScale || raw.exponent >= -settings.scale))
                return make(raw.mantissa, static_cast<int>(raw.exponent), raw.negative);
        } else {
            raw = reduceBig(toBig(a.m_mantissa) * toBig(b.m_mantissa), raw.exponent, raw.negative, Tail::Zero);
        }
        Decimal::CalculationError error;
        const Decimal result = finish(raw, settings, error);
        return resolve(result, error, Decimal::Operation::Multiply, a, b, behavior);
    }

    static Decimal divide(const Decimal &a, const Decimal &b, const DecimalBehavior *behavior)
    {
        if (a.m_nan || b.m_nan)
            return Decimal::notANumber();
        // Tested before the zero numerator below, so 0 / 0 is also reported as DivideByZero.
        if (b.m_mantissa == 0)
            return resolve(Decimal::notANumber(), Decimal::CalculationError::DivideByZero, Decimal::Operation::Divide,
                           a, b, behavior);
        const Settings settings = settingsOf(behavior);
        Raw raw;
        raw.negative = a.m_negative != b.m_negative;
        // Exponent of the quotient if no further digits are generated; each extra digit lowers it
        // by one.
        const int64_t natural = static_cast<int64_t>(a.m_exponent) - b.m_exponent;
        if (a.m_mantissa == 0) {
            raw.exponent = natural;
            Decimal::CalculationError error;
            const Decimal result = finish(raw, settings, error);
            return resolve(result, error, Decimal::Operation::Divide, a, b, behavior);
        }
        // Extra quotient digits wanted: enough for 38 significant digits, or
        // for the scale, whichever asks fewer.
        const int da = digitCount(a.m_mantissa);
        const int db = digitCount(b.m_mantissa);
        // The integer quotient has da - db or da - db + 1 digits. Assuming the longer case ensures
        // that the padded quotient never exceeds 38 digits, at the price of sometimes having 37.
        int64_t extra = Decimal::MaxDigits - (da - db + 1);
        if (settings.scale != Decimal::NoScale)
            extra = std::min<int64_t>(extra, natural + settings.scale);
        // A scale coarser than the natural exponent would ask for a negative count; the surplus
        // digits are then dropped by finish.
        extra = std::max<int64_t>(extra, 0);
        if (b.m_mantissa <= kLow64) {
            // Long division, up to 19 digits per step, with a 64-bit divisor.
            const uint64_t divisor = static_cast<uint64_t>(b.m_mantissa);
            u128 q;
            uint64_t r;
            if (a.m_mantissa <= kLow64) {
                const uint64_t n = static_cast<uint64_t>(a.m_mantissa);
                q = n / divisor;
                r = n - static_cast<uint64_t>(q) * divisor;
            } else {
                q = a.m_mantissa / divisor;
                r = static_cast<uint64_t>(a.m_mantissa - q * divisor);
            }
            int64_t added = 0;
            // Stops early once the remainder is zero. Steps are limited to 19 digits because 10^19
            // is the largest power that fits the 64-bit factor of divideWide. r stays below the
            // divisor throughout, as divideWide requires.
            while (r != 0 && added < extra) {
                const int step = static_cast<int>(std::min<int64_t>(extra - added, 19));
                const uint64_t scale = static_cast<uint64_t>(pow10(step));
                q = q * scale + divideWide(r, scale, divisor, r);
                added += step;
            }
            // The quotient may fall one digit short of 38; take one more when allowed.
            if (r != 0 && q < pow10(37) && (settings.scale == Decimal::NoScale || natural + settings.scale > added)) {
                // 1 / 3 without a scale arrives with 37 threes, after steps of 19 and 18 digits,
                // and leaves with 38.
                q = q * 10 + divideWide(r, 10, divisor, r);
                ++added;
            }
            int64_t exponent = natural - added;
            Tail tail = Tail::Zero;
            if (r != 0) {
                // Doubled in 128 bits, as the remainder may use all 64. For 2 / 3 at scale 2, q is
                // 66 and r is 2; twice is 4, above 3, so the tail is Above and finish gives 0.67.
                const u128 twice = static_cast<u128>(r) * 2;
                tail = twice < divisor ? Tail::Below : (twice == divisor ? Tail::Half : Tail::Above);
            } else {
                // Exact: drop the zeros the padding steps appended.
                while (exponent < natural && q > kLow64 && q % 10 == 0) {
                    q /= 10;
                    ++exponent;
                }
                uint64_t q64 = static_cast<uint64_t>(q);
                // Once q fits 64 bits the stripping goes on with cheaper arithmetic. 1 / 4 stops
                // after one step at 25 followed by 17 zeros and ends as 25 with exponent -2.
                // Stopping at the natural exponent keeps zeros that belong to the quotient itself,
                // so 100 / 1 stays 100 with exponent 0.
                if (q <= kLow64) {
                    while (exponent < natural && q64 % 10 == 0) {
                        q64 /= 10;
                        ++exponent;
                    }
                    q = q64;
                }
            }
            raw.mantissa = q;
            raw.exponent = exponent;
            raw.tail = tail;
        } else {
            const BigInt divisor = toBig(b.m_mantissa);
            BigInt q, r;
            // One digit more than wanted is produced, which covers the case where the quotient
            // comes out short. reduceBig or finish drops a surplus digit and merges it with the
            // tail, so the remainder still counts in the rounding.
            boost::multiprecision::divide_qr(toBig(a.m_mantissa) * bigPow10(static_cast<int>(extra) + 1), divisor, q, r);
            int64_t exponent = natural - extra - 1;
            Tail tail = Tail::Zero;
            if (r != 0) {
                const BigInt twice = r * 2;
                tail = twice < divisor ? Tail::Below : (twice == divisor ? Tail::Half : Tail::Above);
            } else {
                while (exponent < natural && q % 10 == 0) {
                    q /= 10;
                    ++exponent;
                }
            }
            raw = reduceBig(q, exponent, raw.negative, tail);
        }
        Decimal::CalculationError error;
        const Decimal result = finish(raw, settings, error);
        return resolve(result, error, Decimal::Operation::Divide, a, b, behavior);
    }

    static Decimal round(const Decimal &a, Settings settings, const DecimalBehavior *behavior)
    {
        if (a.m_nan)
            return a;
        // A value that already has no more decimals than the scale is returned unchanged, not
        // padded: 1.5 at scale 2 stays 1.5. A negative scale rounds left of the point, so 1234 at
        // scale -2 becomes 12 with exponent 2.
        if (settings.scale == Decimal::NoScale || a.m_exponent >= -settings.scale)
            return a;
        Raw raw;
        raw.mantissa = a.m_mantissa;
        raw.exponent = a.m_exponent;
        raw.negative = a.m_negative;
        Decimal::CalculationError error;
        const Decimal result = finish(raw, settings, error);
        return resolve(result, error, Decimal::Operation::Round, a, Decimal::notANumber(), behavior); // no right operand
    }
};

Decimal::Decimal() = default;
Decimal::Decimal(int value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long long value)
{
    m_negative = value < 0;
    // Negating the smallest long long directly would overflow. Adding one first and restoring it
    // in 128 bits gives its exact magnitude, 2^63.
    m_mantissa = m_negative ? static_cast<u128>(-(value + 1)) + 1 : static_cast<u128>(value);
}
Decimal::Decimal(unsigned int value) : m_mantissa(value) {}
Decimal::Decimal(unsigned long value) : m_mantissa(value) {}
Decimal::Decimal(unsigned long long value) : m_mantissa(value) {}

Decimal Decimal::fromInt64(int64_t value) { return Decimal(static_cast<long long>(value)); }

// An exponent outside the range is absorbed where finish can do so, by padding or rounding the
// mantissa; a result that overflows or underflows is NaN.
Decimal Decimal::fromParts(int64_t mantissa, int exponent)
{
    const Decimal base(static_cast<long long>(mantissa));
    Raw raw;
    raw.mantissa = base.m_mantissa;
    raw.exponent = exponent;
    raw.negative = base.m_negative;
    CalculationError error;
    const Decimal result = DecimalAccess::finish(raw, {}, error);
    return error == CalculationError::None || error == CalculationError::LossOfPrecision ? result : notANumber();
}

Decimal Decimal::notANumber()
{
    Decimal d;
    d.m_nan = true;
    return d;
}

Decimal Decimal::zero() { return Decimal(); }
Decimal Decimal::one() { return Decimal(1); }

// Goes through the shortest text that reads back as the same double, so 0.1 becomes exactly 1 with
// exponent -1 and not the long binary expansion. Infinities and NaN give NaN.
Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notANumber();
    return fromString(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

// Accepts an optional sign, digits with at most one separator, and an optional exponent, and must
// consume the whole text; spaces or grouping characters give NaN. ok may be null and becomes true
// only on success. Digits beyond the 38th are rounded, which still counts as success.
Decimal Decimal::fromString(const QString &text, bool *ok, QChar decimalSeparator)
{
    if (ok)
        *ok = false;
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    bool negative = false;
    if (p < end && (*p == QLatin1Char('-') || *p == QLatin1Char('+'))) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    u128 mantissa = 0;
    int kept = 0;          // significant digits in the mantissa
    int64_t shift = 0;     // digits dropped left of the separator, minus those taken right of it
    int digitsSeen = 0;
    bool firstDropped = true;
    int firstDroppedDigit = 0;
    bool stickyDropped = false;
    bool afterSeparator = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            ++digitsSeen;
            const int digit = c - u'0';
            if (kept < MaxDigits) {
                // Leading zeros do not use up significant digits, but after the separator they
                // still move the exponent: 0.05 becomes 5 with shift -2.
                if (mantissa != 0 || digit != 0) {
                    mantissa = mantissa * 10 + static_cast<unsigned>(digit);
                    ++kept;
                }
                if (afterSeparator)
                    --shift;
            } else {
                // From the 39th significant digit on, only the first dropped digit and whether a
                // later one is non-zero are needed to place the rest against a half.
                if (firstDropped) {
                    firstDroppedDigit = digit;
                    firstDropped = false;
                } else if (digit != 0) {
                    stickyDropped = true;
                }
                // A dropped digit left of the separator still multiplies the value by ten; one
                // right of it changes no position.
                if (!afterSeparator)
                    ++shift;
            }
        } else if (*p == decimalSeparator && !afterSeparator) {
            afterSeparator = true;
        } else {
            break;
        }
    }
    // Rejects empty text, a lone sign and a lone separator, whereas "5." and ".5" both pass.
    if (digitsSeen == 0)
        return notANumber();
    int64_t exponent = 0;
    if (p < end && (*p == QLatin1Char('e') || *p == QLatin1Char('E'))) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == QLatin1Char('-') || *p == QLatin1Char('+'))) {
            expNegative = *p == QLatin1Char('-');
            ++p;
        }
        int expDigits = 0;
        for (; p < end && p->unicode() >= u'0' && p->unicode() <= u'9'; ++p) {
            // Further exponent digits are read but no longer accumulated, so a long run of them
            // cannot overflow the integer.
            if (exponent < 100000)
                exponent = exponent * 10 + (p->unicode() - u'0');
            ++expDigits;
        }
        if (expDigits == 0)
            return notANumber();
        if (expNegative)
            exponent = -exponent;
    }
    if (p != end)
        return notANumber();
    Raw raw;
    raw.mantissa = mantissa;
    raw.exponent = exponent + shift;
    raw.negative = negative;
    // After 38 kept digits, a rest of 50 is Half, 501 is Above, and 4 or 03 is Below.
    if (!firstDropped)
        raw.tail = firstDroppedDigit > 5 || (firstDroppedDigit == 5 && stickyDropped) ? Tail::Above
                   : firstDroppedDigit == 5                                          ? Tail::Half
                   : (firstDroppedDigit > 0 || stickyDropped)                         ? Tail::Below
                                                                                      : Tail::Zero;
    CalculationError error;
    const Decimal result = DecimalAccess::finish(raw, {}, error);
    if (error != CalculationError::None && error != CalculationError::LossOfPrecision)
        return notANumber();
    if (ok)
        *ok = true;
    return result;
}

// Writes plain notation with a point and no exponent, keeping trailing zeros of the mantissa, so
// 150 with exponent -2 reads 1.50.
QString Decimal::toString() const
{
    if (m_nan)
        return QStringLiteral("NaN");
    char digits[40];
    int n = 0;
    u128 m = m_mantissa;
    // Collects the digits lowest first, so the loops below run backwards. The do-while gives zero
    // one digit.
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    // Longest text: sign, "0.", 128 zeros of exponent, 38 digits.
    char buffer[200];
    int len = 0;
    if (m_negative && m_mantissa != 0)
        buffer[len++] = '-';
    if (m_exponent >= 0) {
        for (int i = n - 1; i >= 0; --i)
            buffer[len++] = digits[i];
        // Zero with a positive exponent prints as a single 0, without the padding.
        if (m_mantissa != 0)
            for (int i = 0; i < m_exponent; ++i)
                buffer[len++] = '0';
    } else {
        const int fraction = -m_exponent;
        // With more digits than decimals the point falls inside them: 175 with exponent -2 gives
        // 1.75. Otherwise zeros fill the gap: 5 with exponent -3 has n = 1 and fraction = 3, so
        // two zeros precede it in 0.005.
        if (n > fraction) {
            for (int i = n - 1; i >= fraction; --i)
                buffer[len++] = digits[i];
            buffer[len++] = '.';
            for (int i = fraction - 1; i >= 0; --i)
                buffer[len++] = digits[i];
        } else {
            buffer[len++] = '0';
            buffer[len++] = '.';
            for (int i = 0; i < fraction - n; ++i)
                buffer[len++] = '0';
            for (int i = n - 1; i >= 0; --i)
                buffer[len++] = digits[i];
        }
    }
    return QString::fromLatin1(buffer, len);
}

bool Decimal::isNaN() const { return m_nan; }
bool Decimal::isZero() const { return !m_nan && m_mantissa == 0; }
bool Decimal::isNegative() const { return !m_nan && m_negative && m_mantissa != 0; }
int Decimal::exponent() const { return m_nan ? 0 : m_exponent; }

// Orders by value, not by representation, so 1.5 and 1.50 compare equal. NaN equals NaN and sorts
// below every number.
int Decimal::compare(const Decimal &other) const
{
    if (m_nan || other.m_nan)
        return m_nan == other.m_nan ? 0 : (m_nan ? -1 : 1);
    const bool aNeg = isNegative();
    const bool bNeg = other.isNegative();
    if (aNeg != bNeg)
        return aNeg ? -1 : 1;
    int magnitude = 0;
    // Zero is settled here because it has no leading digit for the position test below.
    if (m_mantissa == 0 || other.m_mantissa == 0) {
        magnitude = (m_mantissa != 0) - (other.m_mantissa != 0);
    } else if (m_exponent == other.m_exponent) {
        magnitude = m_mantissa < other.m_mantissa ? -1 : (m_mantissa > other.m_mantissa ? 1 : 0);
    } else {
        const int da = digitCount(m_mantissa);
        const int db = digitCount(other.m_mantissa);
        const int adjA = da + m_exponent;
        const int adjB = db + other.m_exponent;
        // Digit count plus exponent gives the position of the leading digit, so 99 (2) is below
        // 100 (3) whatever the digits are. Only equal positions need the mantissas aligned: 15
        // with exponent -1 is widened to 150 to meet 150 with exponent -2.
        if (adjA != adjB) {
            magnitude = adjA < adjB ? -1 : 1;
        } else {
            // Same leading position: the one with the larger exponent has
            // fewer digits, so widening it stays within 38 digits.
            u128 x = m_mantissa, y = other.m_mantissa;
            if (m_exponent > other.m_exponent)
                x *= pow10(m_exponent - other.m_exponent);
            else
                y *= pow10(other.m_exponent - m_exponent);
            magnitude = x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    return aNeg ? -magnitude : magnitude;
}

double Decimal::toDouble() const
{
    if (m_nan)
        return std::numeric_limits<double>::quiet_NaN();
    // A mantissa that a double holds exactly, times or divided by a power of
    // ten that a double holds exactly, is one correctly rounded operation:
    // the same double as strtod's, without the text. Amounts nearly always
    // are such numbers, and lists compare them by this value.
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // 2^53 bounds the integers a double holds without gaps, and 10^22 is the largest power of ten
    // it represents exactly. Widening either bound would round twice.
    if (m_mantissa < (u128(1) << 53) && m_exponent >= -22 && m_exponent <= 22) {
        const double mantissa = static_cast<double>(static_cast<uint64_t>(m_mantissa));
        const double value = m_exponent >= 0 ? mantissa * Powers[m_exponent] : mantissa / Powers[-m_exponent];
        return isNegative() ? -value : value;
    }
    // Digits and exponent handed to strtod: correctly rounded, and free of
    // the C locale's decimal separator.
    char buffer[64];
    char digits[40];
    int n = 0;
    u128 m = m_mantissa;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    int len = 0;
    if (isNegative())
        buffer[len++] = '-';
    for (int i = n - 1; i >= 0; --i)
        buffer[len++] = digits[i];
    len += std::snprintf(buffer + len, sizeof(buffer) - static_cast<size_t>(len), "e%d", m_exponent);
    return std::strtod(buffer, nullptr);
}

// Cuts decimals towards zero, so -1.9 gives -1, and saturates at the int64_t limits instead of
// wrapping. NaN gives 0.
int64_t Decimal::toInt64() const
{
    if (m_nan || m_mantissa == 0)
        return 0;
    u128 magnitude;
    if (m_exponent >= 0) {
        // Comparing with the quotient avoids an overflowing product. Anything rejected here
        // exceeds the 64-bit unsigned range and so certainly the signed one.
        if (m_exponent > 19 || m_mantissa > static_cast<u128>(std::numeric_limits<uint64_t>::max()) / pow10(m_exponent))
            return m_negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        magnitude = m_mantissa * pow10(m_exponent);
    } else {
        // Dividing by more than 10^38 would leave nothing of a mantissa below 10^38, and the table
        // has no such entry.
        magnitude = -m_exponent > 38 ? 0 : m_mantissa / pow10(-m_exponent);
    }
    if (m_negative) {
        const u128 limit = static_cast<u128>(std::numeric_limits<int64_t>::max()) + 1;
        // The magnitude 2^63 is caught by this comparison, since it cannot be cast to int64_t and
        // then negated.
        return magnitude >= limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    }
    return magnitude > static_cast<u128>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(magnitude);
}

Decimal Decimal::add(const Decimal &other, const DecimalBehavior *behavior) const
{
    return DecimalAccess::addSigned(*this, other, false, Operation::Add, *this, other, behavior);
}

Decimal Decimal::subtract(const Decimal &other, const DecimalBehavior *behavior) const
{
    return DecimalAccess::addSigned(*this, other, true, Operation::Subtract, *this, other, behavior);
}

Decimal Decimal::multiply(const Decimal &other, const DecimalBehavior *behavior) const
{
    return DecimalAccess::multiply(*this, other, behavior);
}

Decimal Decimal::divide(const Decimal &other, const DecimalBehavior *behavior) const
{
    return DecimalAccess::divide(*this, other, behavior);
}

Decimal Decimal::rounded(const DecimalBehavior &behavior) const
{
    return DecimalAccess::round(*this, settingsOf(&behavior), &behavior);
}

// Runs without a behaviour, so resolve applies its default rules to any error.
Decimal Decimal::rounded(int scale, RoundingMode mode) const
{
    return DecimalAccess::round(*this, {mode, scale}, nullptr);
}

// Zero and NaN come back unchanged, so negation cannot create a negative zero.
Decimal Decimal::negated() const
{
    Decimal d = *this;
    if (!m_nan && m_mantissa != 0)
        d.m_negative = !m_negative;
    return d;
}

Decimal Decimal::abs() const
{
    Decimal d = *this;
    d.m_negative = false;
    return d;
}

std::ostream &operator<<(std::ostream &stream, const Decimal &value)
{
    return stream << value.toString().toStdString();
}

} // namespace platform
