// TMenuItem and TPopupMenu, and the shortcut codes of menu items.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/Messages.h"
#include "platform/rtl/Component.h"

namespace kesto {

// A shortcut is a virtual-key code with modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift);
// "Ctrl+Shift+Z", "F3", "Del": the names the platform shows in menus; "" for scNone.
String ShortCutToText(TShortCut ShortCut);
// The reverse; scNone for text that names no shortcut.
TShortCut TextToShortCut(StringView Text);

namespace menumsg {
inline constexpr const char16_t* MenuIndexError = u"Menu index out of range";
inline constexpr const char16_t* MenuReinserted = u"Menu inserted twice";
inline constexpr const char16_t* MenuNotFound = u"Sub-menu is not in menu";
}  // namespace menumsg
KESTO_DECLARE_EXCEPTION(EMenuError, Exception)

// A menu item; Caption "-" makes a separator. "&x" marks the accelerator x, "&&" is
// an ampersand. Items own their sub-items.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const String& Caption() const { return fCaption; }
    void SetCaption(const String& Value) { fCaption = Value; }
    TShortCut ShortCut() const { return fShortCut; }
    void SetShortCut(TShortCut Value) { fShortCut = Value; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value) { fEnabled = Value; }
    bool Checked() const { return fChecked; }
    void SetChecked(bool Value) { fChecked = Value; }
    bool Visible() const { return fVisible; }
    void SetVisible(bool Value) { fVisible = Value; }
    bool RadioItem() const { return fRadioItem; }
    void SetRadioItem(bool Value) { fRadioItem = Value; }
    bool Default() const { return fDefault; }
    void SetDefault(bool Value) { fDefault = Value; }
    const String& Hint() const { return fHint; }
    void SetHint(const String& Value) { fHint = Value; }
    bool IsLine() const { return fCaption == u"-"; }

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TMenuItem* Items(int32_t Index) const;
    TMenuItem* operator[](int32_t Index) const { return Items(Index); }
    TMenuItem* Parent() const { return fParent; }
    int32_t MenuIndex() const;
    void Add(TMenuItem* Item);  // the item becomes ours
    void Insert(int32_t Index, TMenuItem* Item);
    void Delete(int32_t Index);  // frees the item
    void Remove(TMenuItem* Item);  // gives the item back (not freed)
    void Clear();  // frees all sub-items
    int32_t IndexOf(const TMenuItem* Item) const;
    TMenuItem* Find(StringView ACaption) const;  // by caption without '&', ignoring case

    // Fires OnClick (nothing for a disabled item).
    virtual void Click();
    TNotifyEvent OnClick;

private:
    String fCaption;
    String fHint;
    TShortCut fShortCut = 0;
    bool fEnabled = true;
    bool fChecked = false;
    bool fVisible = true;
    bool fRadioItem = false;
    bool fDefault = false;
    TMenuItem* fParent = nullptr;
    std::vector<TMenuItem*> fItems;
};

enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return fItems.get(); }
    bool AutoPopup() const { return fAutoPopup; }
    void SetAutoPopup(bool Value) { fAutoPopup = Value; }
    TPopupAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TPopupAlignment Value) { fAlignment = Value; }
    // The control the menu was last popped for.
    TComponent* PopupComponent() const { return fPopupComponent; }
    void SetPopupComponent(TComponent* Value) { fPopupComponent = Value; }
    TPoint PopupPoint() const { return fPopupPoint; }

    // Fires OnPopup, then shows the visible items at the screen point and waits until
    // the menu closes; the chosen item's OnClick runs after the menu has gone.
    virtual void Popup(int32_t X, int32_t Y);
    // Stands in for the user (tests, scripted runs): when set, Popup shows nothing and
    // asks the chooser for the item to click (null: the menu is dismissed). Without a
    // chooser, on platforms without a screen (offscreen, minimal) a shown menu closes as
    // soon as the events pending when it opened have run, since nobody can pick from it.
    using TPopupChooser = std::function<TMenuItem*(TPopupMenu* Menu)>;
    static void SetPopupChooser(TPopupChooser Chooser);
    // Closes a menu that is showing (as if the user pressed Escape); nothing otherwise.
    static void CloseActivePopup();
    // True while a popup menu of this process is showing.
    static bool PopupShowing();

    // Finds an enabled, visible item (at any depth) with this shortcut and clicks it.
    bool IsShortCut(TShortCut ShortCut);
    // The item with this shortcut (enabled and visible, at any depth), or null.
    TMenuItem* FindItemByShortCut(TShortCut ShortCut) const;

    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

protected:
    virtual void DoPopup(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TMenuItem> fItems;
    bool fAutoPopup = true;
    TPopupAlignment fAlignment = paLeft;
    TComponent* fPopupComponent = nullptr;
    TPoint fPopupPoint{-1, -1};
};

}  // namespace kesto
