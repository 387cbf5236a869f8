#pragma once

#include "platform/store/AttributeDescription.h"

#include <QVariant>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class Date;
class Decimal;
class ManagedObject;
class ObjectSet;
class RelationshipDescription;
class LoadArena;

// The values of one object in one block of memory: a bit per property (every
// attribute, then every relationship) that says whether it has a value, then
// the values that are there, in property order, each in its own form rather
// than as a QVariant. An absent value takes no room at all.
//
// Numbers, booleans, dates and relationships take one 8-byte unit, texts and
// data two (the shared buffer of the Qt value and its length, so that equal
// texts read from the file share one buffer), decimals three, archived
// values four. A to-one relationship is there while it points somewhere, a
// to-many one while its members are loaded (the block then owns the set).
//
// The block knows neither its entity nor its size: every operation is given
// the entity's layout, and the owner releases the block with it.
class ObjectValues {
public:
    enum class Kind : quint8 { Integer, Boolean, Double, Float, Date, Decimal, String, Binary, Archived, ToOne, ToMany };

    // What the values of one entity look like; made once when the model is final.
    class Layout {
    public:
        Layout() = default;
        Layout(const std::vector<const AttributeDescription *> &attributes,
               const std::vector<const RelationshipDescription *> &relationships);

        int attributeCount() const { return m_attributes; }
        int propertyCount() const { return int(m_kinds.size()); }
        int words() const { return m_words; }
        Kind kind(int property) const { return m_kinds[size_t(property)]; }
        // The property of a relationship (attributes come first).
        int relationshipProperty(int relationshipIndex) const { return m_attributes + relationshipIndex; }
        static constexpr int unitsOf(Kind kind)
        {
            switch (kind) {
            case Kind::String:
            case Kind::Binary:
                return 2;
            case Kind::Decimal:
                return 3;
            case Kind::Archived:
                return 4;
            default:
                return 1;
            }
        }
        static Kind kindOf(AttributeType type);
        // The units the properties of `present` (a presence word) take.
        int unitsIn(quint64 present, int word) const;

    private:
        friend class ObjectValues;
        int m_attributes = 0;
        int m_words = 0;
        std::vector<Kind> m_kinds;
        // Per presence word: the properties of more than one unit, of more
        // than two and of more than three, so that the units before a
        // property are counted with four population counts.
        std::vector<quint64> m_over1;
        std::vector<quint64> m_over2;
        std::vector<quint64> m_over3;
        // Per presence word: the properties whose units own something.
        std::vector<quint64> m_owning;
    };

    ObjectValues() = default;
    // Blocks move, never copy; a block must be released (with its layout)
    // before anything moves into it.
    ObjectValues(const ObjectValues &) = delete;
    ObjectValues &operator=(const ObjectValues &) = delete;
    ObjectValues(ObjectValues &&other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    ObjectValues &operator=(ObjectValues &&other) noexcept
    {
        Q_ASSERT(!m_bits || m_bits == other.m_bits);
        m_bits = std::exchange(other.m_bits, 0);
        return *this;
    }
    // A block with no value set.
    static ObjectValues empty(const Layout &layout);

    bool isNull() const { return m_bits == 0; }
    bool has(int property) const { return m_bits && (block()[property >> 6] >> (property & 63)) & 1; }

    // Attributes: an invalid QVariant when absent. `value` must have the
    // attribute's own form (StoreValues::coerce); invalid removes it.
    QVariant attribute(const Layout &layout, int index) const;
    // The same, without a QVariant, for an attribute stored as that kind
    // (a decimal, a date, an integer); nothing when absent.
    std::optional<Decimal> decimalAttribute(const Layout &layout, int index) const;
    std::optional<Date> dateAttribute(const Layout &layout, int index) const;
    std::optional<qint64> integerAttribute(const Layout &layout, int index) const;
    void setAttribute(const Layout &layout, int index, const QVariant &value);

    // Relationships, by the relationship's index; absent reads as null.
    ManagedObject *toOne(const Layout &layout, int relationshipIndex) const;
    void setToOne(const Layout &layout, int relationshipIndex, ManagedObject *target);
    ObjectSet *toMany(const Layout &layout, int relationshipIndex) const;
    // The block takes the set (and deletes one it replaces); null removes it.
    void setToMany(const Layout &layout, int relationshipIndex, ObjectSet *set);
    // Deletes every loaded to-many set.
    void dropToMany(const Layout &layout);

    // A copy of the attributes and to-one relationships (texts and data
    // shared); to-many sets stay behind.
    ObjectValues copyWithoutToMany(const Layout &layout) const;
    // Frees the block and everything it owns; the block is null afterwards.
    void release(const Layout &layout);

    // Filling a new block in property order, as a row is read: first say
    // which properties will have a value, then write them in order.
    class Builder {
    public:
        explicit Builder(const Layout &layout);
        ~Builder();
        Builder(const Builder &) = delete;
        Builder &operator=(const Builder &) = delete;
        void willSet(int property)
        {
            quint64 &word = m_present[property >> 6];
            const quint64 bit = quint64(1) << (property & 63);
            if (!(word & bit)) {
                word |= bit;
                m_units += Layout::unitsOf(m_layout.kind(property));
            }
        }
        // Allocates the block (from `arena` when it has room); the setters
        // below then go in property order.
        void start(LoadArena *arena = nullptr);
        void setInteger(int property, qint64 value);
        void setBoolean(int property, bool value);
        void setDouble(int property, double value);
        void setFloat(int property, float value);
        void setDate(int property, double secondsSinceEpoch);
        void setDecimal(int property, const Decimal &value);
        void setString(int property, QString value);
        void setBinary(int property, QByteArray value);
        void setVariant(int property, const QVariant &value); // any attribute, in its own form
        void setToOne(int property, ManagedObject *target);
        void setToMany(int property, ObjectSet *set); // the block takes the set
        ObjectValues finish();

    private:
        friend class ObjectValues;
        quint64 *next(int property)
        {
            quint64 *unit = m_cursor;
            m_cursor += Layout::unitsOf(m_layout.kind(property));
            return unit;
        }
        const Layout &m_layout;
        quint64 m_inline[4] = {};
        std::vector<quint64> m_heap; // for entities of more than 256 properties
        quint64 *m_present;
        quint64 *m_block = nullptr;
        bool m_inArena = false;
        quint64 *m_cursor = nullptr;
        int m_units = 0;
    };

private:
    explicit ObjectValues(quint64 *block, bool inArena = false)
        : m_bits(reinterpret_cast<quintptr>(block) | (inArena ? ArenaTag : 0))
    {
    }
    quint64 *block() const { return reinterpret_cast<quint64 *>(m_bits & ~ArenaTag); }
    bool inArena() const { return m_bits & ArenaTag; }
    // Gives the block's memory back (its values must be gone already).
    void freeBlock();
    int units(const Layout &layout) const;
    // Units before `property` among the present ones.
    int offsetOf(const Layout &layout, int property) const;
    quint64 *unitOf(const Layout &layout, int property) const { return block() + layout.m_words + offsetOf(layout, property); }
    // Makes room for (or removes) a property's units; answers its first unit.
    quint64 *insertUnits(const Layout &layout, int property);
    void removeUnits(const Layout &layout, int property);
    static void destroyUnits(Kind kind, quint64 *unit);
    static void copyUnits(Kind kind, const quint64 *from, quint64 *to);

    // The block's address; its lowest bit says it was cut from an arena
    // (blocks are 8-byte aligned, so the bit is free).
    static constexpr quintptr ArenaTag = 1;
    quintptr m_bits = 0;
};

} // namespace platform
