/*
 * Implements an abstract string list on top of a few virtual calls, and a concrete list that keeps
 * strings and object pointers in one vector. The abstract part builds text, name=value, delimited
 * and file handling from Get, GetCount, Insert, Delete and Clear, so a derived class gets them by
 * supplying those. Loading runs from bytes through an encoding to text and then to lines; saving
 * goes the other way. Bulk changes sit inside an update bracket, whose counter silences the
 * concrete list's change events until the outermost bracket closes. A sorted list finds items by
 * binary search, so its order must match its current comparison.
 */
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/UpdateGuard.h"

namespace kesto {

namespace {

// Case-insensitive order by simple upper-casing per code unit; ASCII without a table call.
int CompareUpper(StringView A, StringView B) {
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        Char a = A[i], b = B[i];
        if (a == b) continue;
        // Folding goes upwards, so letters sort before the characters between 'Z' and 'a': "a"
        // becomes 0x41 and comes before "_", 0x5F.
        a = a < 0x80 ? ((a >= u'a' && a <= u'z') ? Char(a - 32) : a) : CharUpper(a);
        b = b < 0x80 ? ((b >= u'a' && b <= u'z') ? Char(b - 32) : b) : CharUpper(b);
        if (a != b) return a < b ? -1 : 1;
    }
    // With equal starts the shorter string sorts first, so "ab" comes before "abc".
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Calls Fn for each line of Value, split at CR LF, LF or CR; a final break adds no line.
template <typename F>
void ForEachLine(const String& Value, F&& Fn) {
    const Char* p = Value.data();
    const size_t n = Value.size();
    size_t start = 0, i = 0;
    while (i < n) {
        Char c = p[i];
        if (c == u'\r' || c == u'\n') {
            Fn(StringView(p + start, i - start));
            ++i;
            // A CR takes a directly following LF with it, so the pair is one break. "a\r\n\nb"
            // gives "a", "" and "b": the second LF ends an empty line of its own.
            if (c == u'\r' && i < n && p[i] == u'\n') ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last break is a line too. When the value ends in a break, start equals n and
    // nothing is added.
    if (start < n) Fn(StringView(p + start, n - start));
}

// Reads from the position to the end, however the stream delivers it.
std::vector<uint8_t> ReadRest(TStream* Stream) {
    std::vector<uint8_t> bytes;
    // Size is only a first guess for the buffer; the loop below ends when Read delivers nothing
    // more.
    int64_t hint = Stream->Size() - Stream->Position();
    if (hint > 0) bytes.resize(static_cast<size_t>(hint));
    size_t used = 0;
    for (;;) {
        // Growing a full buffer keeps the requested count above zero, so a result of 0 means the
        // end and not a lack of room. With a correct hint of 10000 the buffer grows to 20000, the
        // next Read returns 0, and the result is cut back to 10000.
        if (used == bytes.size()) bytes.resize(bytes.size() < 4096 ? 4096 : bytes.size() * 2);
        int64_t got = Stream->Read(bytes.data() + used, static_cast<int64_t>(bytes.size() - used));
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TStrings

TStrings::TStrings() = default;
TStrings::~TStrings() = default;

TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::Put(int Index, const String& S) {
    TUpdateGuard Update(this);
    // The object has to be fetched before Delete, because afterwards Index refers to the next item
    // or to none.
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TStrings::PutObject(int, TObject*) {}

// Relies on Insert placing the string exactly at Index, since PutObject then addresses the same
// position.
void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::SetUpdateState(bool) {}

// Fetches each item once, adds up the lengths and then builds the result in a single reservation.
// The break after the last item lets SetTextStr tell an empty list (no text) from a list holding
// one empty string (a lone break).
String TStrings::GetTextStr() const {
    const int n = GetCount();
    std::vector<String> items;
    items.reserve(static_cast<size_t>(n));
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        items.push_back(Get(i));
        total += items.back().size() + fLineBreak.size();
    }
    String out;
    out.reserve(total);
    for (const String& s : items) {
        out += s;
        out += fLineBreak;
    }
    return out;
}

void TStrings::SetTextStr(const String& Value) {
    TUpdateGuard Update(this);
    Clear();
    // Lines go through the virtual Add, so a derived list applies its own placement and duplicate
    // rules to each one.
    ForEachLine(Value, [this](StringView Line) { Add(String(Line)); });
}

int TStrings::CompareStrings(StringView S1, StringView S2) const {
    return CompareUpper(S1, S2);
}

int TStrings::Add(const String& S) {
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
    int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::AddStrings(TStrings* Strings) {
    if (!Strings) return;
    TUpdateGuard Update(this);
    // Counted once: adding a list to itself doubles it instead of running forever.
    const int n = Strings->Count();
    for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Exchange(int Index1, int Index2) {
    TUpdateGuard Update(this);
    // The first string and object are saved because the Put below overwrites them. Put carries
    // over the object already at that index, so PutObject must follow each Put to complete the
    // exchange.
    String s1 = Get(Index1);
    TObject* o1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    TUpdateGuard Update(this);
    String s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
}

int TStrings::IndexOf(StringView S) const {
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

// Only the first separator counts: "a=b=c" has the name "a". Items without a separator are
// skipped, even if their whole text equals Name.
int TStrings::IndexOfName(StringView Name) const {
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        String s = Get(i);
        size_t p = s.find(fNameValueSeparator);
        if (p != String::npos && CompareStrings(StringView(s).substr(0, p), Name) == 0) return i;
    }
    return -1;
}

// Compares pointers only; a null AObject finds the first item that has no object.
int TStrings::IndexOfObject(const TObject* AObject) const {
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

// Compares strings exactly, not with CompareStrings, so "a" and "A" differ here even in a
// case-insensitive list. Objects are not compared.
bool TStrings::Equals(const TStrings* Other) const {
    if (!Other) return false;
    const int n = GetCount();
    if (n != Other->GetCount()) return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != Other->Get(i)) return false;
    return true;
}

String TStrings::Names(int Index) const {
    String s = Get(Index);
    size_t p = s.find(fNameValueSeparator);
    return p == String::npos ? String() : s.substr(0, p);
}

// Returns an empty string both for a missing name and for an item such as "a=". Use IndexOfName to
// tell them apart.
String TStrings::Values(StringView Name) const {
    int i = IndexOfName(Name);
    return i >= 0 ? ValueFromIndex(i) : String();
}

void TStrings::SetValues(StringView Name, const String& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        // The name is written as the caller spelled it: with case-insensitive comparison, setting
        // "key" to "2" turns "Key=1" into "key=2".
        String line = String(Name) + fNameValueSeparator + Value;
        if (i < 0)
            Add(line);
        else
            Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

String TStrings::ValueFromIndex(int Index) const {
    String s = Get(Index);
    size_t p = s.find(fNameValueSeparator);
    // Everything after the first separator belongs to the value, so "a=b=c" yields "b=c".
    return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const String& Value) {
    if (Value.empty()) {
        Delete(Index);
        return;
    }
    String s = Get(Index);
    size_t p = s.find(fNameValueSeparator);
    String name = p == String::npos ? String() : s.substr(0, p);
    Put(Index, name + fNameValueSeparator + Value);
}

String TStrings::JoinDelimited(Char Delim, Char Quote) const {
    const int n = GetCount();
    if (n == 1 && Get(0).empty()) return String(2, Quote);
    String out;
    for (int i = 0; i < n; ++i) {
        if (i > 0) out.push_back(Delim);
        String s = Get(i);
        // An empty item is written as a pair of quotes, which keeps a list with one empty string
        // distinct from an empty list.
        bool quote = s.empty();
        for (Char c : s)
            if (c <= u' ' || c == Quote || c == Delim) {
                quote = true;
                break;
            }
        if (!quote) {
            out += s;
            continue;
        }
        out.push_back(Quote);
        for (Char c : s) {
            // A quote inside a quoted item is written twice, which SplitDelimited turns back into
            // one. The items a b and c"d become "a b","c""d".
            if (c == Quote) out.push_back(c);
            out.push_back(c);
        }
        out.push_back(Quote);
    }
    return out;
}

// Blanks separate unquoted items just as the delimiter does, and blanks around a delimiter are
// dropped. With a comma as delimiter, a b, "c d" gives three items: a, b and c d.
void TStrings::SplitDelimited(const String& Value, Char Delim, Char Quote) {
    TUpdateGuard Update(this);
    Clear();
    const size_t n = Value.size();
    size_t p = 0;
    auto blank = [&](size_t k) { return k < n && Value[k] >= 1 && Value[k] <= u' '; };
    while (blank(p)) ++p;
    while (p < n) {
        String s;
        if (Value[p] == Quote) {
            ++p;
            while (p < n) {
                if (Value[p] == Quote) {
                    // Two quotes in a row stand for one quote character; a single one closes the
                    // item. If no closing quote comes, the item runs to the end of the value.
                    if (p + 1 < n && Value[p + 1] == Quote) {
                        s.push_back(Quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s.push_back(Value[p++]);
            }
        } else {
            size_t start = p;
            while (p < n && Value[p] > u' ' && Value[p] != Delim) ++p;
            s.assign(Value, start, p - start);
        }
        Add(s);
        while (blank(p)) ++p;
        if (p < n && Value[p] == Delim) {
            // A delimiter as the very last character means one more, empty item: "a," gives "a"
            // and "".
            if (p + 1 == n) Add(String());
            do ++p;
            while (blank(p));
        }
    }
}

String TStrings::DelimitedText() const {
    return JoinDelimited(fDelimiter, fQuoteChar);
}
void TStrings::SetDelimitedText(const String& Value) {
    SplitDelimited(Value, fDelimiter, fQuoteChar);
}
// Uses the comma and double quote whatever Delimiter() and QuoteChar() are set to.
String TStrings::CommaText() const {
    return JoinDelimited(u',', u'"');
}
void TStrings::SetCommaText(const String& Value) {
    SplitDelimited(Value, u',', u'"');
}

void TStrings::BeginUpdate() {
    // Must run before the counter rises: TStringList answers with Changing, which stays silent
    // while UpdateCount() is above zero. Nested calls only count.
    if (fUpdateCount == 0) SetUpdateState(true);
    ++fUpdateCount;
}

void TStrings::EndUpdate() {
    if (fUpdateCount <= 0) return;  // unbalanced: nothing is open
    --fUpdateCount;
    // The counter is lowered first, so that the closing Changed call sees zero and reaches its
    // handler.
    if (fUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TStrings*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this return, Clear would empty the source before anything was copied.
    if (src == this) return;
    TUpdateGuard Update(this);
    // Only strings and objects are copied; this list keeps its own separators, line break and
    // encodings.
    Clear();
    AddStrings(src);
}

void TStrings::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TStrings*>(Dest)) {
        d->Assign(this);
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TStrings::LoadFromStream(TStream* Stream) {
    LoadFromStream(Stream, nullptr);
}

void TStrings::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
    TUpdateGuard Update(this);
    // The old items are cleared only in SetTextStr, so an exception while reading or decoding
    // leaves them in place.
    std::vector<uint8_t> bytes = ReadRest(Stream);
    // The result is the number of leading bytes to skip before decoding. Encoding is used as
    // non-null from here on, so a null one has to be filled in by this call.
    size_t mark = TEncoding::GetBufferEncoding(bytes, Encoding, DefaultEncoding());
    SetEncoding(Encoding);
    String text;
    Encoding->Decode(bytes.data() + mark, bytes.size() - mark, text);
    bytes = std::vector<uint8_t>();  // large files: free the bytes before splitting
    SetTextStr(text);
}

void TStrings::LoadFromFile(const String& FileName) {
    LoadFromFile(FileName, nullptr);
}

void TStrings::LoadFromFile(const String& FileName, TEncoding* Encoding) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    // Calls the virtual two-argument overload, so a derived class that overrides it also handles
    // files.
    LoadFromStream(&stream, Encoding);
}

void TStrings::SaveToStream(TStream* Stream) {
    SaveToStream(Stream, fEncoding);
}

void TStrings::SaveToStream(TStream* Stream, TEncoding* Encoding) {
    // Encoding is null here when the caller passed none and no load has set one.
    if (!Encoding) Encoding = DefaultEncoding();
    std::vector<uint8_t> bytes;
    if (fWriteBOM) bytes = Encoding->GetPreamble();
    Encoding->Encode(GetTextStr(), bytes);
    // Mark and text go out in one WriteBuffer call, which raises on a short transfer. An empty
    // list without a mark writes nothing.
    if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStrings::SaveToFile(const String& FileName) {
    SaveToFile(FileName, fEncoding);
}

void TStrings::SaveToFile(const String& FileName, TEncoding* Encoding) {
    SafeSaveToFile(FileName, [&](TStream* Stream) { SaveToStream(Stream, Encoding); });
}

TEncoding* TStrings::DefaultEncoding() const {
    return fDefaultEncoding ? fDefaultEncoding : TEncoding::Default();
}

void TStrings::SetDefaultEncoding(TEncoding* Value) {
    if (Value && !TEncoding::IsStandardEncoding(Value)) {
        // An encoding that is not a standard instance is cloned, so the caller may free its own
        // afterwards. The clone is made before the assignment releases the earlier copy.
        fOwnedDefaultEncoding = Value->Clone();
        fDefaultEncoding = fOwnedDefaultEncoding.get();
    } else {
        fDefaultEncoding = Value;
        fOwnedDefaultEncoding.reset();
    }
}

void TStrings::SetEncoding(TEncoding* Value) {
    // For a cloned encoding fEncoding holds the address of the copy, so this return also protects
    // that copy when Encoding() itself is passed back in.
    if (Value == fEncoding) return;
    if (Value && !TEncoding::IsStandardEncoding(Value)) {
        std::unique_ptr<TEncoding> copy = Value->Clone();
        fEncoding = copy.get();
        fOwnedEncoding = std::move(copy);
    } else {
        fEncoding = Value;
        fOwnedEncoding.reset();
    }
}

void TStrings::Error(const char16_t* Msg, int Data) const {
    throw EStringListError(FormatMsg(Msg, {IntToStr(Data)}));
}

// ---------------------------------------------------------------------------------------
// TStringList

TStringList::TStringList(bool OwnsObjects) : fOwnsObjects(OwnsObjects) {}

TStringList::~TStringList() {
    // The handlers are dropped first, so nothing that happens while owned objects are destroyed
    // can call them.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (fOwnsObjects)
        for (auto& item : fList) delete item.fObject;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(rtlmsg::ListIndexError, Index);
}

String TStringList::Get(int Index) const {
    CheckIndex(Index);
    return fList[static_cast<size_t>(Index)].fString;
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return fList[static_cast<size_t>(Index)].fObject;
}

void TStringList::Put(int Index, const String& S) {
    if (fSorted) throw EStringListError(rtlmsg::SortedListError);
    CheckIndex(Index);
    Changing();
    // Changes the string in place and leaves the object alone, unlike the inherited Put, whose
    // Delete would destroy an owned object.
    fList[static_cast<size_t>(Index)].fString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    // The previous object is not deleted, even when the list owns its objects; whoever replaces it
    // must deal with it.
    fList[static_cast<size_t>(Index)].fObject = AObject;
    Changed();
}

void TStringList::Insert(int Index, const String& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
    if (fSorted) throw EStringListError(rtlmsg::SortedListError);
    // Index may equal the count here, which appends; CheckIndex would refuse that.
    if (Index < 0 || Index > GetCount()) Error(rtlmsg::ListIndexError, Index);
    InsertItem(Index, S, AObject);
}

// Does no checks of its own: InsertObject has validated the index, and AddObject has chosen a
// place that keeps a sorted list in order.
void TStringList::InsertItem(int Index, const String& S, TObject* AObject) {
    Changing();
    fList.insert(fList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    TObject* obj = fList[static_cast<size_t>(Index)].fObject;
    // The item leaves the list before its object is destroyed, so the object's destructor does not
    // find itself in the list.
    fList.erase(fList.begin() + Index);
    if (fOwnsObjects) delete obj;
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list raises no change events.
    if (fList.empty()) return;
    Changing();
    std::vector<TStringItem> old;
    // The items are moved aside first, so the list is already empty while the owned objects are
    // being destroyed.
    old.swap(fList);
    if (fOwnsObjects)
        for (auto& item : old) delete item.fObject;
    Changed();
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

String TStringList::GetTextStr() const {
    const String& lb = LineBreak();
    size_t total = 0;
    for (const auto& item : fList) total += item.fString.size() + lb.size();
    String out;
    out.reserve(total);
    for (const auto& item : fList) {
        out += item.fString;
        out += lb;
    }
    return out;
}

void TStringList::SetTextStr(const String& Value) {
    // A duplicate in a dupError list must raise where the platform raises it: item by item.
    if (fSorted && fDuplicates == dupError) {
        TStrings::SetTextStr(Value);
        return;
    }
    TUpdateGuard Update(this);
    Clear();
    ForEachLine(Value, [this](StringView Line) {
        // Filling the vector directly skips InsertItem and its events; the update bracket reports
        // the whole replacement once.
        fList.push_back(TStringItem{String(Line), nullptr});
    });
    if (fSorted && fList.size() > 1) {
        // Sorting once is what adding each line in order would give, without the
        // quadratic cost of inserting into the middle.
        std::stable_sort(fList.begin(), fList.end(),
                         [this](const TStringItem& A, const TStringItem& B) {
                             return CompareStrings(A.fString, B.fString) < 0;
                         });
        // The stable sort keeps equal lines in order of arrival and unique keeps the first of each
        // run, so the earliest spelling survives. Without case sensitivity, the lines b, A, a sort
        // to A, a, b and end as A, b.
        if (fDuplicates == dupIgnore) {
            auto end = std::unique(fList.begin(), fList.end(),
                                   [this](const TStringItem& A, const TStringItem& B) {
                                       return CompareStrings(A.fString, B.fString) == 0;
                                   });
            fList.erase(end, fList.end());
        }
    }
}

int TStringList::CompareStrings(StringView S1, StringView S2) const {
    if (fCaseSensitive) return S1 == S2 ? 0 : (S1 < S2 ? -1 : 1);
    return CompareUpper(S1, S2);
}

int TStringList::Add(const String& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const String& S, TObject* AObject) {
    int index = GetCount();
    // Find runs only on a sorted list and sets index even when it finds nothing, so index is then
    // the insertion place. An unsorted list keeps index at the count and accepts equal strings
    // whatever Duplicates says.
    if (fSorted && Find(S, index)) {
        // Returns the index of the existing item; neither the new string nor AObject is stored.
        if (fDuplicates == dupIgnore) return index;
        if (fDuplicates == dupError) throw EStringListError(rtlmsg::DuplicateString);
        // dupAccept: after the equal items, so equal strings keep their order of arrival.
        while (index < GetCount() &&
               CompareStrings(fList[static_cast<size_t>(index)].fString, S) == 0)
            ++index;
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(fList[static_cast<size_t>(Index1)], fList[static_cast<size_t>(Index2)]);
    Changed();
}

int TStringList::IndexOf(StringView S) const {
    if (!fSorted) return TStrings::IndexOf(S);
    int index;
    return Find(S, index) ? index : -1;
}

// Valid only while the items are ordered by the present CompareStrings. Items before lo are less
// than S and items from hi on are not, so the search ends at the first equal item. In a, c, c, e,
// searching c narrows hi to 2, then 1, then raises lo to 1: found at 1. Searching d ends at 3, not
// found.
bool TStringList::Find(StringView S, int& Index) const {
    int lo = 0, hi = GetCount();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (CompareStrings(fList[static_cast<size_t>(mid)].fString, S) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Index = lo;
    return lo < GetCount() && CompareStrings(fList[static_cast<size_t>(lo)].fString, S) == 0;
}

void TStringList::Sort() {
    SortBy([](TStringList* List, int A, int B) {
        return List->CompareStrings(List->fList[static_cast<size_t>(A)].fString,
                                    List->fList[static_cast<size_t>(B)].fString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // A sorted list keeps its own order.
    if (!fSorted) SortBy(Compare);
}

void TStringList::SortBy(const TStringListSortCompare& Compare) {
    if (GetCount() < 2) return;
    Changing();
    // Indexes into the unchanged list, so Compare may look at items while we sort. A merge
    // sort stays safe even with a comparison that is not a strict order.
    std::vector<int> order(fList.size());
    std::iota(order.begin(), order.end(), 0);
    // Changing has already been announced, so Changed must follow even if Compare throws. Only the
    // index vector has been touched by then, and the list keeps its old order.
    try {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return Compare(this, a, b) < 0; });
    } catch (...) {
        Changed();
        throw;
    }
    std::vector<TStringItem> sorted;
    sorted.reserve(fList.size());
    // Items may be moved out only now, as Compare no longer needs them. For c, a, b the order is
    // 1, 2, 0, which gives a, b, c.
    for (int i : order) sorted.push_back(std::move(fList[static_cast<size_t>(i)]));
    fList.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (Value == fSorted) return;
    // Sorting comes before the flag is set, so a comparison that throws leaves the list marked
    // unsorted. Duplicates already present stay, and switching the flag off keeps the current
    // order.
    if (Value) Sort();
    fSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (Value == fCaseSensitive) return;
    fCaseSensitive = Value;
    // The flag must change first, because CompareStrings reads it. A sorted a, B has to become B,
    // a when case starts to count, or Find would search in the wrong order.
    if (fSorted) Sort();
}

void TStringList::SetCapacity(int Value) {
    // Only ever raises the capacity; a value at or below the count is ignored.
    if (Value > GetCount()) fList.reserve(static_cast<size_t>(Value));
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

}  // namespace kesto
