// Published properties: our stand-in for run-time type information. A class lists its
// streamable properties in GetPublishedProperties (calling the inherited version first),
// each with its kind, accessors and default; component streaming reads the list.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Component.h"

namespace kesto {

enum TTypeKind : uint8_t {
    tkInteger,      // 32-bit ordinal
    tkInt64,
    tkBoolean,
    tkEnumeration,  // written by member name
    tkSet,          // written as the names of its elements
    tkChar,
    tkString,
    tkColor,        // an integer that is written by its colour name when it has one
    tkClass,        // a nested persistent object (a font, a strings list), streamed in place
    tkComponent,    // a reference to another component, written by name
    tkMethod        // an event; never streamed
};

// "No default": the property is always stored.
struct TNoDefault {};
inline constexpr TNoDefault NoDefault{};

// An ordinal default (integers, booleans, enumerations, colours, sets by their bits),
// or NoDefault.
class TPropDefault {
public:
    TPropDefault(TNoDefault) {}
    template <typename V>
        requires(std::is_integral_v<V> || std::is_enum_v<V>)
    TPropDefault(V Value) : fValue(static_cast<int64_t>(Value)) {}
    template <typename E, typename St>
    TPropDefault(Set<E, St> Value) : fValue(static_cast<int64_t>(Value.Bits())) {}

    bool HasDefault() const { return fValue.has_value(); }
    int64_t Value() const { return *fValue; }

private:
    std::optional<int64_t> fValue;
};

struct TPropInfo {
    String Name;
    TTypeKind Kind = tkInteger;
    // Member names of an enumeration or element names of a set, by ordinal.
    std::vector<String> Names;
    // Ordinal kinds (integer, Int64, boolean, enumeration, set bits, char, colour).
    std::function<int64_t(TPersistent*)> GetOrd;
    std::function<void(TPersistent*, int64_t)> SetOrd;
    // tkString.
    std::function<String(TPersistent*)> GetStr;
    std::function<void(TPersistent*, const String&)> SetStr;
    // tkClass: the nested object (read and written in place); tkComponent: the reference.
    std::function<TPersistent*(TPersistent*)> GetObject;
    std::function<void(TPersistent*, TPersistent*)> SetObject;
    // Ordinal default; strings default to empty. Without a default the value is always stored.
    bool HasDefault = false;
    int64_t Default = 0;
    // Optional: a default that depends on the instance, for objects that their owner creates
    // with other values than the class's (a control's red pen); used instead of Default.
    std::function<int64_t(TPersistent*)> DefaultOf;
    // Optional: whether the value is stored at all (the platform's "stored" specifier).
    std::function<bool(TPersistent*)> Stored;

    bool IsReadOnly() const;
    // True when the writer stores this property's value of Instance: stored, and
    // different from its default.
    bool IsStoredValue(TPersistent* Instance) const;
    // The ordinal default for Instance: DefaultOf's answer when given, else Default.
    int64_t DefaultFor(TPersistent* Instance) const { return DefaultOf ? DefaultOf(Instance) : Default; }
    // The ordinal of a member or element name (case-insensitive), or -1.
    int IndexOfName(StringView Name) const;
};

class TPropList {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    const TPropInfo& Items(int Index) const;
    const TPropInfo& operator[](int Index) const { return Items(Index); }
    // Case-insensitive lookup; the last declaration of a name wins (a derived class may
    // redeclare an inherited property). Null when absent.
    const TPropInfo* Find(StringView Name) const;
    void Clear() { fItems.clear(); }

    // Appends a ready entry; a later entry of the same name replaces the earlier one.
    TPropInfo& Add(TPropInfo Info);

    // Builders: one line per property, with member-function pointers (or any callables
    // taking the instance). A null setter makes the property read-only (never streamed).
    template <typename T = void, typename G, typename S>
    TPropInfo& AddInteger(const String& Name, G Getter, S Setter, TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkInteger, Getter, Setter, Default, {});
    }
    template <typename T = void, typename G, typename S>
    TPropInfo& AddInt64(const String& Name, G Getter, S Setter, TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkInt64, Getter, Setter, Default, {});
    }
    template <typename T = void, typename G, typename S>
    TPropInfo& AddBool(const String& Name, G Getter, S Setter, TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkBoolean, Getter, Setter, Default, {});
    }
    template <typename T = void, typename G, typename S>
    TPropInfo& AddChar(const String& Name, G Getter, S Setter, TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkChar, Getter, Setter, Default, {});
    }
    template <typename T = void, typename G, typename S>
    TPropInfo& AddColor(const String& Name, G Getter, S Setter, TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkColor, Getter, Setter, Default, {});
    }
    template <typename T = void, typename G, typename S>
    TPropInfo& AddEnum(const String& Name, G Getter, S Setter, std::vector<String> Members,
                       TPropDefault Default = NoDefault) {
        return AddOrdinal<T>(Name, tkEnumeration, Getter, Setter, Default, std::move(Members));
    }
    // The getter returns a Set<E, Storage>; Elements names its members by ordinal.
    template <typename T = void, typename G, typename S>
    TPropInfo& AddSet(const String& Name, G Getter, S Setter, std::vector<String> Elements,
                      TPropDefault Default = NoDefault);
    // Strings default to empty: an empty value is not stored unless NoDefault is given.
    template <typename T = void, typename G, typename S>
    TPropInfo& AddString(const String& Name, G Getter, S Setter, TPropDefault Default = 0);
    // A nested persistent object, streamed in place under "Name.".
    template <typename T = void, typename G>
    TPropInfo& AddPersistent(const String& Name, G Getter);
    // A reference to a component, streamed by its name; default nil.
    template <typename T = void, typename G, typename S>
    TPropInfo& AddComponent(const String& Name, G Getter, S Setter);
    // An event: listed for completeness, never streamed.
    TPropInfo& AddMethod(const String& Name);

private:
    template <typename T = void, typename G, typename S>
    TPropInfo& AddOrdinal(const String& Name, TTypeKind Kind, G Getter, S Setter, TPropDefault Default,
                          std::vector<String> Names);

    std::vector<TPropInfo> fItems;
};

// The published properties of Instance.
TPropList GetPropList(TPersistent* Instance);
// The named published property of Instance, or nothing.
std::optional<TPropInfo> GetPropInfo(TPersistent* Instance, StringView Name);
// Raises EPropertyError "Property <name> does not exist" when absent.
int64_t GetOrdProp(TPersistent* Instance, StringView Name);
void SetOrdProp(TPersistent* Instance, StringView Name, int64_t Value);
String GetStrProp(TPersistent* Instance, StringView Name);
void SetStrProp(TPersistent* Instance, StringView Name, const String& Value);

// Colour names for streaming (installed by the graphics layer, which owns the names).
// Without them colours are written as integers.
using TIntToIdent = std::function<bool(int64_t Value, String& Ident)>;
using TIdentToInt = std::function<bool(StringView Ident, int64_t& Value)>;
void RegisterColorIdents(TIntToIdent ToIdent, TIdentToInt FromIdent);
bool ColorToIdentName(int64_t Value, String& Ident);
bool IdentNameToColor(StringView Ident, int64_t& Value);

// ---- builder templates ----

namespace typinfo_detail {
template <typename M>
struct MemberClass {
    using type = void;
};
template <typename R, typename C>
struct MemberClass<R C::*> {
    using type = C;
};
// The class an accessor is called on: T when given, else the class of the member pointer.
template <typename T, typename F>
using ObjectOf = std::conditional_t<std::is_void_v<T>, typename MemberClass<std::decay_t<F>>::type, T>;
template <typename T, typename F>
auto* Cast(TPersistent* Instance) {
    using C = ObjectOf<T, F>;
    static_assert(!std::is_void_v<C>, "give the class explicitly for accessors that are not member pointers");
    return static_cast<C*>(Instance);
}
template <typename T, typename F>
decltype(auto) Get(F& Getter, TPersistent* Instance) {
    return std::invoke(Getter, Cast<T, F>(Instance));
}
template <typename T, typename G>
using ValueOf = std::decay_t<std::invoke_result_t<G&, ObjectOf<T, G>*>>;
template <typename S>
inline constexpr bool IsNull = std::is_same_v<std::decay_t<S>, std::nullptr_t>;
}  // namespace typinfo_detail

template <typename T, typename G, typename S>
TPropInfo& TPropList::AddOrdinal(const String& Name, TTypeKind Kind, G Getter, S Setter, TPropDefault Default,
                                 std::vector<String> Names) {
    using V = typinfo_detail::ValueOf<T, G>;
    TPropInfo p;
    p.Name = Name;
    p.Kind = Kind;
    p.Names = std::move(Names);
    p.GetOrd = [Getter](TPersistent* I) mutable {
        return static_cast<int64_t>(typinfo_detail::Get<T>(Getter, I));
    };
    if constexpr (!typinfo_detail::IsNull<S>)
        p.SetOrd = [Setter](TPersistent* I, int64_t v) mutable {
            std::invoke(Setter, typinfo_detail::Cast<T, S>(I), static_cast<V>(v));
        };
    p.HasDefault = Default.HasDefault();
    p.Default = p.HasDefault ? Default.Value() : 0;
    return Add(std::move(p));
}

template <typename T, typename G, typename S>
TPropInfo& TPropList::AddSet(const String& Name, G Getter, S Setter, std::vector<String> Elements,
                             TPropDefault Default) {
    using V = typinfo_detail::ValueOf<T, G>;
    TPropInfo p;
    p.Name = Name;
    p.Kind = tkSet;
    p.Names = std::move(Elements);
    p.GetOrd = [Getter](TPersistent* I) mutable {
        return static_cast<int64_t>(typinfo_detail::Get<T>(Getter, I).Bits());
    };
    if constexpr (!typinfo_detail::IsNull<S>)
        p.SetOrd = [Setter](TPersistent* I, int64_t v) mutable {
            using Bits = decltype(std::declval<V>().Bits());
            std::invoke(Setter, typinfo_detail::Cast<T, S>(I), V::FromBits(static_cast<Bits>(v)));
        };
    p.HasDefault = Default.HasDefault();
    p.Default = p.HasDefault ? Default.Value() : 0;
    return Add(std::move(p));
}

template <typename T, typename G, typename S>
TPropInfo& TPropList::AddString(const String& Name, G Getter, S Setter, TPropDefault Default) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = tkString;
    p.GetStr = [Getter](TPersistent* I) mutable { return String(typinfo_detail::Get<T>(Getter, I)); };
    if constexpr (!typinfo_detail::IsNull<S>)
        p.SetStr = [Setter](TPersistent* I, const String& v) mutable { std::invoke(Setter, typinfo_detail::Cast<T, S>(I), v); };
    p.HasDefault = Default.HasDefault();
    return Add(std::move(p));
}

template <typename T, typename G>
TPropInfo& TPropList::AddPersistent(const String& Name, G Getter) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = tkClass;
    p.GetObject = [Getter](TPersistent* I) mutable -> TPersistent* { return typinfo_detail::Get<T>(Getter, I); };
    return Add(std::move(p));
}

template <typename T, typename G, typename S>
TPropInfo& TPropList::AddComponent(const String& Name, G Getter, S Setter) {
    using V = typinfo_detail::ValueOf<T, G>;  // a pointer to a component class
    TPropInfo p;
    p.Name = Name;
    p.Kind = tkComponent;
    p.GetObject = [Getter](TPersistent* I) mutable -> TPersistent* { return typinfo_detail::Get<T>(Getter, I); };
    if constexpr (!typinfo_detail::IsNull<S>)
        p.SetObject = [Setter](TPersistent* I, TPersistent* v) mutable {
            using C = std::remove_pointer_t<V>;
            C* c = v ? dynamic_cast<C*>(v) : nullptr;
            if (v && !c) throw EPropertyError(u"Invalid property value");
            std::invoke(Setter, typinfo_detail::Cast<T, S>(I), c);
        };
    p.HasDefault = true;  // nil
    return Add(std::move(p));
}

}  // namespace kesto
