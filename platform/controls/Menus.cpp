// The menu item tree and shortcut codes; showing a menu is the back end's (QtMenus.cpp).
#include "platform/controls/Menus.h"

#include <algorithm>

namespace kesto {

namespace {

struct KeyName {
    uint16_t Key;
    const char16_t* Name;
};

// Names of the keys that are not letters or digits, as menus show them.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"},   {VK_TAB, u"Tab"},     {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"}, {VK_PRIOR, u"PgUp"},  {VK_NEXT, u"PgDn"},    {VK_END, u"End"},
    {VK_HOME, u"Home"},   {VK_LEFT, u"Left"},   {VK_UP, u"Up"},        {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},   {VK_INSERT, u"Ins"},  {VK_DELETE, u"Del"},
};

// The code of a letter or digit key is its ASCII capital, so it serves as its own name, and
// function keys count from VK_F1: VK_F1 + 2 gives "F3". An empty result means the key has no name,
// which both text conversions below take as no usable key.
String KeyToText(uint16_t Key) {
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return String(1, static_cast<Char>(Key));
    if (Key >= VK_F1 && Key <= VK_F24) return String(1, u'F').append(IntToStr(Key - VK_F1 + 1));
    for (const KeyName& K : kKeyNames)
        if (K.Key == Key) return K.Name;
    return String();
}

// Drops each '&' and copies the character after it untested, so "Save && E&xit" becomes "Save &
// Exit". A '&' at the very end has nothing to mark and stays.
String StripAccelerators(StringView S) {
    String R;
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == u'&' && i + 1 < S.size()) ++i;
        R += S[i];
    }
    return R;
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // The modifier bits live in the high byte, so a code above 0xFF would be mistaken for them.
    if (Key & 0xFF00) return scNone;
    TShortCut R = Key;
    if (Shift.Contains(ssShift)) R |= scShift;
    if (Shift.Contains(ssCtrl)) R |= scCtrl;
    if (Shift.Contains(ssAlt)) R |= scAlt;
    return R;
}

void ShortCutToKey(TShortCut SC, uint16_t& Key, TShiftState& Shift) {
    Key = SC & 0x00FF;
    Shift = {};
    if (SC & scShift) Shift.Include(ssShift);
    if (SC & scCtrl) Shift.Include(ssCtrl);
    if (SC & scAlt) Shift.Include(ssAlt);
}

String ShortCutToText(TShortCut SC) {
    const String Name = KeyToText(SC & 0xFF);
    if (Name.empty()) return String();
    String R;
    if (SC & scCtrl) R += u"Ctrl+";
    if (SC & scShift) R += u"Shift+";
    if (SC & scAlt) R += u"Alt+";
    return R + Name;
}

TShortCut TextToShortCut(StringView Text) {
    TShortCut Mods = 0;
    StringView Rest = Text;
    // Passes repeat until no prefix is left, so their order does not matter. Testing with > keeps
    // at least one character for the key. "Ctrl+Shift+Z" gives 0x6000 and leaves "Z", key 0x5A, so
    // the result is 0x605A.
    for (;;) {
        bool Found = false;
        for (auto [Prefix, Bit] : {std::pair{StringView(u"Ctrl+"), scCtrl}, std::pair{StringView(u"Shift+"), scShift},
                                    std::pair{StringView(u"Alt+"), scAlt}}) {
            if (Rest.size() > Prefix.size() && SameText(Rest.substr(0, Prefix.size()), Prefix)) {
                Mods |= Bit;
                Rest.remove_prefix(Prefix.size());
                Found = true;
            }
        }
        if (!Found) break;
    }
    // Trying the codes against KeyToText makes this the reverse of ShortCutToText without a second
    // table.
    for (uint16_t Key = 1; Key < 0x100; ++Key) {
        const String Name = KeyToText(Key);
        if (!Name.empty() && SameText(Name, Rest)) return static_cast<TShortCut>(Key | Mods);
    }
    return scNone;
}

// ---- TMenuItem ----------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    Destroying();
    // The parent must forget this item first, or its list would keep a dead pointer. When Delete
    // frees the item, fParent is already null and this is skipped.
    if (fParent) fParent->Remove(this);
    Clear();
}

TMenuItem* TMenuItem::Items(int32_t Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError(menumsg::MenuIndexError);
    return fItems[static_cast<size_t>(Index)];
}

int32_t TMenuItem::MenuIndex() const { return fParent ? fParent->IndexOf(this) : -1; }

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int32_t Index, TMenuItem* Item) {
    if (!Item) return;
    // The parent frees its items, so an item may have only one; Remove it there before inserting
    // it elsewhere.
    if (Item->fParent) throw EMenuError(menumsg::MenuReinserted);
    if (Index < 0 || Index > Count()) throw EMenuError(menumsg::MenuIndexError);
    fItems.insert(fItems.begin() + Index, Item);
    Item->fParent = this;
}

void TMenuItem::Delete(int32_t Index) {
    TMenuItem* Item = Items(Index);
    fItems.erase(fItems.begin() + Index);
    // Cleared before the delete, or the destructor would ask this parent to Remove an item no
    // longer in its list, which throws.
    Item->fParent = nullptr;
    delete Item;
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int32_t I = IndexOf(Item);
    if (I < 0) throw EMenuError(menumsg::MenuNotFound);
    fItems.erase(fItems.begin() + I);
    Item->fParent = nullptr;
}

void TMenuItem::Clear() {
    while (!fItems.empty()) Delete(Count() - 1);
}

int32_t TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto It = std::find(fItems.begin(), fItems.end(), Item);
    return It == fItems.end() ? -1 : static_cast<int32_t>(It - fItems.begin());
}

TMenuItem* TMenuItem::Find(StringView ACaption) const {
    const String Wanted = StripAccelerators(ACaption);
    for (TMenuItem* I : fItems)
        if (SameText(StripAccelerators(I->Caption()), Wanted)) return I;
    return nullptr;
}

void TMenuItem::Click() {
    if (fEnabled && OnClick) OnClick(this);
}

// ---- TPopupMenu ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), fItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    Destroying();
    if (fPopupComponent) fPopupComponent->RemoveFreeNotification(this);
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fPopupComponent) fPopupComponent = nullptr;
}

namespace {

// Walks the tree below Root with a stack. A hidden item, or a disabled one with EnabledOnly, is
// skipped with its whole sub-tree. With duplicates, an item of the menu being scanned beats those
// in its sub-menus, and of two sibling sub-menus the later is searched first, since the last
// pushed is popped first.
TMenuItem* FindShortCut(TMenuItem* Root, TShortCut SC, bool EnabledOnly) {
    // Items without a shortcut hold scNone, so a search for it would hit the first of them.
    if (SC == scNone) return nullptr;
    std::vector<TMenuItem*> Stack{Root};
    while (!Stack.empty()) {
        TMenuItem* M = Stack.back();
        Stack.pop_back();
        for (int32_t i = 0; i < M->Count(); ++i) {
            TMenuItem* I = M->Items(i);
            if (!I->Visible() || (EnabledOnly && !I->Enabled())) continue;
            if (I->ShortCut() == SC) return I;
            Stack.push_back(I);
        }
    }
    return nullptr;
}

}  // namespace

TMenuItem* TPopupMenu::FindItemByShortCut(TShortCut SC) const { return FindShortCut(fItems.get(), SC, true); }

// The first search accepts disabled items, so one that OnPopup is about to enable still counts,
// while a shortcut foreign to this menu does not fire OnPopup.
bool TPopupMenu::IsShortCut(TShortCut SC) {
    if (!FindShortCut(fItems.get(), SC, false)) return false;
    // Items enable themselves in OnPopup, so it runs first, as before showing.
    DoPopup(this);
    // Searched afresh, as OnPopup may have hidden, disabled or replaced the item.
    TMenuItem* I = FindItemByShortCut(SC);
    if (!I) return false;
    I->Click();
    return true;
}

}  // namespace kesto
