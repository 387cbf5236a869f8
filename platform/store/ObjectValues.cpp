/*
 * Packs an object's attribute and relationship values into one block of 64-bit units: presence
 * words with one bit per property, then the units of the present values in property order. Absent
 * values take no room, so a value's place is found by counting the units of those before it, with
 * masks that the Layout prepares. Setters open or close gaps in the block, while a Builder writes
 * a whole block in one pass: willSet for each property, start, the values in ascending property
 * order, finish. The block owns its text, data, archived values and to-many sets, but not its
 * to-one targets. Each call needs the layout the block was made with.
 */
#include "platform/store/ObjectValues.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/LoadArena.h"

#include <QByteArray>
#include <QString>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace platform {

namespace {

// A decimal is kept in three units: its mantissa, exponent, sign and NaN
// flag lie in its first 24 bytes, the rest of its 32 is alignment padding.
constexpr size_t DecimalBytes = 24;
static_assert(std::is_trivially_copyable_v<Decimal>, "decimals are copied as bytes");
static_assert(sizeof(Decimal) == 32, "a decimal's fields must fit three units");
// Archived values are constructed in place and read through a cast, so the eight-byte alignment of
// a unit must be enough for them.
static_assert(sizeof(QVariant) == 32 && alignof(QVariant) <= 8, "an archived value takes four units");
// Blocks grow and shrink by realloc: every value kept in them must be
// relocatable, which QVariant is.
static_assert(QTypeInfo<QVariant>::isRelocatable, "values are moved by their bytes");

// A text or data value in two units: its shared buffer, whose reference the
// block holds, and its length. The characters start right after the
// buffer's header, which every buffer Qt allocates for a value has; a value
// that points elsewhere into its buffer, or at static characters, is copied
// into one of its own first. Without a buffer, the length unit tells an
// empty value (EmptyValue) from a null one (0).
constexpr quint64 EmptyValue = quint64(1) << 63;

// Moves references between Qt's implicitly shared values and a pair of units, so storing or
// reading a text normally shares its buffer instead of copying characters. The four functions must
// keep the reference count balanced: put takes one over, at and copy add one, destroy gives one
// back.
template <typename Value>
struct SharedBuffer {
    using Pointer = typename Value::DataPointer;
    using Char = std::remove_pointer_t<decltype(Pointer::ptr)>;
    using Data = QTypedArrayData<Char>;

    static Char *start(Data *d) { return Data::dataStart(d, alignof(typename Data::AlignmentDummy)); }

    // Takes `value` by copy, so the reference it holds can be handed to the block. For a QString
    // of five characters, unit[0] gets the buffer's address and unit[1] gets 5.
    static void put(quint64 *unit, Value value)
    {
        Pointer &held = value.data_ptr();
        const bool own = held.d && held.ptr == start(held.d);
        // Only the buffer and the length are stored, so characters that start anywhere else could
        // not be found again. An empty value needs no copy, as its start does not matter.
        if (!own && held.size > 0)
            value = Value(value.constData(), value.size());
        Pointer &kept = value.data_ptr();
        unit[0] = reinterpret_cast<quintptr>(kept.d);
        unit[1] = kept.d ? quint64(kept.size) : (kept.ptr ? EmptyValue : 0);
        // The block now holds the value's reference.
        kept.d = nullptr;
        kept.ptr = nullptr;
        kept.size = 0;
    }

    // Builds a value that shares the stored buffer. The block keeps its own reference, so the
    // result stays valid after the block changes or is freed.
    static Value at(const quint64 *unit)
    {
        auto *d = reinterpret_cast<Data *>(unit[0]);
        if (!d) {
            // A non-null pointer with length 0 is what makes Qt treat the value as empty rather
            // than null, so one static character serves as its address.
            static const Char empty[1] = {};
            return unit[1] == EmptyValue ? Value(Pointer(nullptr, const_cast<Char *>(empty), 0)) : Value();
        }
        // The Pointer made from a raw buffer adopts a reference without adding one, so it has to
        // be added first.
        d->ref();
        return Value(Pointer(d, start(d), qsizetype(unit[1])));
    }

    static void destroy(quint64 *unit)
    {
        if (auto *d = reinterpret_cast<Data *>(unit[0])) {
            // Hands the reference back: the last one frees the buffer.
            const Pointer released(d, start(d), qsizetype(unit[1]));
        }
    }

    // Writes to fresh units: whatever `to` held before is not released. Empty and null values have
    // no buffer, and their length unit alone carries the difference.
    static void copy(const quint64 *from, quint64 *to)
    {
        if (auto *d = reinterpret_cast<Data *>(from[0]))
            d->ref();
        to[0] = from[0];
        to[1] = from[1];
    }
};
using Texts = SharedBuffer<QString>;
using Bytes = SharedBuffer<QByteArray>;

// The bits set, without a call (the baseline x86-64 target has no popcnt
// instruction, and std::popcount then calls into libgcc).
int count(quint64 bits)
{
    // Sums neighbouring fields in parallel: bits into pairs, pairs into fours, fours into bytes;
    // the multiplication then adds all eight bytes into the top one. For 0b1011 the pairs hold 1
    // and 2, and their group of four holds 3.
    bits = bits - ((bits >> 1) & 0x5555555555555555ull);
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((bits * 0x0101010101010101ull) >> 56);
}

// Copies the bytes out instead of casting the address, because a unit is aligned to eight bytes
// only.
Decimal decimalAt(const quint64 *unit)
{
    Decimal value;
    std::memcpy(static_cast<void *>(&value), unit, DecimalBytes);
    return value;
}

void putDecimal(quint64 *unit, const Decimal &value)
{
    std::memcpy(unit, static_cast<const void *>(&value), DecimalBytes);
}

double doubleAt(const quint64 *unit)
{
    double value;
    std::memcpy(&value, unit, sizeof value);
    return value;
}

void putDouble(quint64 *unit, double value)
{
    std::memcpy(unit, &value, sizeof value);
}

float floatAt(const quint64 *unit)
{
    float value;
    std::memcpy(&value, unit, sizeof value);
    return value;
}

// A float fills half of its unit, so the unit is cleared first and no undefined bytes remain in
// it.
void putFloat(quint64 *unit, float value)
{
    *unit = 0;
    std::memcpy(unit, &value, sizeof value);
}

// Uses malloc because blocks are later resized with realloc and released with free. The units come
// back uninitialized.
quint64 *allocate(int units)
{
    auto *block = static_cast<quint64 *>(std::malloc(size_t(units) * sizeof(quint64)));
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Writes `value` (in the kind's own form) into fresh, unconstructed units.
void construct(ObjectValues::Kind kind, quint64 *unit, const QVariant &value)
{
    using Kind = ObjectValues::Kind;
    // Values are converted by QVariant's own rules, so one that cannot be converted ends up as the
    // type's default, such as 0 for an integer. Old contents are not released here: a caller that
    // overwrites a value runs destroyUnits first.
    switch (kind) {
    case Kind::Integer:
        *unit = quint64(value.toLongLong());
        break;
    case Kind::Boolean:
        *unit = value.toBool() ? 1 : 0;
        break;
    case Kind::Double:
        putDouble(unit, value.toDouble());
        break;
    case Kind::Float:
        putFloat(unit, value.toFloat());
        break;
    case Kind::Date:
        putDouble(unit, value.value<Date>().secondsSinceEpoch());
        break;
    case Kind::Decimal:
        putDecimal(unit, value.value<Decimal>());
        break;
    case Kind::String:
        Texts::put(unit, value.toString());
        break;
    case Kind::Binary:
        Bytes::put(unit, value.toByteArray());
        break;
    case Kind::Archived:
        new (unit) QVariant(value);
        break;
    // Relationships are not set through variants; they get a null pointer.
    case Kind::ToOne:
    case Kind::ToMany:
        *unit = 0;
        break;
    }
}

} // namespace

// ---- Layout -------------------------------------------------------------------

ObjectValues::Kind ObjectValues::Layout::kindOf(AttributeType type)
{
    // The three integer widths share one kind, since each fits a 64-bit unit; no range check for
    // the narrower ones happens here.
    switch (type) {
    case AttributeType::String:
        return Kind::String;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return Kind::Integer;
    case AttributeType::Boolean:
        return Kind::Boolean;
    case AttributeType::Decimal:
        return Kind::Decimal;
    case AttributeType::Double:
        return Kind::Double;
    case AttributeType::Float:
        return Kind::Float;
    case AttributeType::Date:
        return Kind::Date;
    case AttributeType::Binary:
        return Kind::Binary;
    case AttributeType::Archived:
        return Kind::Archived;
    }
    return Kind::Archived;
}

ObjectValues::Layout::Layout(const std::vector<const AttributeDescription *> &attributes,
                             const std::vector<const RelationshipDescription *> &relationships)
    : m_attributes(int(attributes.size()))
{
    // Attributes come first and relationships follow, so with 5 attributes relationship 0 is
    // property 5. The block keeps its values in this same order.
    for (const AttributeDescription *a : attributes)
        m_kinds.push_back(kindOf(a->attributeType()));
    for (const RelationshipDescription *r : relationships)
        m_kinds.push_back(r->isToMany() ? Kind::ToMany : Kind::ToOne);
    // At least one word, so that a loaded object never has a null block.
    m_words = std::max(1, (int(m_kinds.size()) + 63) / 64);
    // The three masks mark properties that take more than one, two and three units. They let
    // unitsIn add up sizes by counting bits, without looking at each property's kind.
    m_over1.assign(size_t(m_words), 0);
    m_over2.assign(size_t(m_words), 0);
    m_over3.assign(size_t(m_words), 0);
    m_owning.assign(size_t(m_words), 0);
    for (size_t p = 0; p < m_kinds.size(); ++p) {
        const int units = unitsOf(m_kinds[p]);
        const quint64 bit = quint64(1) << (p % 64);
        if (units > 1)
            m_over1[p / 64] |= bit;
        if (units > 2)
            m_over2[p / 64] |= bit;
        if (units > 3)
            m_over3[p / 64] |= bit;
        const Kind kind = m_kinds[p];
        // These must be the kinds for which destroyUnits does something: release skips the walk
        // over the values when no present property is marked here.
        if (kind == Kind::String || kind == Kind::Binary || kind == Kind::Archived || kind == Kind::ToMany)
            m_owning[p / 64] |= bit;
    }
}

// ---- Blocks --------------------------------------------------------------------

ObjectValues ObjectValues::empty(const Layout &layout)
{
    quint64 *block = allocate(layout.m_words);
    // With all presence bits clear there are no value units, so the presence words are the whole
    // block.
    std::memset(block, 0, size_t(layout.m_words) * sizeof(quint64));
    return ObjectValues(block);
}

// Each present value counts once, and once more for each mask it is in. A present decimal, at
// three units, is counted in `present`, m_over1 and m_over2; an integer only in `present`.
int ObjectValues::Layout::unitsIn(quint64 present, int word) const
{
    const size_t w = size_t(word);
    return count(present) + count(present & m_over1[w]) + count(present & m_over2[w]) + count(present & m_over3[w]);
}

int ObjectValues::units(const Layout &layout) const
{
    int total = 0;
    for (int w = 0; w < layout.m_words; ++w)
        total += layout.unitsIn(block()[w], w);
    return total;
}

// Gives the number of value units before the property's own, counted from the end of the presence
// words. It works for an absent property too, where it tells insertUnits the place to open.
int ObjectValues::offsetOf(const Layout &layout, int property) const
{
    const quint64 *present = block();
    const int word = property >> 6;
    int total = 0;
    for (int w = 0; w < word; ++w)
        total += layout.unitsIn(present[w], w);
    // Keeps only the bits below the property's own. For property 70 the word is 1 and the mask is
    // 0x3F, so properties 64 to 69 count.
    return total + layout.unitsIn(present[word] & ((quint64(1) << (property & 63)) - 1), word);
}

// Opens room for a property that must be absent, and returns its units uninitialized although its
// presence bit is already set. The caller has to fill them before anything reads or releases the
// block. The block may move, so unit pointers taken earlier are no longer valid.
quint64 *ObjectValues::insertUnits(const Layout &layout, int property)
{
    // Size and offset are taken while the old presence bits still describe the block.
    const int before = units(layout);
    const int offset = offsetOf(layout, property);
    const int added = Layout::unitsOf(layout.kind(property));
    const size_t bytes = size_t(layout.m_words + before + added) * sizeof(quint64);
    quint64 *grown = nullptr;
    if (inArena()) {
        // A block that changes leaves the arena for the heap, where it can
        // grow and shrink in place.
        grown = allocate(int(bytes / sizeof(quint64)));
        std::memcpy(grown, block(), size_t(layout.m_words + before) * sizeof(quint64));
        LoadArena::release(block());
    } else {
        grown = static_cast<quint64 *>(std::realloc(block(), bytes));
        if (!grown)
            throw std::bad_alloc();
    }
    m_bits = reinterpret_cast<quintptr>(grown);
    quint64 *at = grown + layout.m_words + offset;
    // Shifts the later values up by `added` units. The ranges may overlap, hence memmove.
    std::memmove(at + added, at, size_t(before - offset) * sizeof(quint64));
    grown[property >> 6] |= quint64(1) << (property & 63);
    return at;
}

// Closes the gap of a present property without releasing what it owned, so destroyUnits has to run
// first for an owning kind. With a string, a decimal and an integer present, removing the decimal
// has before 6, offset 2 and removed 3, and moves the integer's single unit down.
void ObjectValues::removeUnits(const Layout &layout, int property)
{
    const int before = units(layout);
    const int offset = offsetOf(layout, property);
    const int removed = Layout::unitsOf(layout.kind(property));
    quint64 *start = block();
    quint64 *at = start + layout.m_words + offset;
    std::memmove(at, at + removed, size_t(before - offset - removed) * sizeof(quint64));
    start[property >> 6] &= ~(quint64(1) << (property & 63));
    if (inArena())
        return; // the arena takes its room back only with the whole chunk
    // If shrinking fails, the old block is still valid and merely larger than needed, so m_bits
    // keeps its address. The new size is never zero, because a layout has at least one presence
    // word.
    if (auto *shrunk = static_cast<quint64 *>(
            std::realloc(start, size_t(layout.m_words + before - removed) * sizeof(quint64))))
        m_bits = reinterpret_cast<quintptr>(shrunk);
}

// Releases what a value owns and leaves its units and presence bit as they are. The caller then
// overwrites the units, removes them or frees the block.
void ObjectValues::destroyUnits(Kind kind, quint64 *unit)
{
    switch (kind) {
    case Kind::String:
        Texts::destroy(unit);
        break;
    case Kind::Binary:
        Bytes::destroy(unit);
        break;
    case Kind::Archived:
        reinterpret_cast<QVariant *>(unit)->~QVariant();
        break;
    case Kind::ToMany:
        delete reinterpret_cast<ObjectSet *>(*unit);
        break;
    // Numbers, dates and decimals own nothing, and a to-one target is only pointed at.
    default:
        break;
    }
}

// Copies into fresh units, giving the copy its own reference or QVariant. A to-many value would
// fall into the plain byte copy and leave two blocks owning one set, so callers must leave that
// kind out.
void ObjectValues::copyUnits(Kind kind, const quint64 *from, quint64 *to)
{
    switch (kind) {
    case Kind::String:
        Texts::copy(from, to);
        break;
    case Kind::Binary:
        Bytes::copy(from, to);
        break;
    case Kind::Archived:
        new (to) QVariant(*reinterpret_cast<const QVariant *>(from));
        break;
    default:
        std::memcpy(to, from, size_t(Layout::unitsOf(kind)) * sizeof(quint64));
        break;
    }
}

// An absent value gives an invalid QVariant. Text and data results share the stored buffer, and
// the other kinds are copied out.
QVariant ObjectValues::attribute(const Layout &layout, int index) const
{
    if (!has(index))
        return QVariant();
    const quint64 *unit = unitOf(layout, index);
    switch (layout.kind(index)) {
    case Kind::Integer:
        return QVariant(qlonglong(*unit));
    case Kind::Boolean:
        return QVariant(*unit != 0);
    case Kind::Double:
        return QVariant(doubleAt(unit));
    case Kind::Float:
        return QVariant(floatAt(unit));
    case Kind::Date:
        return QVariant::fromValue(Date(doubleAt(unit)));
    case Kind::Decimal:
        return QVariant::fromValue(decimalAt(unit));
    case Kind::String:
        return QVariant(Texts::at(unit));
    case Kind::Binary:
        return QVariant(Bytes::at(unit));
    case Kind::Archived:
        return *reinterpret_cast<const QVariant *>(unit);
    case Kind::ToOne:
    case Kind::ToMany:
        break;
    }
    return QVariant();
}

// Reads the units directly, without a QVariant in between. The kind is asserted in debug builds
// only; elsewhere a wrong index would read another kind's units as a decimal.
std::optional<Decimal> ObjectValues::decimalAttribute(const Layout &layout, int index) const
{
    Q_ASSERT(layout.kind(index) == Kind::Decimal);
    return has(index) ? std::optional<Decimal>(decimalAt(unitOf(layout, index))) : std::nullopt;
}

std::optional<Date> ObjectValues::dateAttribute(const Layout &layout, int index) const
{
    Q_ASSERT(layout.kind(index) == Kind::Date);
    return has(index) ? std::optional<Date>(Date(doubleAt(unitOf(layout, index)))) : std::nullopt;
}

std::optional<qint64> ObjectValues::integerAttribute(const Layout &layout, int index) const
{
    Q_ASSERT(layout.kind(index) == Kind::Integer);
    return has(index) ? std::optional<qint64>(qint64(*unitOf(layout, index))) : std::nullopt;
}

// An invalid QVariant removes the value. A valid one that holds a null string is still stored as
// present, so it reads back as a null string and not as an invalid variant.
void ObjectValues::setAttribute(const Layout &layout, int index, const QVariant &value)
{
    const Kind kind = layout.kind(index);
    if (!value.isValid()) {
        if (has(index)) {
            // The order matters: once removeUnits has moved the later values down, the reference
            // held here could no longer be released.
            destroyUnits(kind, unitOf(layout, index));
            removeUnits(layout, index);
        }
        return;
    }
    quint64 *unit = nullptr;
    if (has(index)) {
        unit = unitOf(layout, index);
        // The kind, and so the size, is fixed by the layout, which lets the new value reuse these
        // units without moving any others.
        destroyUnits(kind, unit);
    } else {
        unit = insertUnits(layout, index);
    }
    construct(kind, unit, value);
}

ManagedObject *ObjectValues::toOne(const Layout &layout, int relationshipIndex) const
{
    const int property = layout.relationshipProperty(relationshipIndex);
    return has(property) ? reinterpret_cast<ManagedObject *>(*unitOf(layout, property)) : nullptr;
}

// Setting null removes the entry, so an unset relationship takes no room. The old target can be
// overwritten directly because the block does not own it.
void ObjectValues::setToOne(const Layout &layout, int relationshipIndex, ManagedObject *target)
{
    const int property = layout.relationshipProperty(relationshipIndex);
    if (!target) {
        if (has(property))
            removeUnits(layout, property);
        return;
    }
    quint64 *unit = has(property) ? unitOf(layout, property) : insertUnits(layout, property);
    *unit = reinterpret_cast<quintptr>(target);
}

ObjectSet *ObjectValues::toMany(const Layout &layout, int relationshipIndex) const
{
    const int property = layout.relationshipProperty(relationshipIndex);
    return has(property) ? reinterpret_cast<ObjectSet *>(*unitOf(layout, property)) : nullptr;
}

// The block takes ownership of `set` and deletes the one it replaces, so pointers obtained from
// toMany before do not survive a change of set.
void ObjectValues::setToMany(const Layout &layout, int relationshipIndex, ObjectSet *set)
{
    const int property = layout.relationshipProperty(relationshipIndex);
    if (has(property)) {
        quint64 *unit = unitOf(layout, property);
        // Without this check, storing the same set again would delete it and keep a dangling
        // pointer.
        if (reinterpret_cast<ObjectSet *>(*unit) == set)
            return;
        destroyUnits(Kind::ToMany, unit);
        if (!set) {
            removeUnits(layout, property);
            return;
        }
        *unit = reinterpret_cast<quintptr>(set);
        return;
    }
    if (set)
        *insertUnits(layout, property) = reinterpret_cast<quintptr>(set);
}

// Deletes the to-many sets and leaves attributes and to-one targets in place. Each removal shifts
// the units behind it, which is harmless here because setToMany finds its place anew every time.
void ObjectValues::dropToMany(const Layout &layout)
{
    if (!m_bits)
        return;
    for (int p = layout.m_attributes; p < layout.propertyCount(); ++p) {
        if (layout.kind(p) == Kind::ToMany && has(p))
            setToMany(layout, p - layout.m_attributes, nullptr);
    }
}

ObjectValues ObjectValues::copyWithoutToMany(const Layout &layout) const
{
    if (!m_bits)
        return ObjectValues();
    // The first pass announces which properties the copy will have, since the builder must know
    // the full size before it allocates. The second pass copies them in the same order.
    Builder builder(layout);
    for (int p = 0; p < layout.propertyCount(); ++p) {
        if (has(p) && layout.kind(p) != Kind::ToMany)
            builder.willSet(p);
    }
    builder.start();
    const quint64 *unit = block() + layout.m_words;
    for (int p = 0; p < layout.propertyCount(); ++p) {
        if (!has(p))
            continue;
        const Kind kind = layout.kind(p);
        if (kind != Kind::ToMany)
            copyUnits(kind, unit, builder.next(p));
        // Advances past skipped to-many values as well, or later values would be read from the
        // wrong units.
        unit += Layout::unitsOf(kind);
    }
    return builder.finish();
}

// Gives back only the memory; what the values own has to be released or handed on before.
void ObjectValues::freeBlock()
{
    if (inArena())
        LoadArena::release(block());
    else
        std::free(block());
    m_bits = 0;
}

// Destroys the values and then the block. Since freeBlock clears m_bits, a second call does
// nothing.
void ObjectValues::release(const Layout &layout)
{
    if (!m_bits)
        return;
    const quint64 *present = block();
    bool owning = false;
    // A block of plain numbers and to-one pointers is freed without visiting its values.
    for (int w = 0; w < layout.m_words && !owning; ++w)
        owning = (present[w] & layout.m_owning[size_t(w)]) != 0;
    if (owning) {
        quint64 *unit = block() + layout.m_words;
        for (int w = 0; w < layout.m_words; ++w) {
            // Takes the set bits from the lowest up, clearing one each round, while `unit`
            // advances by each value's size. For 0b10100 it visits properties 2 and 4, matching
            // their order in the block.
            for (quint64 bits = present[w]; bits; bits &= bits - 1) {
                const Kind kind = layout.kind(w * 64 + std::countr_zero(bits));
                destroyUnits(kind, unit);
                unit += Layout::unitsOf(kind);
            }
        }
    }
    freeBlock();
}

// ---- Builder ---------------------------------------------------------------------

ObjectValues::Builder::Builder(const Layout &layout) : m_layout(layout), m_present(m_inline)
{
    // Up to four words, or 256 properties, use the builder's inline storage, so the usual build
    // needs no extra allocation for its presence bits.
    if (layout.m_words > 4) {
        m_heap.assign(size_t(layout.m_words), 0);
        m_present = m_heap.data();
    }
}

// There is a block to clean up only between start and finish, as finish clears m_block.
ObjectValues::Builder::~Builder()
{
    if (!m_block)
        return;
    // Given up half-way: undo what was written.
    quint64 *unit = m_block + m_layout.m_words;
    // The presence bits name all announced properties, including those not yet written, so the
    // walk stops at m_cursor, where the written units end.
    for (int w = 0; w < m_layout.m_words && unit < m_cursor; ++w) {
        for (quint64 bits = m_present[w]; bits && unit < m_cursor; bits &= bits - 1) {
            const Kind kind = m_layout.kind(w * 64 + std::countr_zero(bits));
            destroyUnits(kind, unit);
            unit += Layout::unitsOf(kind);
        }
    }
    ObjectValues(m_block, m_inArena).freeBlock();
}

// Fixes the block's size from the announced properties, so each willSet has to come before it. The
// presence words are copied in at once, and the values follow from m_cursor on.
void ObjectValues::Builder::start(LoadArena *arena)
{
    const int units = m_layout.m_words + m_units;
    m_block = arena ? static_cast<quint64 *>(arena->allocate(size_t(units) * sizeof(quint64), alignof(quint64))) : nullptr;
    m_inArena = m_block != nullptr;
    // Without an arena, or when the arena gives no room, the block comes from the heap; m_inArena
    // records which, so that it is later released the right way.
    if (!m_block)
        m_block = allocate(units);
    std::memcpy(m_block, m_present, size_t(m_layout.m_words) * sizeof(quint64));
    m_cursor = m_block + m_layout.m_words;
}

void ObjectValues::Builder::setInteger(int property, qint64 value)
{
    *next(property) = quint64(value);
}

void ObjectValues::Builder::setBoolean(int property, bool value)
{
    *next(property) = value ? 1 : 0;
}

void ObjectValues::Builder::setDouble(int property, double value)
{
    putDouble(next(property), value);
}

void ObjectValues::Builder::setFloat(int property, float value)
{
    putFloat(next(property), value);
}

void ObjectValues::Builder::setDate(int property, double secondsSinceEpoch)
{
    putDouble(next(property), secondsSinceEpoch);
}

void ObjectValues::Builder::setDecimal(int property, const Decimal &value)
{
    putDecimal(next(property), value);
}

// Takes the string by value, so a caller that moves its string in passes its reference on to the
// block without touching the count.
void ObjectValues::Builder::setString(int property, QString value)
{
    Texts::put(next(property), std::move(value));
}

void ObjectValues::Builder::setBinary(int property, QByteArray value)
{
    Bytes::put(next(property), std::move(value));
}

// Unlike setAttribute, an invalid value does not mean absence here: the property was already
// announced, so an integer would be stored as 0.
void ObjectValues::Builder::setVariant(int property, const QVariant &value)
{
    construct(m_layout.kind(property), next(property), value);
}

void ObjectValues::Builder::setToOne(int property, ManagedObject *target)
{
    *next(property) = reinterpret_cast<quintptr>(target);
}

// The set now belongs to the block under construction, and is deleted with it if the builder is
// dropped before finish.
void ObjectValues::Builder::setToMany(int property, ObjectSet *set)
{
    *next(property) = reinterpret_cast<quintptr>(set);
}

ObjectValues ObjectValues::Builder::finish()
{
    // Every announced property must have been written by now, or the presence bits would describe
    // units that hold no value.
    Q_ASSERT(m_cursor == m_block + m_layout.m_words + m_units);
    quint64 *block = m_block;
    // Passes the block to the result, so that the destructor does not free it.
    m_block = nullptr;
    return ObjectValues(block, m_inArena);
}

} // namespace platform
