// Target routing of the actions, and the standard edit actions on native text fields.

#include "platform/controls/Actions.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/Clipboard.h"
#include "platform/rtl/SysUtils.h"

namespace kesto {

// Routes commands to the object that has the focus, and keeps a process-wide table of action
// classes that can be created by name. An action asks FocusedActionTarget for its target, and
// UpdateTarget or ExecuteTarget runs only after HandlesTarget has accepted it, which is why the
// edit actions use Native(T) without a null check. An action list refreshes its actions on each
// focus change through a hook it holds for its lifetime. The registry functions share one mutex,
// and makers and enumeration callbacks run after it is released.
bool TBasicAction::HandlesTarget(TObject*) { return false; }
void TBasicAction::UpdateTarget(TObject*) {}
void TBasicAction::ExecuteTarget(TObject*) {}

// Without a target that takes it, an action with an OnExecute handler keeps its current state,
// because Execute can still run that handler.
void TBasicAction::Update() {
    TObject* Target = FocusedActionTarget();
    if (Target && HandlesTarget(Target))
        UpdateTarget(Target);
    else if (!OnExecute)
        SetEnabled(false);
}

bool TBasicAction::Execute() {
    // Tests the state left by the last Update or SetEnabled; nothing is refreshed here.
    if (!fEnabled) return false;
    TObject* Target = FocusedActionTarget();
    // The target goes before OnExecute, so the handler does not run when the target takes the
    // action.
    if (Target && HandlesTarget(Target)) {
        ExecuteTarget(Target);
        return true;
    }
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}

bool TEditAction::HandlesTarget(TObject* Target) {
    TNativeEdit* E = Native(Target);
    return E && E->Focused();
}

void TEditCut::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection() && !Native(T)->ReadOnly()); }
void TEditCut::ExecuteTarget(TObject* T) { Native(T)->Cut(); }
void TEditCopy::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection()); }
void TEditCopy::ExecuteTarget(TObject* T) { Native(T)->Copy(); }
void TEditPaste::UpdateTarget(TObject* T) {
    SetEnabled(!Native(T)->ReadOnly() && Clipboard()->HasFormat(CF_UNICODETEXT));
}
void TEditPaste::ExecuteTarget(TObject* T) { Native(T)->Paste(); }
void TEditSelectAll::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasText()); }
void TEditSelectAll::ExecuteTarget(TObject* T) { Native(T)->SelectAll(); }
void TEditDelete::UpdateTarget(TObject* T) { SetEnabled(Native(T)->HasSelection() && !Native(T)->ReadOnly()); }
void TEditDelete::ExecuteTarget(TObject* T) { Native(T)->Delete(); }
void TEditUndo::UpdateTarget(TObject* T) { SetEnabled(Native(T)->CanUndo() && !Native(T)->ReadOnly()); }
void TEditUndo::ExecuteTarget(TObject* T) { Native(T)->Undo(); }

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {
    // The hook captures this, so the destructor has to remove it.
    fFocusHook = AddFocusChangeHook([this] { UpdateActions(); });
}

TActionList::~TActionList() {
    RemoveFocusChangeHook(fFocusHook);
    // Actions may outlive the list and must not notify it afterwards.
    for (TBasicAction* A : fActions) A->RemoveFreeNotification(this);
}

void TActionList::Add(TBasicAction* Action) {
    // A second entry would update the same action twice per pass.
    if (!Action || std::find(fActions.begin(), fActions.end(), Action) != fActions.end()) return;
    fActions.push_back(Action);
    Action->FreeNotification(this);
}

void TActionList::Remove(TBasicAction* Action) {
    fActions.erase(std::remove(fActions.begin(), fActions.end(), Action), fActions.end());
}

void TActionList::UpdateActions() {
    // Loops over a copy, so an Update that adds or removes entries does not invalidate the
    // iterators.
    for (TBasicAction* A : std::vector<TBasicAction*>(fActions)) A->Update();
    if (OnUpdate) OnUpdate(this);
}

void TActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Remove(static_cast<TBasicAction*>(AComponent));
}

// ---- The action registry ------------------------------------------------------------------

namespace {

struct TActionEntry {
    String Category;
    TBasicActionClass Class;
    String Key;  // the class name upper-cased
};

struct TActionRegistry {
    std::mutex Lock;
    // Unregistering classes leaves their category here, so it keeps its place if used again.
    std::vector<String> Categories;  // in the order first used
    std::vector<TActionEntry> Entries;
};

TActionRegistry& Registry() {
    static TActionRegistry R;
    return R;
}

// The caller must hold R.Lock.
void RemoveEntry(TActionRegistry& R, const String& Key) {
    std::erase_if(R.Entries, [&](const TActionEntry& E) { return E.Key == Key; });
}

}  // namespace

void RegisterActions(const String& CategoryName, std::initializer_list<TBasicActionClass> Classes) {
    TActionRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    if (std::find(R.Categories.begin(), R.Categories.end(), CategoryName) == R.Categories.end())
        R.Categories.push_back(CategoryName);
    for (const TBasicActionClass& C : Classes) {
        // Throwing here keeps the category and the classes handled earlier in the same call.
        if (C.ClassName.empty() || !C.Create) throw EInvalidArgument(u"An action class needs a name and a maker");
        const String Key = UpperCase(C.ClassName);
        // Dropping the old entry first keeps keys unique and moves a class registered again to the
        // end.
        RemoveEntry(R, Key);
        R.Entries.push_back(TActionEntry{CategoryName, C, Key});
    }
}

void UnRegisterActions(std::initializer_list<String> ClassNames) {
    TActionRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    for (const String& Name : ClassNames) RemoveEntry(R, UpperCase(Name));
}

std::vector<TRegisteredAction> RegisteredActions() {
    TActionRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    std::vector<TRegisteredAction> List;
    // Registering A under Edit, B under File, then C under Edit lists A, C, B. A category without
    // entries adds nothing.
    for (const String& Category : R.Categories)
        for (const TActionEntry& E : R.Entries)
            if (E.Category == Category) List.push_back(TRegisteredAction{Category, E.Class.ClassName});
    return List;
}

void EnumRegisteredActions(const std::function<void(const String& Category, const String& ClassName)>& Proc) {
    // Listed first: Proc may register or unregister classes.
    for (const TRegisteredAction& A : RegisteredActions()) Proc(A.Category, A.ClassName);
}

TBasicAction* CreateAction(TComponent* Owner, const String& ClassName) {
    // A copy, because Entries may change once the lock is released, and Create may itself use the
    // registry, whose mutex is not recursive.
    TActionEntry Entry;
    {
        TActionRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        const String Key = UpperCase(ClassName);
        auto It = std::find_if(R.Entries.begin(), R.Entries.end(), [&](const TActionEntry& E) { return E.Key == Key; });
        if (It == R.Entries.end()) throw EClassNotFound(FormatMsg(u"Class %s not found", {ClassName}));
        Entry = *It;
    }
    TBasicAction* Action = Entry.Class.Create(Owner);
    // A category set by the maker wins over the registered one.
    if (Action->Category().empty()) Action->SetCategory(Entry.Category);
    return Action;
}

}  // namespace kesto
