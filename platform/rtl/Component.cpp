/*
 * Keeps trees of components that own one another, tells interested components when one is inserted
 * or goes away, and creates components by class name. An owner holds its children in a list and
 * deletes them in its own destructor, while free-notification links connect components outside
 * that tree and are kept on both sides. Notification carries both kinds of news, and it runs
 * before a removed component leaves its owner's list. The class registry is shared by the whole
 * process and guarded by a mutex; the component lists have no lock. TList is a separate,
 * index-checked list of pointers it does not own.
 */
#include "platform/rtl/Component.h"

#include "platform/rtl/TypInfo.h"

#include <cxxabi.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <typeinfo>

namespace kesto {

String TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If demangling
    // fails, the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    size_t colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return Utf8ToString(name);
}

void TPersistent::Assign(TPersistent* Source) {
    // The source gets the chance to copy itself into this object. If its class does not override
    // AssignTo, the default below comes back to AssignError on the destination, so the message
    // names both classes; a null source is reported as "nil".
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    String source = Source ? Source->ClassName() : String(u"nil");
    throw EConvertError(FormatMsg(rtlmsg::AssignError, {source, ClassName()}));
}

void TPersistent::GetPublishedProperties(TPropList&) {}

void TPersistent::DefineProperties(TFiler*) {}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Tell everyone linked to us; each removes its own link while we iterate a copy.
    while (!fFreeNotifies.empty()) {
        // The link is dropped on both sides before the call, so other holds no pointer to this
        // object afterwards and the loop ends even if an override of Notification skips the
        // inherited version.
        TComponent* other = fFreeNotifies.back();
        fFreeNotifies.pop_back();
        auto& back = other->fFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // The owner is told last, when links and children are gone. Derived destructors have already
    // finished, so only the TComponent part of this object still exists.
    if (fOwner) fOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
    return fComponents[Index];
}

TComponent* TComponent::FindComponent(StringView AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : fComponents)
        if (SameText(c->fName, AName)) return c;
    return nullptr;
}

int TComponent::ComponentIndex() const {
    if (!fOwner) return -1;
    auto& v = fOwner->fComponents;
    auto it = std::find(v.begin(), v.end(), this);
    // The position is searched for, so it costs time in proportion to the number of siblings and
    // shifts when an earlier one is removed.
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TComponent::SetName(const String& NewName) { fName = NewName; }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value) fComponentState.Include(csDesigning);
    else fComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent* c : fComponents) c->SetDesigning(Value, true);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->fOwner == this) return;
    // A component has at most one owner: the old one is notified and lets go before the new one
    // takes it. Inserting it again into the same owner does nothing.
    if (AComponent->fOwner) AComponent->fOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (fComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->fOwner != this) return;
    // The component is still in the list at this point, so it hears of its own removal along with
    // its siblings.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    fComponents.push_back(AComponent);
    AComponent->fOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->fOwner = nullptr;
    fComponents.erase(std::remove(fComponents.begin(), fComponents.end(), AComponent), fComponents.end());
}

void TComponent::DestroyComponents() {
    while (!fComponents.empty()) {
        TComponent* c = fComponents.back();
        // Unlinking first leaves the child without an owner, so its destructor does not call back
        // into RemoveComponent. Reading the last element afresh each time also copes with a child
        // whose destructor removes siblings.
        Remove(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Each side is checked separately, so repeated calls leave a single entry in both lists and
    // one removal clears the link.
    if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent) == fFreeNotifies.end())
        fFreeNotifies.push_back(AComponent);
    auto& other = AComponent->fFreeNotifies;
    if (std::find(other.begin(), other.end(), this) == other.end()) other.push_back(this);
    fComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    fFreeNotifies.erase(std::remove(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent),
                        fFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::Destroying() {
    // The flag ends the recursion for a component already marked. Owned components get the mark
    // too, before any of them is deleted.
    if (fComponentState.Contains(csDestroying)) return;
    fComponentState.Include(csDestroying);
    for (TComponent* c : fComponents) c->Destroying();
}

void TComponent::GetPublishedProperties(TPropList& List) {
    TPersistent::GetPublishedProperties(List);
    List.AddInt64(u"Tag", &TComponent::Tag, &TComponent::SetTag, 0);
}

void TComponent::Loaded() { fComponentState.Exclude(csLoading); }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Owned components hear about it too; the list may shrink while we walk it.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        // Skips positions that vanished during the walk. With three components, if the call for
        // index 2 removes two of them, index 1 is passed over and index 0 is still told.
        if (i >= ComponentCount()) continue;
        fComponents[i]->Notification(AComponent, Operation);
    }
}

namespace {
std::map<String, TComponentFactory>& ClassRegistry() {
    // A local static is built on first use, so classes can be registered from static initializers
    // of other source files.
    static std::map<String, TComponentFactory> registry;
    return registry;
}
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void RegisterComponentClass(const String& ClassName, TComponentFactory Factory) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The upper-case key makes lookups ignore case; registering a name again replaces its factory.
    ClassRegistry()[UpperCase(ClassName)] = std::move(Factory);
}

TComponentFactory FindComponentClass(const String& ClassName) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = ClassRegistry().find(UpperCase(ClassName));
    // Returns a copy, so the factory runs after the lock is released and may itself use the
    // registry.
    return it == ClassRegistry().end() ? TComponentFactory{} : it->second;
}

TComponent* CreateComponentByName(const String& ClassName, TComponent* Owner) {
    TComponentFactory f = FindComponentClass(ClassName);
    if (!f) throw EClassNotFound(FormatMsg(u"Class %s not found", {ClassName}));
    return f(Owner);
}

void ListIndexError(int Index) { throw EListError(FormatMsg(rtlmsg::ListIndexError, {IntToStr(Index)})); }

void TList::Error(int Index) const { ListIndexError(Index); }

void TList::SetCount(int NewCount) {
    if (NewCount < 0) Error(NewCount);
    fItems.resize(static_cast<size_t>(NewCount), nullptr);
}

void TList::SetCapacity(int NewCapacity) {
    // Going below the count raises EListError. A smaller capacity that still fits the items is
    // accepted, but reserve does not give memory back.
    if (NewCapacity < Count()) Error(NewCapacity);
    fItems.reserve(static_cast<size_t>(NewCapacity));
}

void* TList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) Error(Index);
    return fItems[Index];
}

void TList::SetItems(int Index, void* Item) {
    if (Index < 0 || Index >= Count()) Error(Index);
    fItems[Index] = Item;
}

int TList::Add(void* Item) {
    fItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) Error(Index);
    fItems.insert(fItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) Error(Index);
    fItems.erase(fItems.begin() + Index);
}

int TList::Remove(void* Item) {
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

void* TList::Extract(void* Item) {
    int i = IndexOf(Item);
    if (i < 0) return nullptr;
    Delete(i);
    return Item;
}

int TList::IndexOf(const void* Item) const {
    auto it = std::find(fItems.begin(), fItems.end(), Item);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TList::Exchange(int a, int b) {
    if (a < 0 || a >= Count()) Error(a);
    if (b < 0 || b >= Count()) Error(b);
    std::swap(fItems[a], fItems[b]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0 || NewIndex >= Count()) Error(NewIndex);
    // Items checks CurIndex before anything changes. NewIndex is the final position, counted after
    // the removal: Move(0, 2) turns A B C D into B C A D.
    void* item = Items(CurIndex);
    fItems.erase(fItems.begin() + CurIndex);
    fItems.insert(fItems.begin() + NewIndex, item);
}

void TList::Clear() {
    fItems.clear();
    fItems.shrink_to_fit();
}

void TList::Pack() { fItems.erase(std::remove(fItems.begin(), fItems.end(), nullptr), fItems.end()); }

void TList::Sort(const std::function<int(void*, void*)>& Compare) {
    // Items that compare equal keep their order. Null slots are passed to Compare like any other,
    // so it must accept them or Pack must run first.
    std::stable_sort(fItems.begin(), fItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

}  // namespace kesto
