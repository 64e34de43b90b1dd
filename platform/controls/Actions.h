// Actions: commands with a caption, a category and an enabled state that menus and toolbars
// share. A standard action works on whichever control has the focus (its target): Update
// asks the target to set the state, Execute runs the command on it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/controls/FindOptions.h"
#include "platform/rtl/Component.h"

namespace kesto {

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

    const String& Caption() const { return fCaption; }
    void SetCaption(const String& Value) { fCaption = Value; }
    const String& Category() const { return fCategory; }
    void SetCategory(const String& Value) { fCategory = Value; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value) { fEnabled = Value; }

    // The target routing: true when this action acts on Target.
    virtual bool HandlesTarget(TObject* Target);
    virtual void UpdateTarget(TObject* Target);
    virtual void ExecuteTarget(TObject* Target);

    // Updates the state from the focused target; disabled when nothing there takes it.
    virtual void Update();
    // Runs on the focused target; false when no target took the action.
    virtual bool Execute();

    TNotifyEvent OnExecute;

private:
    String fCaption;
    String fCategory;
    bool fEnabled = true;
};

// What a replace step did.
struct TReplaceOutcome {
    int32_t Replaced = 0;  // replacements made
    bool Found = false;    // the last search found an occurrence
    bool Refused = false;  // the field is read-only: nothing was tried
    // What the action reports as "not found".
    bool NotFound() const { return !Refused && Replaced == 0 && !Found; }
};

// A text field of the toolkit itself (not one of ours) as a target of the edit actions. It
// is a component so that an action holding it hears when the field goes.
class TNativeEdit : public TComponent {
public:
    TNativeEdit() : TComponent(nullptr) {}
    virtual bool Focused() = 0;
    virtual bool ReadOnly() = 0;
    virtual bool HasSelection() = 0;
    virtual bool HasText() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void SelectAll() = 0;
    virtual void Delete() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Selects the next match (frDown, frMatchCase, frWholeWord) after the selection going
    // down, before it going up; Global: from the text's start (or end). False when none.
    virtual bool Find(const String& Text, TFindOptions Options, bool Global) = 0;
    // The replace dialog's step: the selection when it is the find text under the options,
    // else the next occurrence (Global: the first search runs over the whole text); with
    // frReplaceAll every occurrence from there in the search direction. One undo step where
    // the field allows.
    virtual TReplaceOutcome Replace(const String& FindText, const String& ReplaceText, TFindOptions Options,
                                    bool Global) = 0;
};

// The focused control, or a native text field with the focus, or null.
TObject* FocusedActionTarget();
// Calls Hook after every change of the keyboard focus in the application; the number
// removes it again.
int32_t AddFocusChangeHook(std::function<void()> Hook);
void RemoveFocusChangeHook(int32_t Id);

// The standard edit actions: on native text fields they act as those fields do; other
// targets are left to derived actions.
class TEditAction : public TBasicAction {
public:
    explicit TEditAction(TComponent* AOwner) : TBasicAction(AOwner) {}
    bool HandlesTarget(TObject* Target) override;

protected:
    static TNativeEdit* Native(TObject* Target) { return dynamic_cast<TNativeEdit*>(Target); }
};

#define KESTO_EDIT_ACTION(Name)                                    \
    class Name : public TEditAction {                              \
    public:                                                        \
        explicit Name(TComponent* AOwner) : TEditAction(AOwner) {} \
        void UpdateTarget(TObject* Target) override;               \
        void ExecuteTarget(TObject* Target) override;              \
    };
KESTO_EDIT_ACTION(TEditCut)
KESTO_EDIT_ACTION(TEditCopy)
KESTO_EDIT_ACTION(TEditPaste)
KESTO_EDIT_ACTION(TEditSelectAll)
KESTO_EDIT_ACTION(TEditDelete)
KESTO_EDIT_ACTION(TEditUndo)
#undef KESTO_EDIT_ACTION

// A list of actions brought up to date together: when the focus moves (once attached to the
// application) and before a menu shows (UpdateActions).
class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;
    void Add(TBasicAction* Action);
    void Remove(TBasicAction* Action);
    int32_t Count() const { return int32_t(fActions.size()); }
    TBasicAction* Actions(int32_t i) const { return fActions.at(size_t(i)); }
    void UpdateActions();
    // After every UpdateActions: what shows the actions (menu items, buttons) follows them.
    TNotifyEvent OnUpdate;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::vector<TBasicAction*> fActions;
    int32_t fFocusHook = -1;
};

// ---- The action registry ------------------------------------------------------------------

// A registered action class: its name and how to make one.
struct TBasicActionClass {
    String ClassName;
    std::function<TBasicAction*(TComponent* Owner)> Create;
};

template <class A>
TBasicActionClass ActionClass(const String& ClassName) {
    return {ClassName, [](TComponent* Owner) -> TBasicAction* { return new A(Owner); }};
}

// Registers action classes under a category, so that applications and designers can list
// them and create them by name (names compare without regard to case). A class registered
// again moves to the new category, at its end.
void RegisterActions(const String& CategoryName, std::initializer_list<TBasicActionClass> Classes);
// Removes the classes of these names; names not registered are ignored.
void UnRegisterActions(std::initializer_list<String> ClassNames);

struct TRegisteredAction {
    String Category;
    String ClassName;
};
// Every registered class, grouped by category (categories in the order they were first
// used), each group in registration order.
std::vector<TRegisteredAction> RegisteredActions();
void EnumRegisteredActions(const std::function<void(const String& Category, const String& ClassName)>& Proc);
// A new action of the registered class; its category is the registered one unless the
// class sets its own. Raises EClassNotFound for a class that is not registered.
TBasicAction* CreateAction(TComponent* Owner, const String& ClassName);

}  // namespace kesto
