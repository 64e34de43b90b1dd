// The component model: TObject, TPersistent, TComponent, and the pointer list TList.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"

namespace kesto {

class TFiler;
class TPropList;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class's own name without namespace ("TKestoMemo"), from the dynamic type.
    String ClassName() const;
};

class TPersistent : public TObject {
public:
    // Copies Source into this object. The default hands over to Source->AssignTo and
    // raises EConvertError "Cannot assign a <source> to a <dest>" when nobody knows how.
    virtual void Assign(TPersistent* Source);

    // Published properties (our stand-in for run-time type information): a class appends
    // its own after calling the inherited version. Read by component streaming.
    virtual void GetPublishedProperties(TPropList& List);

    // Custom stream properties (the platform's DefineProperties protocol).
    virtual void DefineProperties(TFiler* Filer);

    // The object that owns this one in streaming (a font's control, say); may be null.
    virtual TPersistent* GetOwner() { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

enum TComponentStateItem : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = Set<TComponentStateItem, uint16_t>;

enum TOperation : uint8_t { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return fOwner; }
    int ComponentCount() const { return static_cast<int>(fComponents.size()); }
    TComponent* Components(int Index) const;
    TComponent* FindComponent(StringView AName) const;
    int ComponentIndex() const;

    const String& Name() const { return fName; }
    virtual void SetName(const String& NewName);
    int64_t Tag() const { return fTag; }
    void SetTag(int64_t V) { fTag = V; }

    TComponentState ComponentState() const { return fComponentState; }
    // For the platform's streaming and tests: csLoading/csReading around reading,
    // csDesigning for design-time behaviour (never set by the library itself).
    void IncludeState(TComponentStateItem Item) { fComponentState.Include(Item); }
    void ExcludeState(TComponentStateItem Item) { fComponentState.Exclude(Item); }
    void SetDesigning(bool Value, bool SetChildren = true);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // AComponent will call Notification(this-side, opRemove) on us when it dies,
    // and we on it; the link is symmetric, as the platform's is.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Marks the component as being destroyed and tells everyone who asked. Derived
    // destructors that still need their own state during notification call it first.
    void Destroying();

    // Runs once after all streamed properties have been read.
    virtual void Loaded();
    // Told when a component we own or asked to watch is inserted or removed. The default
    // drops the free-notification link and passes the message to owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    TPersistent* GetOwner() override { return fOwner; }
    // Publishes Tag; the name travels in the component header of a stream.
    void GetPublishedProperties(TPropList& List) override;

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* fOwner = nullptr;
    std::vector<TComponent*> fComponents;
    std::vector<TComponent*> fFreeNotifies;
    String fName;
    int64_t fTag = 0;
    TComponentState fComponentState;
};

using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;
// A registry of component classes by name, for streaming and tools.
void RegisterComponentClass(const String& ClassName, TComponentFactory Factory);
TComponentFactory FindComponentClass(const String& ClassName);  // empty when unknown
TComponent* CreateComponentByName(const String& ClassName, TComponent* Owner);  // raises EClassNotFound

// A list of untyped pointers whose slots may be null. Index errors raise EListError
// "List index out of bounds (<index>)".
class TList : public TObject {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    void SetCount(int NewCount);  // new slots are null
    int Capacity() const { return static_cast<int>(fItems.capacity()); }
    void SetCapacity(int NewCapacity);  // never drops items in use

    void* Items(int Index) const;
    void SetItems(int Index, void* Item);
    void* operator[](int Index) const { return Items(Index); }

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    int Remove(void* Item);  // first occurrence; returns its index or -1
    void* Extract(void* Item);
    int IndexOf(const void* Item) const;
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void Clear();
    void Pack();  // removes the null slots
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void Sort(const std::function<int(void*, void*)>& Compare);

    std::vector<void*>& List() { return fItems; }
    const std::vector<void*>& List() const { return fItems; }

private:
    [[noreturn]] void Error(int Index) const;
    std::vector<void*> fItems;
};

// Raises EListError "List index out of bounds (<index>)".
[[noreturn]] void ListIndexError(int Index);

}  // namespace kesto
