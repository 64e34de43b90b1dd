// Set<E>: a set over a small enumeration, bit n standing for the member of ordinal n,
// so that raw values match the numbering the stored formats use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace kesto {

template <typename E, typename Storage = uint32_t>
class Set {
    static_assert(std::is_unsigned_v<Storage>, "Set storage must be unsigned");

public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> Items) {
        for (E e : Items) fBits |= Bit(e);
    }

    constexpr bool Contains(E e) const { return (fBits & Bit(e)) != 0; }
    constexpr Set& Include(E e) {
        fBits |= Bit(e);
        return *this;
    }
    constexpr Set& Exclude(E e) {
        fBits &= static_cast<Storage>(~Bit(e));
        return *this;
    }
    constexpr bool Empty() const { return fBits == 0; }
    constexpr Storage Bits() const { return fBits; }
    static constexpr Set FromBits(Storage n) {
        Set s;
        s.fBits = n;
        return s;
    }

    constexpr Set operator+(Set o) const { return FromBits(fBits | o.fBits); }
    constexpr Set operator-(Set o) const { return FromBits(fBits & static_cast<Storage>(~o.fBits)); }
    constexpr Set operator*(Set o) const { return FromBits(fBits & o.fBits); }
    constexpr Set& operator+=(Set o) {
        fBits |= o.fBits;
        return *this;
    }
    constexpr Set& operator-=(Set o) {
        fBits &= static_cast<Storage>(~o.fBits);
        return *this;
    }
    constexpr Set& operator*=(Set o) {
        fBits &= o.fBits;
        return *this;
    }
    // a <= b: every member of a is in b.
    constexpr bool operator<=(Set o) const { return (fBits & ~o.fBits) == 0; }
    friend constexpr bool operator==(Set a, Set b) { return a.fBits == b.fBits; }

private:
    static constexpr Storage Bit(E e) {
        return static_cast<Storage>(Storage{1} << static_cast<unsigned>(e));
    }
    Storage fBits = 0;
};

}  // namespace kesto
