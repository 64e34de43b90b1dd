/*
 * Stores keywords as heap entries owned through a list of raw pointers, and reads and writes them
 * as "key=numbers" lines or as a property stream. Both loaders end in AddKeyWord, which checks the
 * limits before it touches the list. A change ends in Refresh, which rebuilds the comparison keys,
 * the lengths and the list-wide summaries from the entries, unless an update bracket is open; then
 * the rebuild waits for the bracket to close. The free functions hold the limits, the upper-casing
 * and the number format that the start-stop list uses as well.
 */
#include "support/highlight/KeywordList.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/Filer.h"
#include "platform/rtl/UpdateGuard.h"

namespace kesto {

// ---------------------------------------------------------------------------------------
// Limits

void ksCheckKeyLength(StringView Key) {
    // The length is compared as size_t, before anyone narrows it: 32767 characters pass, 32768
    // raise.
    if (Key.size() > static_cast<size_t>(ksMaxKeyLength)) {
        throw EKeyListError(FormatMsg(keymsg::KeyTooLong, {IntToStr(static_cast<int64_t>(Key.size()))}));
    }
}

void ksCheckEntryCount(int32_t Count) {
    // Count is the size before the new entry, so 32767 still passes and the list ends up with
    // 32768 entries.
    if (Count >= ksMaxListEntries) throw EKeyListError(keymsg::TooManyEntries);
}

// ---------------------------------------------------------------------------------------
// Upper-casing

TksUpperCaseProc UserUpperCaseProc = nullptr;

void ksAsciiUpperCase(PChar Buffer) {
    if (!Buffer) return;
    for (PChar p = Buffer; *p; ++p) {
        // The two letter ranges lie 32 apart, so "k" (107) becomes "K" (75); other characters,
        // accented letters included, stay as they are.
        if (*p >= u'a' && *p <= u'z') *p = static_cast<Char>(*p - (u'a' - u'A'));
    }
}

TksUpperCaseProc ksUpperCaseProc(TksUpperCase Mode) {
    switch (Mode) {
        case ksuAnsi:
            return ksCharUpper;
        case ksuUserDefined:
            // Read at each call: the application may set the routine at any time.
            return UserUpperCaseProc ? UserUpperCaseProc : ksAsciiUpperCase;
        case ksuAscii:
        default:
            return ksAsciiUpperCase;
    }
}

String ksUpperCaseCopy(StringView Text, TksUpperCaseProc Proc) {
    // The copy is private and zero-terminated: the routine works on it in place and never
    // sees a string that others share.
    String Copy(Text);
    // Proc stops at the first zero, so anything behind a zero embedded in Text is copied but may
    // stay unfolded.
    Proc(Copy.data());
    return Copy;
}

// ---------------------------------------------------------------------------------------
// Text form pieces

void ksReplaceIniStrings(TStrings* IniStrings, const std::vector<String>& Lines) {
    // The guard opens one update bracket around the clearing and the adding, so the target settles
    // once instead of once per line.
    TUpdateGuard Update(IniStrings);
    IniStrings->Clear();
    for (const String& Line : Lines) IniStrings->Add(Line);
}

void ksSaveIniLines(TStrings* IniStrings, int Count, const std::function<String(int)>& NameOf,
                    const std::function<void(int, String&)>& AppendValues) {
    if (!IniStrings) return;
    std::vector<String> Lines;
    // A negative Count would turn into a huge size_t here, hence the clamp to 0; the loop below
    // then runs zero times.
    Lines.reserve(static_cast<size_t>(std::max(Count, 0)));
    for (int i = 0; i < Count; ++i) {
        String Line = NameOf(i);
        Line += u'=';
        AppendValues(i, Line);
        Lines.push_back(std::move(Line));
    }
    // The target is touched only now, when all names and values have been produced without an
    // exception.
    ksReplaceIniStrings(IniStrings, Lines);
}

void ksForEachIniLine(TStrings* IniStrings, const std::function<void(StringView Key, TksIniValues& Values)>& Add) {
    const int n = IniStrings ? IniStrings->Count() : 0;
    for (int i = 0; i < n; ++i) {
        // Key and Values are views into this local string, so they are valid only during the call
        // of Add; a callback that keeps the key has to copy it.
        String Line = IniStrings->Strings(i);
        StringView Key, Values;
        if (!ksSplitIniLine(Line, Key, Values)) continue;
        TksIniValues Reader(Values);
        Add(Key, Reader);
    }
}

bool ksSplitIniLine(StringView Line, StringView& Key, StringView& Values) {
    // Searching from the right splits "a=b=1,2," into the key "a=b" and the values "1,2,". A line
    // starting with its only "=" gives an empty key and still counts as split.
    size_t p = Line.rfind(u'=');
    if (p == StringView::npos) return false;
    Key = Line.substr(0, p);
    Values = Line.substr(p + 1);
    return true;
}

int32_t TksIniValues::Next() {
    // With "5,7," the first call returns 5 and leaves fPos at 2, the second returns 7 and leaves
    // it at 4, the end. A third call passes an empty field to StrToInt.
    size_t Start = std::min(fPos, fText.size());
    size_t Comma = fText.find(u',', Start);
    size_t End = Comma == StringView::npos ? fText.size() : Comma;
    // The position moves on before the conversion, so a field that fails to convert is not read
    // again by the next call.
    fPos = Comma == StringView::npos ? fText.size() : Comma + 1;
    return StrToInt(fText.substr(Start, End - Start));
}

void ksAppendIniValue(String& Line, int64_t Value) {
    Line += IntToStr(Value);
    Line += u',';
}

void ksAppendIniAttributes(String& Line, const TKeywordInfo& Info) {
    ksAppendIniValue(Line, Info.Options.Bits());
    ksAppendIniValue(Line, Info.Style.Bits());
    ksAppendIniValue(Line, Info.ContextNumber);
    ksAppendIniValue(Line, Info.Cursor);
    ksAppendIniValue(Line, Info.Backgnd);
    ksAppendIniValue(Line, Info.Foregnd);
}

TKeywordInfo ksReadIniAttributes(TksIniValues& Values) {
    TKeywordInfo Info;
    // Each Next consumes one field, so the order of these statements is the format and must match
    // ksAppendIniAttributes. The casts keep the low 8 bits of the option and style numbers.
    Info.Options = TWordOptions::FromBits(static_cast<uint8_t>(Values.Next()));
    Info.Style = TKestoFontStyles::FromBits(static_cast<uint8_t>(Values.Next()));
    Info.ContextNumber = Values.Next();
    Info.Cursor = static_cast<TCursor>(Values.Next());
    Info.Backgnd = Values.Next();
    Info.Foregnd = Values.Next();
    return Info;
}

void ksWriteAttributes(TWriter* Writer, const TKeywordInfo& Info) {
    // Bit 7 is set on each entry written, so options 5 travel as 133; the reader masks with 127 to
    // get 5 back. A caller must therefore write the extra fields after these six values.
    Writer->WriteInteger((Info.Options.Bits() & 127) + 128);
    Writer->WriteInteger(Info.Style.Bits());
    Writer->WriteInteger(Info.ContextNumber);
    Writer->WriteInteger(Info.Cursor);
    Writer->WriteInteger(Info.Backgnd);
    Writer->WriteInteger(Info.Foregnd);
}

TKeywordInfo ksReadAttributes(TReader* Reader, int32_t& OptionsWord) {
    TKeywordInfo Info;
    // The raw word goes back to the caller, which needs bit 7 to decide which fields follow.
    OptionsWord = Reader->ReadInteger();
    Info.Options = TWordOptions::FromBits(static_cast<uint8_t>(OptionsWord & 127));
    Info.Style = TKestoFontStyles::FromBits(static_cast<uint8_t>(Reader->ReadInteger()));
    Info.ContextNumber = Reader->ReadInteger();
    Info.Cursor = static_cast<TCursor>(Reader->ReadInteger());
    Info.Backgnd = Reader->ReadInteger();
    Info.Foregnd = Reader->ReadInteger();
    return Info;
}

// ---------------------------------------------------------------------------------------
// TKeywordList

namespace {

bool IsIntegerKind(TValueType v) { return v == vaInt8 || v == vaInt16 || v == vaInt32; }

}  // namespace

TKeywordList::TKeywordList() = default;

TKeywordList::~TKeywordList() { FreeEntries(); }

TList& TKeywordList::Entries() {
    // The list is created on first need, so the methods that only look must cope with a null
    // fKeyList; GetCount reports 0 for it.
    if (!fKeyList) fKeyList = std::make_unique<TList>();
    return *fKeyList;
}

TList* TKeywordList::getKeyList() { return &Entries(); }

void TKeywordList::CheckIndex(int Index) const {
    // Without a list the count is 0 and no index passes. Callers dereference fKeyList right after
    // this check, so they depend on Error not returning.
    if (Index < 0 || Index >= GetCount()) Error(rtlmsg::ListIndexError, Index);
}

TKeyInfoLen* TKeywordList::KeyInfoLen(int Index) const {
    CheckIndex(Index);
    return static_cast<TKeyInfoLen*>(fKeyList->Items(Index));
}

void TKeywordList::FreeEntries() {
    if (!fKeyList) return;
    // The TList holds untyped pointers and cannot destroy the entries, so they are deleted here
    // before the pointers are dropped. No Refresh follows, which lets the destructor use this too.
    for (void* p : fKeyList->List()) delete static_cast<TKeyInfoLen*>(p);
    fKeyList->Clear();
}

String TKeywordList::Get(int Index) const { return KeyInfoLen(Index)->KeywordOrg; }

int TKeywordList::GetCount() const { return fKeyList ? fKeyList->Count() : 0; }

void TKeywordList::Put(int Index, const String& S) { setKeywords(Index, S); }

void TKeywordList::setKeywords(int Index, const String& Value) {
    TKeyInfoLen* e = KeyInfoLen(Index);
    // Index and length are both checked before the assignment, so a failure leaves the entry
    // unchanged.
    ksCheckKeyLength(Value);
    e->KeywordOrg = Value;
    Refresh();
}

void TKeywordList::Insert(int Index, const String& S) {
    // Index may equal the count, which appends; the other methods take only existing positions.
    if (Index < 0 || Index > GetCount()) Error(rtlmsg::ListIndexError, Index);
    ksCheckEntryCount(GetCount());
    ksCheckKeyLength(S);
    auto e = std::make_unique<TKeyInfoLen>();
    e->KeywordOrg = S;
    // The unique_ptr keeps the entry until the list has accepted its pointer, so an exception in
    // the insertion does not leak it; release then hands ownership to the list.
    Entries().Insert(Index, e.get());
    e.release();
    Refresh();
}

void TKeywordList::Delete(int Index) {
    // The pointer is fetched before its slot goes, since the entry can no longer be reached
    // through the list afterwards.
    TKeyInfoLen* e = KeyInfoLen(Index);
    fKeyList->Delete(Index);
    delete e;
    Refresh();
}

void TKeywordList::Clear() {
    FreeEntries();
    Refresh();
}

void TKeywordList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    fKeyList->Exchange(Index1, Index2);
    Refresh();
}

void TKeywordList::Move(int CurIndex, int NewIndex) {
    // Equal positions return before the range checks, so Move(9, 9) does nothing even on a shorter
    // list.
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    fKeyList->Move(CurIndex, NewIndex);
    Refresh();
}

int TKeywordList::AddKeyWord(const String& KeyWord, TWordOptions Options, TKestoFontStyles Style,
                             int32_t ContextNumber, TCursor Cursor, TColor Backgnd, TColor Foregnd) {
    ksCheckEntryCount(GetCount());
    ksCheckKeyLength(KeyWord);
    auto e = std::make_unique<TKeyInfoLen>();
    e->BasicPart = TKeywordInfo{Options, Style, ContextNumber, Cursor, Backgnd, Foregnd};
    e->KeywordOrg = KeyWord;
    int Index = Entries().Add(e.get());
    e.release();
    // Outside a bracket each addition recomputes all entries, so bulk loading belongs inside a
    // TUpdateGuard.
    Refresh();
    return Index;
}

TKeywordInfo TKeywordList::getKeyInfo(int Index) const { return KeyInfoLen(Index)->BasicPart; }

void TKeywordList::setKeyInfo(int Index, const TKeywordInfo& wi) {
    TKeyInfoLen* e = KeyInfoLen(Index);
    e->BasicPart = wi;
    e->Scope = 0;
    e->Priority = 0;
    e->Extra = 0;
    Refresh();
}

void TKeywordList::setUpperCaseType(TksUpperCase Value) {
    if (Value == fUpperCaseType) return;
    fUpperCaseType = Value;
    Refresh();
}

// Closing a bracket recomputes. Refresh passes the current state back in, so it recomputes outside
// a bracket and does nothing inside one.
void TKeywordList::SetUpdateState(bool Updating) {
    fUpdating = Updating;
    if (!Updating) RecomputeDerived();
}

void TKeywordList::RecomputeDerived() {
    // woMatchCase survives only if all entries have it, while the positional options are set if at
    // least one entry has them. Entries with {woMatchCase, woFirstParWord} and {} give
    // {woFirstParWord}; an empty list gives {woMatchCase}.
    fGWOptions = TWordOptions{woMatchCase};
    fLongestKeyword = 0;
    if (!fKeyList) return;
    TksUpperCaseProc Upper = ksUpperCaseProc(fUpperCaseType);
    const TWordOptions Positional{woFirstParWord, woFirstNonBlank};
    for (void* p : fKeyList->List()) {
        auto* e = static_cast<TKeyInfoLen*>(p);
        e->KeyLen = static_cast<int32_t>(e->KeywordOrg.size());
        fLongestKeyword = std::max(fLongestKeyword, e->KeyLen);
        fGWOptions += e->BasicPart.Options * Positional;
        if (e->BasicPart.Options.Contains(woMatchCase)) {
            e->KeywordTrans = e->KeywordOrg;
        } else {
            fGWOptions.Exclude(woMatchCase);
            e->KeywordTrans = ksUpperCaseCopy(e->KeywordOrg, Upper);
        }
    }
}

void TKeywordList::Assign(TPersistent* Source) {
    auto* Src = dynamic_cast<TKeywordList*>(Source);
    if (!Src) {
        TStrings::Assign(Source);
        return;
    }
    // Assigning the list to itself must stop here, because Clear would delete the entries about to
    // be copied.
    if (Src == this) return;
    TUpdateGuard Update(this);
    Clear();
    TList& Mine = Entries();
    for (int i = 0; i < Src->GetCount(); ++i) {
        // The copy brings a KeywordTrans folded in the source's mode. The rebuild at the end of
        // the bracket folds it again in this list's own mode, which Assign leaves alone.
        auto e = std::make_unique<TKeyInfoLen>(*Src->KeyInfoLen(i));
        Mine.Add(e.get());
        e.release();
    }
}

// --- text form ---

int TKeywordList::AddIniEntry(const String& Key, TksIniValues& Values) {
    const TKeywordInfo a = ksReadIniAttributes(Values);
    return AddKeyWord(Key, a.Options, a.Style, a.ContextNumber, a.Cursor, a.Backgnd, a.Foregnd);
}

void TKeywordList::LoadFromIniStrings(TStrings* IniStrings) {
    TUpdateGuard Update(this);
    Clear();
    ksForEachIniLine(IniStrings, [this](StringView Key, TksIniValues& Values) { AddIniEntry(String(Key), Values); });
}

void TKeywordList::AppendIniValues(int Index, String& Line) const {
    const TKeyInfoLen* e = KeyInfoLen(Index);
    ksAppendIniAttributes(Line, e->BasicPart);
    ksAppendIniValue(Line, e->Scope);
    ksAppendIniValue(Line, e->Priority);
}

void TKeywordList::SaveToIniStrings(TStrings* IniStrings) {
    auto NameOf = [this](int i) {
        const String& Key = KeyInfoLen(i)->KeywordOrg;
        // A line break inside a key would tear its entry into two lines once the text is stored.
        if (Key.find_first_of(u"\r\n") != String::npos)
            throw EKeyListError(FormatMsg(keymsg::NotInTextForm, {IntToStr(i), Key, u"it holds a line break"}));
        return Key;
    };
    ksSaveIniLines(IniStrings, GetCount(), NameOf, [this](int i, String& Line) { AppendIniValues(i, Line); });
}

// --- streamed form ---

void TKeywordList::DefineProperties(TFiler* Filer) {
    // Not the inherited "Strings" definition: the strings travel only with their entries.
    Filer->DefineProperty(
        u"Strings", [this](TReader* Reader) { ReadData(Reader); },
        [this](TWriter* Writer) { WriteData(Writer); }, GetCount() > 0);
}

void TKeywordList::ReadData(TReader* Reader) {
    Reader->ReadListBegin();
    TUpdateGuard Update(this);
    Clear();
    while (!Reader->EndOfList()) {
        String Key = Reader->ReadString();
        int32_t v = 0;
        const TKeywordInfo a = ksReadAttributes(Reader, v);
        int32_t Scope = 0, Priority = 0, Extra = 0;
        // Bit 7 announces three extra integers. Without it, an integer at this place can only be
        // Scope, since the next entry would begin with a string; otherwise the extras stay 0.
        if (v & 128) {
            Scope = Reader->ReadInteger();
            Priority = Reader->ReadInteger();
            Extra = Reader->ReadInteger();
        } else if (IsIntegerKind(Reader->NextValue())) {
            Scope = Reader->ReadInteger();
            Priority = Reader->ReadInteger();
        }
        int i = AddKeyWord(Key, a.Options, a.Style, a.ContextNumber, a.Cursor, a.Backgnd, a.Foregnd);
        // AddKeyWord has no parameters for these fields, so they are set on the new entry; the
        // derived data does not depend on them.
        TKeyInfoLen* e = KeyInfoLen(i);
        e->Scope = Scope;
        e->Priority = Priority;
        e->Extra = Extra;
    }
    Reader->ReadListEnd();
}

void TKeywordList::WriteData(TWriter* Writer) {
    Writer->WriteListBegin();
    for (int i = 0; i < GetCount(); ++i) {
        const TKeyInfoLen* e = KeyInfoLen(i);
        // The order here is the one ReadData expects: key, six attributes, then the three extras
        // that bit 7 promises.
        Writer->WriteString(e->KeywordOrg);
        ksWriteAttributes(Writer, e->BasicPart);
        Writer->WriteInteger(e->Scope);
        Writer->WriteInteger(e->Priority);
        Writer->WriteInteger(e->Extra);
    }
    Writer->WriteListEnd();
}

}  // namespace kesto
