/*
 * Holds the working copy behind the keywords editor: the entries of a keyword or start-stop list
 * are copied into plain items, edited there, and written back only on request. The kind and the
 * class of the source list are fixed at construction and steer everything later, since loading,
 * saving and writing back go through scratch lists of that same class. Option changes apply to the
 * selected items, and View condenses that selection into one set of values with mixed marks.
 * Loaded files are appended to the items, after being read completely into a separate vector, so a
 * file that fails to load leaves the items as they were.
 */
#include "dialogs/keys/KeysEditorData.h"

#include <algorithm>

#include "highlighters/ext/ExtLists.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UpdateGuard.h"

namespace kesto {

namespace {

// Copies just the attributes both list kinds share. Scope, Priority, Extra and the start-stop
// options live outside this part, so each ItemsOf adds them itself.
TKeyWorkRecord RecordOf(const TKeywordInfo& a) {
    TKeyWorkRecord r;
    r.Options = a.Options;
    r.Style = a.Style;
    r.ContextNumber = a.ContextNumber;
    r.Cursor = a.Cursor;
    r.Backgnd = a.Backgnd;
    r.Foregnd = a.Foregnd;
    return r;
}

// Positional dependency: the three high option bits, of which the highest set one counts.
int PosInfoOf(TWordOptions o) {
    // The tests run from the highest bit down, so an entry with both woStartPar and woFirstParWord
    // gives 3. The result is the item index that ApplyPosInfo takes.
    if (o.Contains(woStartPar)) return 3;
    if (o.Contains(woFirstNonBlank)) return 2;
    if (o.Contains(woFirstParWord)) return 1;
    return 0;
}

// Reads one check box from a record. It must stay the mirror of SetCheck, or a box would show
// something other than what a click on it stores.
bool CheckOf(const TKeyWorkRecord& r, TKeyCheck c) {
    switch (c) {
        case kcMatchCase: return r.Options.Contains(woMatchCase);
        case kcWholeWords: return r.Options.Contains(woWholeWordsOnly);
        case kcBold: return r.Style.Contains(kfsBold);
        case kcItalic: return r.Style.Contains(kfsItalic);
        case kcUnderline: return r.Style.Contains(kfsUnderline);
        case kcStrikeOut: return r.Style.Contains(kfsStrikeOut);
        case kcHighlight: return r.Style.Contains(kfsHighlight);
        case kcAltFont: return r.Style.Contains(kfsAltFont);
        // This box is inverted: it is checked when ssoParStop is absent.
        case kcCrossPar: return !r.ssOptions.Contains(ssoParStop);
        case kcCollapsible: return r.ssOptions.Contains(ssoCollapsible);
        case kcEndAtDel: return r.ssOptions.Contains(ssoDelStop);
        default: return false;
    }
}

template <typename S, typename E>
void SetBit(S& Bits, E e, bool On) {
    if (On)
        Bits.Include(e);
    else
        Bits.Exclude(e);
}

void SetCheck(TKeyWorkRecord& r, TKeyCheck c, bool On) {
    switch (c) {
        case kcMatchCase: SetBit(r.Options, woMatchCase, On); break;
        case kcWholeWords: SetBit(r.Options, woWholeWordsOnly, On); break;
        case kcBold: SetBit(r.Style, kfsBold, On); break;
        case kcItalic: SetBit(r.Style, kfsItalic, On); break;
        case kcUnderline: SetBit(r.Style, kfsUnderline, On); break;
        case kcStrikeOut: SetBit(r.Style, kfsStrikeOut, On); break;
        case kcHighlight: SetBit(r.Style, kfsHighlight, On); break;
        case kcAltFont: SetBit(r.Style, kfsAltFont, On); break;
        // Inverted like the reading side: checking the box removes ssoParStop, and clearing it
        // adds the option.
        case kcCrossPar: SetBit(r.ssOptions, ssoParStop, !On); break;
        case kcCollapsible: SetBit(r.ssOptions, ssoCollapsible, On); break;
        case kcEndAtDel: SetBit(r.ssOptions, ssoDelStop, On); break;
        default: break;
    }
}

bool HasLineBreak(StringView s) { return s.find_first_of(u"\r\n") != StringView::npos; }

// Runs Body and turns the read errors of a damaged file into one message naming the file.
template <typename F>
void ReadingFile(const String& FileName, F&& Body) {
    // The order of the handlers matters: the first two let an editor message or a failure to open
    // through unchanged, before the general handler rewords the rest as damage. With the general
    // one first, a refusal of the wrong file kind would be reported as a damaged file.
    try {
        Body();
    } catch (const EKeysEditorError&) {
        throw;
    } catch (const EFOpenError&) {
        throw;
    } catch (const Exception& e) {
        throw EKeysEditorError(FormatMsg(keyseditmsg::Damaged, {FileName, e.Message()}));
    }
}

}  // namespace

// --- construction ---

TKeysEditorData::TKeysEditorData(TKeywordList* List, bool Extended, bool EditWords)
    : fKind(kdKeywords), fExtended(Extended), fEditWords(EditWords) {
    // Remembers whether the source was the extended class, so scratch lists made later can read,
    // check and write the same form. A null list counts as the plain class and gives no items.
    fExtClass = dynamic_cast<TExtKeywordList*>(List) != nullptr;
    fItems = ItemsOf(List);
}

TKeysEditorData::TKeysEditorData(TStartStopKeyList* List, bool Extended) : fKind(kdStartStop), fExtended(Extended) {
    fExtClass = dynamic_cast<TExtStartStopList*>(List) != nullptr;
    fItems = ItemsOf(List);
}

// Also turns a scratch list filled from a file into items, so entries from a file and from the
// control take the same path. A null list gives an empty result.
std::vector<TKeyEditItem> TKeysEditorData::ItemsOf(TKeywordList* List) const {
    std::vector<TKeyEditItem> r;
    if (!List) return r;
    for (int i = 0; i < List->GetCount(); ++i) {
        const TKeyInfoLen* e = List->KeyInfoLen(i);
        TKeyEditItem it;
        // The key is taken from KeywordOrg, and the fields outside BasicPart are added one by one
        // after RecordOf.
        it.Key = e->KeywordOrg;
        it.Rec = RecordOf(e->BasicPart);
        it.Rec.Scope = e->Scope;
        it.Rec.Priority = e->Priority;
        it.Rec.Extra = e->Extra;
        r.push_back(std::move(it));
    }
    return r;
}

std::vector<TKeyEditItem> TKeysEditorData::ItemsOf(TStartStopKeyList* List) const {
    std::vector<TKeyEditItem> r;
    if (!List) return r;
    for (int i = 0; i < List->Count(); ++i) {
        const StartStopInfo* e = List->Items(i);
        TKeyEditItem it;
        it.Key = e->StartKeyStr;
        it.StopKey = e->StopKeyStr;
        it.Rec = RecordOf(e->Attributes);
        // The complete option set is kept, including options for which the editor has no box, so
        // an untouched entry gets them back in FillList.
        it.Rec.ssOptions = e->ssOptions;
        it.Rec.Scope = e->Scope;
        it.Rec.Priority = e->Priority;
        it.Rec.Extra = e->Extra;
        r.push_back(std::move(it));
    }
    return r;
}

std::unique_ptr<TKeywordList> TKeysEditorData::NewKeywordList() const {
    if (fExtClass) return std::make_unique<TExtKeywordList>();
    return std::make_unique<TKeywordList>();
}

std::unique_ptr<TStartStopKeyList> TKeysEditorData::NewStartStopList() const {
    if (fExtClass) return std::make_unique<TExtStartStopList>();
    return std::make_unique<TStartStopKeyList>();
}

// The range check for the class: methods that take an index call this first, sometimes only for
// the exception it throws. With 3 items, 0 to 2 pass, while -1 and 3 raise ERangeError.
const TKeyEditItem& TKeysEditorData::Item(int Index) const {
    if (Index < 0 || Index >= Count()) throw ERangeError(FormatMsg(rtlmsg::ListIndexError, {IntToStr(Index)}));
    return fItems[static_cast<size_t>(Index)];
}

// --- selection ---

void TKeysEditorData::SetFocused(int Index) { fFocused = (Index >= 0 && Index < Count()) ? Index : -1; }

void TKeysEditorData::Select(int Index, bool On) {
    // Called only for its range check; the returned reference is not needed.
    Item(Index);
    fItems[static_cast<size_t>(Index)].Selected = On;
}

void TKeysEditorData::SelectOnly(int Index) {
    for (auto& it : fItems) it.Selected = false;
    Select(Index, true);
    fFocused = Index;
}

void TKeysEditorData::SelectAll() {
    for (auto& it : fItems) it.Selected = true;
}

int TKeysEditorData::SelectedCount() const {
    return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](auto& it) { return it.Selected; }));
}

String TKeysEditorData::SelectionCaption() const {
    // An empty list has no caption at all; otherwise the text reads like "2 of 5 selected".
    if (fItems.empty()) return String();
    return IntToStr(SelectedCount()) + u" of " + IntToStr(Count()) + u" selected";
}

// Shows a selection of several items as one. A reference item supplies the displayed values, and
// every selected item is then compared with it; a difference sets the mixed mark but leaves the
// reference value in place. With priorities 1, 1 and 4 and the first item as reference, Priority
// is 1 and PriorityMixed is true.
TKeySelectionView TKeysEditorData::View() const {
    TKeySelectionView v;
    // The focused item is the reference only if it is also selected; otherwise the first selected
    // item takes its place. Without a selection the view goes back as constructed.
    int ref = (fFocused >= 0 && fItems[static_cast<size_t>(fFocused)].Selected) ? fFocused : -1;
    for (int i = 0; ref < 0 && i < Count(); ++i)
        if (fItems[static_cast<size_t>(i)].Selected) ref = i;
    if (ref < 0) return v;
    v.Empty = false;
    v.Reference = ref;
    const TKeyWorkRecord& r = fItems[static_cast<size_t>(ref)].Rec;
    for (int c = 0; c < kcCheckCount; ++c) v.Checks[c] = CheckOf(r, TKeyCheck(c)) ? csChecked : csUnchecked;
    v.PosInfo = PosInfoOf(r.Options);
    // Only "no colour" hides a swatch: black is a colour like any other.
    v.Foregnd = r.Foregnd;
    v.Backgnd = r.Backgnd;
    v.ForeVisible = r.Foregnd != clNone;
    v.BackVisible = r.Backgnd != clNone;
    v.ContextNumber = r.ContextNumber;
    v.Scope = r.Scope;
    v.Priority = r.Priority;
    v.Cursor = r.Cursor;
    for (const auto& it : fItems) {
        if (!it.Selected) continue;
        const TKeyWorkRecord& o = it.Rec;
        for (int c = 0; c < kcCheckCount; ++c)
            if (CheckOf(o, TKeyCheck(c)) != CheckOf(r, TKeyCheck(c))) v.Checks[c] = csMixed;
        // Compares the effective position and not the raw bits: woFirstNonBlank alone and together
        // with woFirstParWord both give 2, so they do not count as mixed.
        v.PosInfoMixed |= PosInfoOf(o.Options) != v.PosInfo;
        v.ForeMixed |= o.Foregnd != r.Foregnd;
        v.BackMixed |= o.Backgnd != r.Backgnd;
        v.ContextMixed |= o.ContextNumber != r.ContextNumber;
        v.ScopeMixed |= o.Scope != r.Scope;
        v.PriorityMixed |= o.Priority != r.Priority;
        v.CursorMixed |= o.Cursor != r.Cursor;
    }
    return v;
}

// --- items ---

int TKeysEditorData::InsertItem(int Index) {
    // An index outside the list is moved to the nearest end, and the index really used is
    // returned, so callers should go on with the result and not with their argument.
    Index = std::clamp(Index, 0, Count());
    fItems.insert(fItems.begin() + Index, TKeyEditItem{});
    // The focus stays with its item: with focus on 2, an insert at 1 moves it to 3. A focus of -1
    // is left alone, because Index is at least 0 here.
    if (fFocused >= Index) ++fFocused;
    fModified = true;
    return Index;
}

int TKeysEditorData::AddItem() { return InsertItem(Count()); }

void TKeysEditorData::DeleteSelected() {
    if (SelectedCount() == 0) return;
    std::erase_if(fItems, [](const TKeyEditItem& it) { return it.Selected; });
    // Removing items shifts the indexes of those behind them, so the old focus could point at
    // another item or past the end.
    fFocused = -1;
    fModified = true;
}

// Swaps the focused item, or else the first selected one, with the item Delta places away. A
// target outside the list changes nothing and returns false: in a list of 3, item 2 cannot move by
// 1.
bool TKeysEditorData::MoveFocused(int Delta) {
    int i = (fFocused >= 0) ? fFocused : -1;
    for (int k = 0; i < 0 && k < Count(); ++k)
        if (fItems[static_cast<size_t>(k)].Selected) i = k;
    if (i < 0) return false;
    int j = i + Delta;
    if (j < 0 || j >= Count()) return false;
    std::swap(fItems[static_cast<size_t>(i)], fItems[static_cast<size_t>(j)]);
    // Selection and focus follow the moved item, so repeated calls carry the same one along. Other
    // items lose their selection.
    SelectOnly(j);
    fModified = true;
    return true;
}

void TKeysEditorData::SetKey(int Index, const String& Key) {
    Item(Index);
    auto& it = fItems[static_cast<size_t>(Index)];
    // Storing the same text again does not count as a change, so leaving an edit field untouched
    // does not set fModified.
    if (it.Key == Key) return;
    it.Key = Key;
    fModified = true;
}

void TKeysEditorData::SetStopKey(int Index, const String& StopKey) {
    Item(Index);
    auto& it = fItems[static_cast<size_t>(Index)];
    if (it.StopKey == StopKey) return;
    it.StopKey = StopKey;
    fModified = true;
}

// --- options ---

template <typename F>
void TKeysEditorData::ForSelected(F&& Change) {
    // The change is handed only the record, so options applied to a selection cannot touch the
    // keys.
    for (auto& it : fItems)
        if (it.Selected) Change(it.Rec);
    fModified = true;
}

void TKeysEditorData::ApplyCheck(TKeyCheck Which, bool On) {
    // Keyword entries have no start-stop options; their boxes are hidden there.
    if (fKind == kdKeywords && Which >= kcCrossPar) return;
    // Sets the box to the same state in every selected item, which is how a mixed box becomes
    // uniform.
    ForSelected([&](TKeyWorkRecord& r) { SetCheck(r, Which, On); });
}

void TKeysEditorData::ApplyPosInfo(int ItemIndex) {
    // The index picks one position bit or none, and the mask 3 keeps the two low option bits. With
    // options 5 and item 2 the result is (5 & 3) | 8 = 9: the old position bit 4 is gone, so two
    // positions never remain set together. An index outside 0 to 3 is clamped.
    static constexpr uint8_t Bits[4] = {0, 4, 8, 16};
    const uint8_t add = Bits[std::clamp(ItemIndex, 0, 3)];
    ForSelected([&](TKeyWorkRecord& r) { r.Options = TWordOptions::FromBits((r.Options.Bits() & 3) | add); });
}

void TKeysEditorData::ApplyContext(StringView Text) {
    // The text is converted once, before any item is touched, so text that is no number raises its
    // error with the selection unchanged. Scope and priority work the same way.
    const int32_t n = StrToInt(Text);
    ForSelected([&](TKeyWorkRecord& r) { r.ContextNumber = n; });
}

void TKeysEditorData::ApplyScope(StringView Text) {
    const int32_t n = StrToInt(Text);
    ForSelected([&](TKeyWorkRecord& r) { r.Scope = n; });
}

void TKeysEditorData::ApplyPriority(StringView Text) {
    const int32_t n = StrToInt(Text);
    ForSelected([&](TKeyWorkRecord& r) { r.Priority = n; });
}

void TKeysEditorData::ApplyCursor(TCursor Cursor) {
    ForSelected([&](TKeyWorkRecord& r) { r.Cursor = Cursor; });
}

void TKeysEditorData::ApplyForegnd(TColor Color) {
    ForSelected([&](TKeyWorkRecord& r) { r.Foregnd = Color; });
}

void TKeysEditorData::ApplyBackgnd(TColor Color) {
    ForSelected([&](TKeyWorkRecord& r) { r.Backgnd = Color; });
}

// --- files ---

void TKeysEditorData::AppendItems(std::vector<TKeyEditItem>&& Added, const String& FileName) {
    const size_t total = fItems.size() + Added.size();
    if (total > static_cast<size_t>(ksMaxListEntries))
        throw EKeysEditorError(FormatMsg(
            keyseditmsg::TooMany, {FileName, IntToStr(static_cast<int64_t>(total)), IntToStr(ksMaxListEntries)}));
    // A file without entries changes nothing, so fModified keeps its value.
    if (Added.empty()) return;
    for (auto& it : Added) fItems.push_back(std::move(it));
    fModified = true;
}

void TKeysEditorData::LoadListText(const String& FileName) {
    TStringList Lines;
    // UTF-8 unless the file starts with a byte-order mark saying otherwise.
    Lines.SetDefaultEncoding(TEncoding::UTF8());
    Lines.LoadFromFile(FileName);
    std::vector<TKeyEditItem> Added;
    for (int i = 0; i < Lines.Count(); ++i) {
        const String Line = Lines.Strings(i);
        TKeyEditItem it;
        if (fKind == kdStartStop) {
            const size_t bar = Line.find(u'|');
            // The first bar splits the line: "a|b|c" gives the key "a" and the stop key "b|c".
            // Without a bar, find returns npos, substr takes the whole line as the key, and the
            // stop key stays empty.
            it.Key = Line.substr(0, bar);
            if (bar != String::npos) it.StopKey = Line.substr(bar + 1);
        } else {
            it.Key = Line;
        }
        try {
            // The lengths are checked while the items are still in the local vector, so one bad
            // line rejects the file before fItems changes.
            ksCheckKeyLength(it.Key);
            ksCheckKeyLength(it.StopKey);
        } catch (const Exception& e) {
            throw EKeysEditorError(FormatMsg(keyseditmsg::Damaged, {FileName, e.Message()}));
        }
        Added.push_back(std::move(it));
    }
    AppendItems(std::move(Added), FileName);
}

// Collects every entry that would not survive a save and reload, so one message names them all. A
// bar in a stop key is allowed, since loading splits at the first bar only. The number given is
// the zero-based index, as in 0 ("a|b").
void TKeysEditorData::CheckTextForm() const {
    String Bad;
    for (int i = 0; i < Count(); ++i) {
        const auto& it = fItems[static_cast<size_t>(i)];
        // A line break would split the entry; a "|" in a start key would move the split.
        const bool bad = HasLineBreak(it.Key) || HasLineBreak(it.StopKey) ||
                         (fKind == kdStartStop && it.Key.find(u'|') != String::npos);
        if (!bad) continue;
        if (!Bad.empty()) Bad += u", ";
        Bad += IntToStr(i) + u" (\"" + it.Key + u"\")";
    }
    if (!Bad.empty()) throw EKeysEditorError(FormatMsg(keyseditmsg::CannotHold, {Bad}));
}

void TKeysEditorData::SaveListText(const String& FileName) const {
    // This has to run before the file is opened for writing, so a refused save leaves an existing
    // file as it was.
    CheckTextForm();
    TStringList Lines;
    // This form holds the keys alone; colours, styles and the other attributes are not written. A
    // pair without a stop key is still saved with its bar, as "a|".
    for (const auto& it : fItems) Lines.Add(fKind == kdStartStop ? it.Key + u"|" + it.StopKey : it.Key);
    Lines.SetWriteBOM(false);
    Lines.SaveToFile(FileName, TEncoding::UTF8());
}

void TKeysEditorData::LoadIni(const String& FileName) {
    // A TMemIniFile treats a missing file as an empty one, so without this test a wrong name would
    // look like a successful load of nothing.
    if (!FileExists(FileName)) throw EFOpenError(FormatMsg(u"Cannot open file \"%s\"", {FileName}));
    std::vector<TKeyEditItem> Added;
    ReadingFile(FileName, [&] {
        TMemIniFile Ini(FileName);
        TStringList Section;
        if (fKind == kdKeywords) {
            Ini.ReadSectionValues(IniKeywordsSection, &Section);
            // The list class parses its own lines, and ItemsOf turns the outcome into items. The
            // scratch list has the class of the edited one, so both read the same form.
            auto Scratch = NewKeywordList();
            Scratch->LoadFromIniStrings(&Section);
            Added = ItemsOf(Scratch.get());
        } else {
            Ini.ReadSectionValues(IniStartStopSection, &Section);
            auto Scratch = NewStartStopList();
            Scratch->LoadFromIniStrings(&Section);
            Added = ItemsOf(Scratch.get());
        }
    });
    AppendItems(std::move(Added), FileName);
}

void TKeysEditorData::SaveIni(const String& FileName) const {
    // The lists refuse an entry their text form cannot hold, naming it, before anything is written.
    TStringList Lines;
    // Filling the scratch list comes before the ini file is opened, which puts a refusal ahead of
    // any change to the file.
    if (fKind == kdKeywords) {
        auto Scratch = NewKeywordList();
        FillList(Scratch.get());
        Scratch->SaveToIniStrings(&Lines);
    } else {
        auto Scratch = NewStartStopList();
        FillList(Scratch.get());
        Scratch->SaveToIniStrings(&Lines);
    }
    TMemIniFile Ini(FileName);
    const String Section = fKind == kdKeywords ? IniKeywordsSection : IniStartStopSection;
    // Opening the file reads its present content, and only this one section is replaced, so other
    // sections are kept. Erasing first prevents old lines from remaining beside the new ones, and
    // nothing reaches the disk until UpdateFile.
    Ini.EraseSection(Section);
    // Raw lines, so names that differ only in case, duplicates, ";" and blanks all survive.
    Ini.WriteSectionValues(Section, &Lines);
    Ini.UpdateFile();
}

void TKeysEditorData::LoadKbn(const String& FileName) {
    // Read whole first: the reader checks every length against the size, which a memory
    // stream answers without asking the system.
    TMemoryStream Stream;
    Stream.LoadFromFile(FileName);
    std::vector<TKeyEditItem> Added;
    const bool kw = fKind == kdKeywords;
    const String Refusal = kw ? keyseditmsg::NotKeywordFile : keyseditmsg::NotStartStopFile;
    ReadingFile(FileName, [&] {
        TReader Reader(&Stream);
        String Header;
        try {
            // A file whose start cannot even be read as a string is treated as the wrong kind,
            // just like one with another header. Both refusals are editor errors, which
            // ReadingFile passes on without calling the file damaged.
            Header = Reader.ReadString();
        } catch (const Exception&) {
            throw EKeysEditorError(Refusal);
        }
        // The header must match the kind being edited: a start-stop file is refused in the keyword
        // editor, and the other way round, before any entry is read.
        if (Header != (kw ? KbnKeywordsHeader : KbnStartStopHeader)) throw EKeysEditorError(Refusal);
        if (kw) {
            auto Scratch = NewKeywordList();
            Scratch->ReadData(&Reader);
            Added = ItemsOf(Scratch.get());
        } else {
            auto Scratch = NewStartStopList();
            Scratch->ReadData(&Reader);
            Added = ItemsOf(Scratch.get());
        }
    });
    AppendItems(std::move(Added), FileName);
}

void TKeysEditorData::SaveKbn(const String& FileName) const {
    std::unique_ptr<TKeywordList> Keys;
    std::unique_ptr<TStartStopKeyList> Pairs;
    if (fKind == kdKeywords) {
        Keys = NewKeywordList();
        FillList(Keys.get());
    } else {
        Pairs = NewStartStopList();
        FillList(Pairs.get());
    }
    // The values are gathered in memory and written in one piece.
    TMemoryStream Buffer;
    {
        // The inner block ends the writer's life before the buffer is copied to the file, so
        // whatever the writer still held back has been flushed into it.
        TWriter Writer(&Buffer);
        if (Keys) {
            Writer.WriteString(KbnKeywordsHeader);
            Keys->WriteData(&Writer);
        } else {
            Writer.WriteString(KbnStartStopHeader);
            Pairs->WriteData(&Writer);
        }
    }
    SafeSaveToFile(FileName, [&](TStream* Stream) { Buffer.SaveToStream(Stream); });
}

// --- writing back ---

void TKeysEditorData::FillList(TKeywordList* List) const {
    TUpdateGuard Update(List);
    List->Clear();
    auto* Ext = dynamic_cast<TExtKeywordList*>(List);
    for (const auto& it : fItems) {
        const auto& r = it.Rec;
        // The index returned by the list is used for the remaining fields, not the position in
        // fItems, because where an entry ends up is for the list to decide.
        const int i = List->AddKeyWord(it.Key, r.Options, r.Style, r.ContextNumber, r.Cursor, r.Backgnd, r.Foregnd);
        if (Ext) {
            Ext->setScope(i, r.Scope);
            Ext->setPriority(i, r.Priority);
        } else {
            List->KeyInfoLen(i)->Scope = r.Scope;
            List->KeyInfoLen(i)->Priority = r.Priority;
        }
        List->KeyInfoLen(i)->Extra = r.Extra;
    }
}

void TKeysEditorData::FillList(TStartStopKeyList* List) const {
    List->Clear();
    for (const auto& it : fItems) {
        // Pairs without a start key are left out, so list indexes can run behind item indexes:
        // after one skipped item, item 1 may be entry 0. The fields below are therefore set
        // through the returned index.
        if (it.Key.empty()) continue;
        const auto& r = it.Rec;
        const int i = List->AddStartStopKey(it.Key, it.StopKey, r.Options, r.Style, r.ContextNumber, r.Cursor,
                                            r.Backgnd, r.Foregnd, r.ssOptions.Contains(ssoParStop));
        StartStopInfo* e = List->Items(i);
        e->Scope = r.Scope;
        e->Priority = r.Priority;
        // AddStartStopKey is told only about ssoParStop, so the full option set is stored
        // afterwards to bring in the others.
        e->ssOptions = r.ssOptions;
        e->Extra = r.Extra;
    }
}

void TKeysEditorData::WriteBack(TKeywordList* List) const {
    // A scratch list of the same class proves the items fit before the list is cleared.
    auto Scratch = NewKeywordList();
    FillList(Scratch.get());
    FillList(List);
}

void TKeysEditorData::WriteBack(TStartStopKeyList* List) const {
    // The trial run comes first because FillList begins with Clear: an entry refused halfway would
    // otherwise leave the caller's list with only part of its pairs.
    auto Scratch = NewStartStopList();
    FillList(Scratch.get());
    FillList(List);
}

}  // namespace kesto
