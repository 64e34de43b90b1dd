/*
 * Finds a property by name in a list that the instance builds afresh for the call, then reads or
 * writes the value through the accessor functions held in the entry. The four by-name accessors
 * share one path: build the list, find the entry, check that the accessor exists, call it. An
 * absent name and an absent accessor both raise EPropertyError. The pair of colour-name converters
 * is the only state kept between calls, and a mutex guards it.
 */
#include "platform/rtl/TypInfo.h"

#include <mutex>

namespace kesto {

namespace {

const char16_t* const PropertyNotFound = u"Property %s does not exist";

struct ColorIdents {
    std::mutex Mutex;
    TIntToIdent ToIdent;
    TIdentToInt FromIdent;
};

// Never destroyed, so that static objects of other units may use it at any time.
ColorIdents& Colors() {
    static ColorIdents* c = new ColorIdents;
    return *c;
}

// Returns the entry by value, because the list it came from is gone once GetPropInfo returns. A
// null Instance yields an empty list and so ends in the same error as an unknown name.
TPropInfo Require(TPersistent* Instance, StringView Name) {
    std::optional<TPropInfo> p = GetPropInfo(Instance, Name);
    if (!p) throw EPropertyError(FormatMsg(PropertyNotFound, {String(Name)}));
    return std::move(*p);
}

}  // namespace

bool TPropInfo::IsReadOnly() const {
    switch (Kind) {
        case tkString: return !SetStr;
        case tkClass: return false;  // written in place through the getter
        case tkComponent: return !SetObject;
        case tkMethod: return true;
        default: return !SetOrd;
    }
}

bool TPropInfo::IsStoredValue(TPersistent* Instance) const {
    if (Kind == tkMethod || IsReadOnly()) return false;
    if (Stored && !Stored(Instance)) return false;
    switch (Kind) {
        case tkString: return !HasDefault || !GetStr(Instance).empty();
        case tkClass: return GetObject && GetObject(Instance) != nullptr;
        case tkComponent: return GetObject && GetObject(Instance) != nullptr;
        // With HasDefault set and a default of 5, a value of 5 is skipped and 6 is stored.
        // DefaultOf is consulted only when HasDefault is set.
        default: return !HasDefault || GetOrd(Instance) != DefaultFor(Instance);
    }
}

int TPropInfo::IndexOfName(StringView Name) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], Name)) return static_cast<int>(i);
    return -1;
}

const TPropInfo& TPropList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return fItems[static_cast<size_t>(Index)];
}

const TPropInfo* TPropList::Find(StringView Name) const {
    for (const TPropInfo& p : fItems)
        if (SameText(p.Name, Name)) return &p;
    return nullptr;
}

// The returned reference points into the vector, so a later Add that makes it grow invalidates it;
// finish adjusting the entry before adding the next.
TPropInfo& TPropList::Add(TPropInfo Info) {
    for (TPropInfo& p : fItems)
        if (SameText(p.Name, Info.Name)) {
            // A redeclaration keeps the inherited position, so the stream order stays stable.
            p = std::move(Info);
            return p;
        }
    fItems.push_back(std::move(Info));
    return fItems.back();
}

TPropInfo& TPropList::AddMethod(const String& Name) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = tkMethod;
    return Add(std::move(p));
}

TPropList GetPropList(TPersistent* Instance) {
    TPropList list;
    if (Instance) Instance->GetPublishedProperties(list);
    return list;
}

std::optional<TPropInfo> GetPropInfo(TPersistent* Instance, StringView Name) {
    TPropList list = GetPropList(Instance);
    if (const TPropInfo* p = list.Find(Name)) return *p;
    return std::nullopt;
}

int64_t GetOrdProp(TPersistent* Instance, StringView Name) {
    TPropInfo p = Require(Instance, Name);
    if (!p.GetOrd) throw EPropertyError(rtlmsg::InvalidProperty);
    return p.GetOrd(Instance);
}

void SetOrdProp(TPersistent* Instance, StringView Name, int64_t Value) {
    TPropInfo p = Require(Instance, Name);
    if (!p.SetOrd) throw EPropertyError(rtlmsg::InvalidProperty);
    p.SetOrd(Instance, Value);
}

String GetStrProp(TPersistent* Instance, StringView Name) {
    TPropInfo p = Require(Instance, Name);
    if (!p.GetStr) throw EPropertyError(rtlmsg::InvalidProperty);
    return p.GetStr(Instance);
}

void SetStrProp(TPersistent* Instance, StringView Name, const String& Value) {
    TPropInfo p = Require(Instance, Name);
    if (!p.SetStr) throw EPropertyError(rtlmsg::InvalidProperty);
    p.SetStr(Instance, Value);
}

void RegisterColorIdents(TIntToIdent ToIdent, TIdentToInt FromIdent) {
    std::lock_guard<std::mutex> lock(Colors().Mutex);
    Colors().ToIdent = std::move(ToIdent);
    Colors().FromIdent = std::move(FromIdent);
}

bool ColorToIdentName(int64_t Value, String& Ident) {
    TIntToIdent f;
    {
        // Only the copy is made under the lock. The converter runs after its release, so it may
        // itself call back into these functions without deadlock.
        std::lock_guard<std::mutex> lock(Colors().Mutex);
        f = Colors().ToIdent;
    }
    return f && f(Value, Ident);
}

bool IdentNameToColor(StringView Ident, int64_t& Value) {
    TIdentToInt f;
    {
        std::lock_guard<std::mutex> lock(Colors().Mutex);
        f = Colors().FromIdent;
    }
    // Before registration the function is empty and the answer is false, with Value untouched.
    return f && f(Ident, Value);
}

}  // namespace kesto
