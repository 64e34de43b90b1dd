/*
 * Keeps pairs of start and stop keys with their attributes as records placed in the raw slots of a
 * dynamic array. SetCount constructs and destroys these records, so growing and shrinking must go
 * through it. AddStartStopKey is where both loaders end: it fills a new record, builds the
 * comparison buffers with SetKeys and then relates the start key to earlier ones with LinkEntry.
 * Changes to the keys also reset fDelChecked, because the delimiter checks kept in the records
 * must then be derived again.
 */
#include "support/highlight/StartStopKeyList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/rtl/Filer.h"

namespace kesto {

namespace {

bool IsIntegerKind(TValueType v) { return v == vaInt8 || v == vaInt16 || v == vaInt32; }

// The buffer has one unit more than the key for the terminating zero. An empty key yields a buffer
// holding just that zero, so the key pointers in a record are not null.
std::unique_ptr<Char[]> MakeKeyBuffer(StringView Key) {
    auto Buf = std::make_unique<Char[]>(Key.size() + 1);
    std::copy(Key.begin(), Key.end(), Buf.get());
    Buf[Key.size()] = 0;
    return Buf;
}

// True when the first Len units of Key equal Prefix (Key holds at least Len units).
bool BeginsWith(const Char* Key, const Char* Prefix, int16_t Len) {
    // memcmp counts bytes, hence the factor. A length of 0 compares as equal, so an empty start
    // key counts as the beginning of any other.
    return std::memcmp(Key, Prefix, size_t(Len) * sizeof(Char)) == 0;
}

}  // namespace

TStartStopKeyList::TStartStopKeyList() {
    SetElementSizes(static_cast<int16_t>(sizeof(StartStopInfo)), 16);
}

// This runs before the base class is destroyed, while the slots still exist.
TStartStopKeyList::~TStartStopKeyList() { DestroyRecords(0, fCount); }

void TStartStopKeyList::DestroyRecords(int32_t From, int32_t To) {
    // The range excludes To. Only the objects end here; the slots themselves belong to the base
    // class.
    for (int32_t i = From; i < To; ++i) reinterpret_cast<StartStopInfo*>(Slot(i))->~StartStopInfo();
}

void TStartStopKeyList::SetCount(int32_t n) {
    if (n < 0) n = 0;
    // The limit is tested before anything is destroyed or resized, so a refused count leaves the
    // list as it was.
    if (n > ksMaxListEntries) throw EKeyListError(keymsg::TooManyEntries);
    int32_t Old = fCount;
    // Shrinking destroys the tail while its slots are still part of the array: going from 5 to 3
    // ends records 3 and 4. Growing works the other way round, with slots first and objects after.
    if (n < Old) DestroyRecords(n, Old);
    TDynArray2::SetCount(n);
    for (int32_t i = Old; i < n; ++i) {
        // A new slot is raw memory, so the record has to be constructed in place before a member
        // may be assigned.
        auto* e = new (Slot(i)) StartStopInfo;
        e->StartKey = MakeKeyBuffer({});
        e->StopKey = MakeKeyBuffer({});
    }
}

void TStartStopKeyList::Clear() {
    fGWOpt = TWordOptions{woMatchCase};
    SetCount(0);
    SetCapacity(2);
}

void TStartStopKeyList::SetKeys(StartStopInfo& e, bool Fold) {
    // The buffers are built from the original strings, not from earlier buffers, so changing the
    // mode repeatedly does not pile up foldings. Folding keeps the length, which leaves StartLen
    // and StopLen valid.
    if (Fold) {
        TksUpperCaseProc Upper = ksUpperCaseProc(fUpperCaseType);
        e.StartKey = MakeKeyBuffer(ksUpperCaseCopy(e.StartKeyStr, Upper));
        e.StopKey = MakeKeyBuffer(ksUpperCaseCopy(e.StopKeyStr, Upper));
    } else {
        e.StartKey = MakeKeyBuffer(e.StartKeyStr);
        e.StopKey = MakeKeyBuffer(e.StopKeyStr);
    }
}

// Relates entry i to the entries before it. Previous becomes the first one with the same options
// and the same start key, or -1. StartCheckLen becomes the length of the longest earlier start key
// that begins with this one, or its own length. After "b", "beg" and "begin", the key "be" gets 5.
void TStartStopKeyList::LinkEntry(int32_t i) {
    StartStopInfo& e = *Items(i);
    e.Previous = -1;
    e.StartCheckLen = e.StartLen;
    for (int32_t j = 0; j < i; ++j) {
        const StartStopInfo& o = *Items(j);
        // The lengths are compared first because BeginsWith needs at least StartLen units in the
        // other key. Once Previous is set, later duplicates are passed over, so it keeps the
        // lowest index.
        if (e.Previous < 0 && o.Attributes.Options == e.Attributes.Options && o.StartLen == e.StartLen &&
            BeginsWith(o.StartKey.get(), e.StartKey.get(), e.StartLen)) {
            e.Previous = static_cast<int16_t>(j);
        }
        // StartCheckLen never falls below StartLen, so a key longer than it is also long enough
        // for the comparison.
        if (o.StartLen > e.StartCheckLen && BeginsWith(o.StartKey.get(), e.StartKey.get(), e.StartLen)) {
            e.StartCheckLen = o.StartLen;
        }
    }
}

int TStartStopKeyList::AddStartStopKey(const String& StartKey, const String& StopKey, TWordOptions Options,
                                       TKestoFontStyles Style, int32_t ContextNumber, TCursor Cursor,
                                       TColor Backgnd, TColor Foregnd, bool EndAtPar) {
    // Everything is checked before the list changes.
    ksCheckEntryCount(fCount);
    ksCheckKeyLength(StartKey);
    ksCheckKeyLength(StopKey);

    int32_t i = fCount;
    SetCount(i + 1);
    // The reference is taken after SetCount, when the record has been constructed.
    StartStopInfo& e = *Items(i);
    e.Attributes = TKeywordInfo{Options, Style, ContextNumber, Cursor, Backgnd, Foregnd};
    e.StartKeyStr = StartKey;
    e.StopKeyStr = StopKey;
    // The length check above guarantees that both sizes fit 16 bits.
    e.StartLen = static_cast<int16_t>(StartKey.size());
    e.StopLen = static_cast<int16_t>(StopKey.size());
    e.ssOptions = EndAtPar ? TssOptions{ssoParStop} : TssOptions{};

    fLongestStartKey = std::max(fLongestStartKey, e.StartLen);
    fLongestStopKey = std::max(fLongestStopKey, e.StopLen);
    // A paragraph end counts as a two-character stop.
    if (EndAtPar) fLongestStopKey = std::max<int16_t>(fLongestStopKey, 2);

    // The list-wide options are kept up entry by entry: positional options accumulate, and one
    // entry without woMatchCase removes that option for the whole list.
    fGWOpt += Options * TWordOptions{woFirstParWord, woFirstNonBlank};
    bool Fold = !Options.Contains(woMatchCase);
    if (Fold) fGWOpt.Exclude(woMatchCase);
    SetKeys(e, Fold);
    // LinkEntry compares the buffers and reads StartLen, so both must be in place before it runs.
    LinkEntry(i);
    fDelChecked = false;
    return i;
}

void TStartStopKeyList::setUpperCaseType(TksUpperCase Value) {
    if (Value == fUpperCaseType) return;
    fUpperCaseType = Value;
    for (int32_t i = 0; i < fCount; ++i) {
        StartStopInfo& e = *Items(i);
        // Entries with woMatchCase keep their buffers, which hold the keys as given in any mode.
        if (!e.Attributes.Options.Contains(woMatchCase)) SetKeys(e, true);
    }
    // Links are recomputed for match-case entries too, since the earlier keys they are compared
    // with may have been folded anew.
    for (int32_t i = 0; i < fCount; ++i) LinkEntry(i);
    // The folded keys' first and last characters may differ in delimiter status.
    fDelChecked = false;
}

void TStartStopKeyList::Assign(TPersistent* Source) {
    auto* Src = dynamic_cast<TStartStopKeyList*>(Source);
    if (!Src) {
        TDynArray2::Assign(Source);
        return;
    }
    // Clear would destroy the source if it were this list.
    if (Src == this) return;
    Clear();
    // Creates default records that the loop then overwrites field by field; the buffers are newly
    // allocated, so the lists share none.
    SetCount(Src->Count());
    for (int32_t i = 0; i < Src->Count(); ++i) {
        const StartStopInfo& s = *Src->Items(i);
        StartStopInfo& d = *Items(i);
        d.Attributes = s.Attributes;
        d.StartKey = MakeKeyBuffer(StringView(s.StartKey.get(), size_t(s.StartLen)));
        d.StopKey = MakeKeyBuffer(StringView(s.StopKey.get(), size_t(s.StopLen)));
        d.StartLen = s.StartLen;
        d.StopLen = s.StopLen;
        d.StartCheckLen = s.StartCheckLen;
        d.StartKeyStr = s.StartKeyStr;
        d.StopKeyStr = s.StopKeyStr;
        d.Scope = s.Scope;
        d.Priority = s.Priority;
        d.Extra = s.Extra;
        // Previous is an index, not a pointer, and entries keep their positions, so it can be
        // copied.
        d.Previous = s.Previous;
        d.ssOptions = s.ssOptions;
        d.StartRightCheck = s.StartRightCheck;
        d.StartLeftCheck = s.StartLeftCheck;
        d.StopRightCheck = s.StopRightCheck;
        d.StopLeftCheck = s.StopLeftCheck;
    }
    // The list keeps its own upper-casing mode, since the text it is matched against is
    // folded in that mode: keys folded in the source's mode are folded again.
    if (Src->fUpperCaseType != fUpperCaseType) {
        for (int32_t i = 0; i < fCount; ++i) {
            StartStopInfo& e = *Items(i);
            if (!e.Attributes.Options.Contains(woMatchCase)) SetKeys(e, true);
        }
        for (int32_t i = 0; i < fCount; ++i) LinkEntry(i);
    }
    fGWOpt = Src->fGWOpt;
    // Lengths are merged by maximum, so a value already reached by this list is not lowered.
    fLongestStartKey = std::max(fLongestStartKey, Src->fLongestStartKey);
    fLongestStopKey = std::max(fLongestStopKey, Src->fLongestStopKey);
    fDelChecked = false;
}

// --- text form ---

int TStartStopKeyList::AddIniEntry(const String& StartKey, const String& StopKey, TksIniValues& Values) {
    const TKeywordInfo a = ksReadIniAttributes(Values);
    // The seventh number holds the entry's option bits, of which only bit 0 counts here: 3 gives
    // true, 2 gives false.
    bool EndAtPar = (Values.Next() & 1) != 0;
    return AddStartStopKey(StartKey, StopKey, a.Options, a.Style, a.ContextNumber, a.Cursor, a.Backgnd, a.Foregnd,
                           EndAtPar);
}

void TStartStopKeyList::LoadFromIniStrings(TStrings* IniStrings) {
    Clear();
    ksForEachIniLine(IniStrings, [this](StringView Key, TksIniValues& Values) {
        // The first bar separates the keys, so "a|b|c" gives the start key "a" and the stop key
        // "b|c". Without a bar the stop key is empty.
        size_t Bar = Key.find(u'|');
        String StartKey(Bar == StringView::npos ? Key : Key.substr(0, Bar));
        String StopKey(Bar == StringView::npos ? StringView() : Key.substr(Bar + 1));
        AddIniEntry(StartKey, StopKey, Values);
    });
}

void TStartStopKeyList::AppendIniValues(int Index, String& Line) const {
    const StartStopInfo& e = *Items(Index);
    ksAppendIniAttributes(Line, e.Attributes);
    ksAppendIniValue(Line, e.ssOptions.Bits());
    ksAppendIniValue(Line, e.Scope);
    ksAppendIniValue(Line, e.Priority);
}

void TStartStopKeyList::SaveToIniStrings(TStrings* IniStrings) {
    auto NameOf = [this](int i) {
        const StartStopInfo& e = *Items(i);
        String Name = e.StartKeyStr + u'|' + e.StopKeyStr;
        const char16_t* Why = nullptr;
        // Loading splits at the first bar, so a bar in the start key would move the split. One in
        // the stop key does no harm and is accepted.
        if (e.StartKeyStr.find(u'|') != String::npos) {
            Why = u"its start key holds \"|\"";
        } else if (Name.find_first_of(u"\r\n") != String::npos) {
            // Name joins both keys, so one search covers them.
            Why = u"a key holds a line break";
        }
        if (Why) throw EKeyListError(FormatMsg(keymsg::NotInTextForm, {IntToStr(i), Name, Why}));
        return Name;
    };
    ksSaveIniLines(IniStrings, fCount, NameOf, [this](int i, String& Line) { AppendIniValues(i, Line); });
}

// --- streamed form ---

void TStartStopKeyList::DefineProperties(TFiler* Filer) {
    Filer->DefineProperty(
        u"Keys", [this](TReader* Reader) { ReadData(Reader); }, [this](TWriter* Writer) { WriteData(Writer); },
        fCount > 0);
}

void TStartStopKeyList::ReadData(TReader* Reader) {
    Reader->ReadListBegin();
    Clear();
    // However reading ends, the checks must be derived again.
    struct Finally {
        TStartStopKeyList* List;
        ~Finally() { List->fDelChecked = false; }
    } Guard{this};
    while (!Reader->EndOfList()) {
        String StartKey = Reader->ReadString();
        String StopKey = Reader->ReadString();
        int32_t v = 0;
        const TKeywordInfo a = ksReadAttributes(Reader, v);
        bool HasExtras = false;
        int32_t Scope = 0, Priority = 0, w = 0;
        // In the layout WriteData produces, a boolean comes next, so an integer at this point
        // means Scope and Priority stand before it.
        if (IsIntegerKind(Reader->NextValue())) {  // the older layout
            Scope = Reader->ReadInteger();
            Priority = Reader->ReadInteger();
            HasExtras = true;
        }
        bool EndAtPar = Reader->ReadBoolean();
        // Bit 7 of the options word announces Scope, Priority and a packed word after the boolean.
        if (v & 128) {
            Scope = Reader->ReadInteger();
            Priority = Reader->ReadInteger();
            w = Reader->ReadInteger();
            HasExtras = true;
        }
        int i = AddStartStopKey(StartKey, StopKey, a.Options, a.Style, a.ContextNumber, a.Cursor, a.Backgnd,
                                a.Foregnd, EndAtPar);
        if (HasExtras) {
            StartStopInfo& e = *Items(i);
            e.Scope = Scope;
            e.Priority = Priority;
            // The low four bits of w are options, the rest is Extra. For Extra -3 with option bits
            // 5, w is -43: shifting gives -3, and masking with 15 gives 5.
            e.Extra = w >> 4;  // arithmetic: a negative Extra comes back unchanged
            e.ssOptions = TssOptions::FromBits(static_cast<uint8_t>(w & 15));
            // The line above replaced all options, and in the older layout w is 0, so the
            // paragraph stop has to be put back from the boolean.
            if (EndAtPar) e.ssOptions.Include(ssoParStop);
            // AddStartStopKey saw only the boolean; this covers a paragraph stop that arrives in
            // the packed word alone.
            if (e.ssOptions.Contains(ssoParStop)) fLongestStopKey = std::max<int16_t>(fLongestStopKey, 2);
        }
    }
    Reader->ReadListEnd();
}

void TStartStopKeyList::WriteData(TWriter* Writer) {
    // All entries are checked before the list is begun, so an Extra out of range raises before
    // this method has written anything.
    for (int32_t i = 0; i < fCount; ++i) {
        const StartStopInfo& e = *Items(i);
        if (e.Extra < MinStreamedExtra || e.Extra > MaxStreamedExtra) {
            throw EKeyListError(FormatMsg(keymsg::ExtraOutOfRange,
                                          {IntToStr(i), e.StartKeyStr + u'|' + e.StopKeyStr, IntToStr(e.Extra)}));
        }
    }
    Writer->WriteListBegin();
    for (int32_t i = 0; i < fCount; ++i) {
        const StartStopInfo& e = *Items(i);
        Writer->WriteString(e.StartKeyStr);
        Writer->WriteString(e.StopKeyStr);
        ksWriteAttributes(Writer, e.Attributes);
        Writer->WriteBoolean(e.ssOptions.Contains(ssoParStop));
        Writer->WriteInteger(e.Scope);
        Writer->WriteInteger(e.Priority);
        // Multiplying by 16 frees the low four bits for the options: Extra 2 with option bits 1 is
        // written as 33.
        Writer->WriteInteger(e.Extra * 16 + (e.ssOptions.Bits() & 15));
    }
    Writer->WriteListEnd();
}

}  // namespace kesto
