// The keywords editor's working copy of a keyword list or a start-stop list: one item per
// entry with its attributes, the operations the editor's controls run on the selected
// items, and the three file forms (plain text, .ini attributes, .kbn). The list itself is
// rewritten only by WriteBack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Cursors.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "support/highlight/KeywordList.h"
#include "support/highlight/StartStopKeyList.h"

namespace kesto {

// A file the editor refuses to read or an entry a file form cannot hold. The message names
// the file or the entries.
KESTO_DECLARE_EXCEPTION(EKeysEditorError, Exception)

namespace keyseditmsg {
inline constexpr const char16_t* NotKeywordFile = u"File does not contain valid keyword list";
inline constexpr const char16_t* NotStartStopFile = u"File does not contain valid start-stop list";
inline constexpr const char16_t* Damaged = u"%s: the file is damaged (%s)";
inline constexpr const char16_t* TooMany = u"%s: the list would hold %d entries (at most %d)";
inline constexpr const char16_t* CannotHold = u"These entries cannot be saved in this form: %s";
}  // namespace keyseditmsg

inline constexpr const char16_t* KbnKeywordsHeader = u"Extended keywords";
inline constexpr const char16_t* KbnStartStopHeader = u"Extended start-stop keys";
inline constexpr const char16_t* IniKeywordsSection = u"Keywords";
inline constexpr const char16_t* IniStartStopSection = u"Sections";

// The attributes of one item while it is edited.
struct TKeyWorkRecord {
    TWordOptions Options;
    TKestoFontStyles Style;
    int32_t ContextNumber = 1;
    TCursor Cursor = 0;
    TColor Backgnd = clNone;
    TColor Foregnd = clNone;
    TssOptions ssOptions;
    int32_t Scope = 0;
    int32_t Priority = 0;
    // Not shown; carried so that the editor never drops what the application stored there.
    int32_t Extra = 0;
    friend bool operator==(const TKeyWorkRecord&, const TKeyWorkRecord&) = default;
};

struct TKeyEditItem {
    String Key;      // the keyword, or the start key
    String StopKey;  // start-stop lists only
    TKeyWorkRecord Rec;
    bool Selected = false;
    friend bool operator==(const TKeyEditItem& a, const TKeyEditItem& b) {
        return a.Key == b.Key && a.StopKey == b.StopKey && a.Rec == b.Rec;
    }
};

// The check boxes of the options box, each bound to one bit.
enum TKeyCheck : uint8_t {
    kcMatchCase,
    kcWholeWords,
    kcBold,
    kcItalic,
    kcUnderline,
    kcStrikeOut,
    kcHighlight,
    kcAltFont,
    kcCrossPar,  // ticked when ssoParStop is clear
    kcCollapsible,
    kcEndAtDel,
    kcCheckCount
};

enum TCheckState : uint8_t { csUnchecked, csChecked, csMixed };

// What the option controls show for the selection: the reference item's values, and for
// each control whether the other selected items differ from it.
struct TKeySelectionView {
    bool Empty = true;
    int Reference = -1;
    TCheckState Checks[kcCheckCount] = {};
    int PosInfo = 0;  // 0 none, 1 first word of paragraph, 2 first non blank, 3 start of paragraph
    bool PosInfoMixed = false;
    TColor Foregnd = clNone, Backgnd = clNone;
    bool ForeVisible = false, BackVisible = false;
    bool ForeMixed = false, BackMixed = false;  // shown hatched
    int32_t ContextNumber = 0, Scope = 0, Priority = 0;
    TCursor Cursor = 0;
    bool ContextMixed = false, ScopeMixed = false, PriorityMixed = false, CursorMixed = false;
};

class TKeysEditorData {
public:
    enum TKind : uint8_t { kdKeywords, kdStartStop };

    // Takes the entries of List; the copy is what the operations change.
    TKeysEditorData(TKeywordList* List, bool Extended, bool EditWords);
    TKeysEditorData(TStartStopKeyList* List, bool Extended);

    TKind Kind() const { return fKind; }
    bool Extended() const { return fExtended; }
    bool ReadOnlyWords() const { return fKind == kdKeywords && !fEditWords; }
    bool Modified() const { return fModified; }
    int Count() const { return static_cast<int>(fItems.size()); }
    const TKeyEditItem& Item(int Index) const;
    const std::vector<TKeyEditItem>& Items() const { return fItems; }

    // --- selection ---
    int Focused() const { return fFocused; }
    void SetFocused(int Index);  // -1 for none
    void Select(int Index, bool On);
    void SelectOnly(int Index);
    void SelectAll();
    int SelectedCount() const;
    // "<n> of <count> selected", empty without items.
    String SelectionCaption() const;
    TKeySelectionView View() const;

    // --- items ---
    // A new item with the default record before Index (clamped into 0..Count); returns its index.
    int InsertItem(int Index);
    int AddItem();
    void DeleteSelected();
    // The focused item (else the first selected) swaps with its neighbour; false when there
    // is none that way.
    bool MoveFocused(int Delta);
    // In-place editing. Changing the text of an unchanged item does not mark a change.
    void SetKey(int Index, const String& Key);
    void SetStopKey(int Index, const String& StopKey);

    // --- options of the selected items (each marks the data modified) ---
    void ApplyCheck(TKeyCheck Which, bool On);
    void ApplyPosInfo(int ItemIndex);
    // Text converted with StrToInt: EConvertError for a text that is not an integer.
    void ApplyContext(StringView Text);
    void ApplyScope(StringView Text);
    void ApplyPriority(StringView Text);
    void ApplyCursor(TCursor Cursor);
    void ApplyForegnd(TColor Color);  // clNone clears
    void ApplyBackgnd(TColor Color);

    // --- files; loads append and mark a change when they add anything, and leave the items
    // as they were when they fail ---
    void LoadListText(const String& FileName);
    void SaveListText(const String& FileName) const;
    void LoadIni(const String& FileName);
    void SaveIni(const String& FileName) const;
    void LoadKbn(const String& FileName);
    void SaveKbn(const String& FileName) const;

    // --- writing back ---
    // Rewrites List from the items (start-stop items without a start key are dropped).
    // Raises before touching List when the items do not fit it.
    void WriteBack(TKeywordList* List) const;
    void WriteBack(TStartStopKeyList* List) const;

private:
    template <typename F>
    void ForSelected(F&& Change);
    void AppendItems(std::vector<TKeyEditItem>&& Added, const String& FileName);
    std::unique_ptr<TKeywordList> NewKeywordList() const;
    std::unique_ptr<TStartStopKeyList> NewStartStopList() const;
    std::vector<TKeyEditItem> ItemsOf(TKeywordList* List) const;
    std::vector<TKeyEditItem> ItemsOf(TStartStopKeyList* List) const;
    void FillList(TKeywordList* List) const;
    void FillList(TStartStopKeyList* List) const;
    void CheckTextForm() const;

    TKind fKind;
    bool fExtended;
    bool fEditWords = true;
    bool fExtClass = false;  // the edited list is an extended list
    bool fModified = false;
    int fFocused = -1;
    std::vector<TKeyEditItem> fItems;
};

}  // namespace kesto
