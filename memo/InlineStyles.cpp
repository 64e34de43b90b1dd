// TKestoMemo: the inline style commands, dynamic attributes set by the application, the
// dynamic text string that carries a range with its attributes, the upper-case cache of
// keyword matching and font selection for a combined style.
#include <algorithm>
#include <cstring>
#include <memory>

#include "memo/Memo.h"
#include "support/highlight/DynStyles.h"
#include "support/format/Formatter.h"
#include "support/highlight/KeywordList.h"

namespace kesto {

namespace {

// Units of the dynamic text string: the header, one slot, and where a slot keeps what.
constexpr int32_t kDynHeaderUnits = 4;
// A slot is 62 UTF-16 units, 124 bytes. The packed record takes bytes 0 to 57, the position bytes
// 116 to 119, and DynText leaves the rest zero.
constexpr int32_t kDynSlotUnits = 62;
constexpr int32_t kDynRecordBytes = 58;
constexpr int32_t kDynSlotPosByte = 116;

// Writes the lowest byte first through an unsigned copy, so the string comes out the same on a
// host of any byte order and negative values shift cleanly.
void PutInt32(uint8_t* B, int32_t v) {
    const uint32_t u = uint32_t(v);
    B[0] = uint8_t(u);
    B[1] = uint8_t(u >> 8);
    B[2] = uint8_t(u >> 16);
    B[3] = uint8_t(u >> 24);
}
int32_t GetInt32(const uint8_t* B) {
    return int32_t(uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) |
                   (uint32_t(B[3]) << 24));
}
void PutInt16(uint8_t* B, int16_t v) {
    B[0] = uint8_t(uint16_t(v));
    B[1] = uint8_t(uint16_t(v) >> 8);
}
// The two bytes are joined as an unsigned value and then narrowed, which brings the sign back: FF
// FF reads as -1.
int16_t GetInt16(const uint8_t* B) {
    return int16_t(uint16_t(B[0] | (B[1] << 8)));
}

// The record as the string stores it: fields in order, packed, little-endian.
void WriteDynRecord(uint8_t* B, const DynInfoRec& R) {
    PutInt32(B + 0, R.DynOffset);
    B[4] = R.DynStyle;
    B[5] = uint8_t(R.Level);
    B[6] = uint8_t(R.CollpsLevel);
    B[7] = R.CollpsState.Bits();
    PutInt32(B + 8, R.Backgnd);
    PutInt32(B + 12, R.Foregnd);
    PutInt32(B + 16, R.Context);
    PutInt16(B + 20, R.Cursor);
    // Sixteen indexes of two bytes fill bytes 22 to 53, which is why the next field sits at 54.
    for (int k = 0; k < 16; ++k) PutInt16(B + 22 + 2 * k, R.KeyIndex[k]);
    // The two lengths pass through a signed 16-bit writer with their bits unchanged, and
    // ReadDynRecord casts them back to unsigned: 40000 travels as -25536 and returns as 40000.
    PutInt16(B + 54, int16_t(R.StartKlen));
    PutInt16(B + 56, int16_t(R.StopKLen));
}

// The mirror of WriteDynRecord. The byte offsets are repeated here by hand, so a change to one
// function must be made in the other as well.
DynInfoRec ReadDynRecord(const uint8_t* B) {
    DynInfoRec R;
    R.DynOffset = GetInt32(B + 0);
    R.DynStyle = B[4];
    R.Level = int8_t(B[5]);
    R.CollpsLevel = int8_t(B[6]);
    R.CollpsState = dInfoCollpsStates::FromBits(B[7]);
    R.Backgnd = GetInt32(B + 8);
    R.Foregnd = GetInt32(B + 12);
    R.Context = GetInt32(B + 16);
    R.Cursor = GetInt16(B + 20);
    for (int k = 0; k < 16; ++k) R.KeyIndex[k] = GetInt16(B + 22 + 2 * k);
    R.StartKlen = uint16_t(GetInt16(B + 54));
    R.StopKLen = uint16_t(GetInt16(B + 56));
    return R;
}

// Slot k of a string known to hold it, as bytes (UTF-16 units little-endian).
void ReadSlotBytes(const String& S, int32_t k, uint8_t* Bytes) {
    // Slots follow the header without gaps: slot 0 starts at unit 4, slot 1 at unit 66. The index
    // is not checked here; SetDynText proves beforehand that the string is long enough.
    const size_t First = size_t(kDynHeaderUnits + kDynSlotUnits * k);
    for (int32_t u = 0; u < kDynSlotUnits; ++u) {
        const Char c = S[First + size_t(u)];
        Bytes[2 * u] = uint8_t(c);
        Bytes[2 * u + 1] = uint8_t(c >> 8);
    }
}

// Raised before anything changes for a string that DynText cannot have made.
constexpr const char16_t* ksInvalidDynTextMsg = u"Invalid dynamic text";

[[noreturn]] void RaiseBadDynText() {
    throw EKestoMemoError(String(ksInvalidDynTextMsg));
}

}  // namespace

// ---- Inline style commands
// ------------------------------------------------------------------------

void TKestoMemo::SetBold() {
    // The inline commands differ only in the control character they hand to SetSelAttrib, which
    // puts it into the text on both sides of the selection.
    SetSelAttrib(Char(2));
}
void TKestoMemo::SetItalic() {
    SetSelAttrib(Char(1));
}
void TKestoMemo::SetUnderline() {
    SetSelAttrib(Char(21));
}
void TKestoMemo::SetHighlight() {
    SetSelAttrib(Char(3));
}
void TKestoMemo::SetAltFont() {
    SetSelAttrib(Char(4));
}

// Wraps the selection in a pair of the given code. A column block goes to SetBlockAttrib, an empty
// selection gets a bare pair, and a normal one is replaced by itself between two codes. Nothing
// happens unless StaticFormat holds.
void TKestoMemo::SetSelAttrib(Char Code) {
    if (!StaticFormat()) return;
    if (fBlockSelection && fSelLen != 0) {
        SetBlockAttrib(Code);
        return;
    }
    const int32_t Start = std::min(fSelStart->Pos(), fSelStop->Pos());
    const int32_t Len = fSelLen;
    if (Len == 0) {
        {
            TFlagGuard Strip(fInStripCodes, true);
            TFlagGuard NoCheck(fNoCheckFormat, true);
            SetSelText(String{Code, Code});
        }
        // Stepping back one unit from the end of the inserted pair leaves the caret between the
        // two codes, so text typed next falls inside them.
        SetSelStart(fSelStop->Pos() - 1);
        return;
    }
    // The new selection follows the text through the stray-code pass of the same change.
    auto First = std::make_unique<TKestoNavigator>(this);
    auto Last = std::make_unique<TKestoNavigator>(this);
    First->SetPos(Start);
    Last->SetPos(Start + std::abs(Len));
    // Adjusting to the right lets this mark move behind text inserted at its position, while First
    // stays in front. With three characters selected at 10 and no code dropped on the way, the
    // marks end at 10 and 15.
    Last->SetAdjustRight(true);
    {
        TFlagGuard NoCheck(fNoCheckFormat, true);
        SetSelText(Code + SelText() + Code);
    }
    const int32_t a = First->Pos(), b = Last->Pos();
    First.reset();
    Last.reset();
    // The sign of the old length tells which end the caret was on. A negative length is rebuilt
    // from the far end backwards, so extending the selection goes on from the same side.
    if (Len > 0) {
        SetSelStart(a);
        SetSelLength(b - a);
    } else {
        SetSelStart(b);
        SetSelLength(a - b);
    }
}

void TKestoMemo::SetBlockAttrib(Char Code) {
    // Each row's cell gets its own pair of codes; the block stays where it was.
    const int32_t StartCol = fBlockStartCol, StopCol = fBlockStopCol;
    const int32_t Left = std::min(StartCol, StopCol), Right = std::max(StartCol, StopCol);
    const int32_t P0 = fSelStart->GetParNb(), P1 = fSelStop->GetParNb();
    const bool Negative = fSelLen < 0;
    {
        TUpdateGuard Lock(this);
        TFlagGuard NoCheck(fNoCheckFormat, true);
        for (int32_t p = P0; p <= P1; ++p) {
            // Looked up again for each row, since wrapping the row before has lengthened the text
            // and moved the start offsets that follow.
            pParInfo P = fParagraphs->getParPointers(p);
            const int32_t a = ColToOffset(P, Left, fTabStops, PassCodes());
            const int32_t b = ColToOffset(P, Right, fTabStops, PassCodes());
            // A row with nothing between the two columns is skipped; otherwise it would receive a
            // pair of codes around no text.
            if (b <= a) continue;
            // A copy is needed: ParView gives a view of the paragraph's text, and that text is
            // about to be replaced.
            const String Cell(ParView(p).substr(size_t(a), size_t(b - a)));
            SelectRange(P->StartOffset + a, P->StartOffset + b);
            SetSelTextBuf((Code + Cell + Code).c_str());
        }
        ReselectColumnBlock(P0, std::min(P1, ParagraphCount() - 1), StartCol, StopCol, Negative);
    }
    UpdateCaret();
}

// ---- Dynamic styles set by the application
// ------------------------------------------------------------

void TKestoMemo::SetDynStyle(int32_t Start, int32_t Stop, TKestoFontStyles Style,
                             bool ContentDependant, int32_t Context, TCursor Cursor, TColor Backgnd,
                             TColor Foregnd, bool Collapsible) {
    // Offsets outside the text are pulled to its ends. The two scratch navigators are shared by
    // other methods, so their positions cannot be relied on after this call.
    ftmpnav1->SetPos(std::clamp(Start, 0, CharCount()));
    ftmpnav2->SetPos(std::clamp(Stop, 0, CharCount()));
    SetDynStyle(ftmpnav1, ftmpnav2, Style, ContentDependant, Context, Cursor, Backgnd, Foregnd,
                Collapsible);
}

void TKestoMemo::SetDynStyle(TKestoNavigator* Start, TKestoNavigator* Stop, TKestoFontStyles Style,
                             bool ContentDependant, int32_t Context, TCursor Cursor, TColor Backgnd,
                             TColor Foregnd, bool Collapsible) {
    DynInfoRec Dyn;
    // Only the low six style bits are taken from the caller. The active flag is set in all cases,
    // which is what IsActive tests later tell apart from the default attribute.
    Dyn.DynStyle = uint8_t((Style.Bits() & 0x3F) | ksDynActive |
                           (ContentDependant ? ksDynContentDependent : 0));
    Dyn.Level = -1;
    Dyn.SetKlen(0);
    Dyn.Context = Context;
    Dyn.Cursor = int16_t(Cursor);
    if (Collapsible) Dyn.CollpsState.Include(ksdCollapsible);
    Dyn.Backgnd = int32_t(Backgnd);
    Dyn.Foregnd = int32_t(Foregnd);
    // Taken before the change, while both ends still stand where the caller put them. It also has
    // to be kept apart because Start may be ftmpnav1 itself, which is repositioned below.
    const int32_t From = std::min(Start->Pos(), Stop->Pos());
    {
        TLockRaise Raise(this);
        SetDynStyleP(fParagraphs.get(), Start, Stop, Dyn, true, true);
    }
    ftmpnav1->SetPos(From);
    const int32_t FromPar = ftmpnav1->GetParNb();
    const int32_t ToPar = std::max(FromPar, std::max(Start->GetParNb(), Stop->GetParNb()));
    InvalidateNavs(&fNavigators, From, ToPar);
    // Runs after the raised lock is gone, so the count seen here is the caller's own. Under an
    // outer update lock the call is left out.
    if (fLockedCount == 0) EndModifications();
}

void TKestoMemo::ExpandCodesIn(int32_t From, int32_t To) {
    auto N = std::make_unique<TKestoNavigator>(this);
    N->SetPos(From);
    // The code in force at From may lie before it, so the search first goes backwards; the loop
    // then takes the codes from From up to To.
    if (N->BackToDyn(0)) ExpandDynCode(N.get());
    N->SetPos(From);
    while (N->ForwardToDyn(To)) {
        ExpandDynCode(N.get());
        // Moves past the code just expanded, so that the next search does not stop at it again;
        // when there is nowhere to go, the loop ends.
        if (!N->AdvanceDyn()) break;
    }
}

// Clears the whole run of one attribute around Pos, from the code that starts it to the next code.
// Without a code before it the run begins at 0, and without one after it the run ends with the
// text.
void TKestoMemo::ClearStyle(int32_t Pos) {
    Pos = std::clamp(Pos, 0, CharCount());
    // The attribute of the character at Pos: codes at Pos are in force there.
    ftmpnav1->SetPos(Pos);
    ftmpnav1->RightOfDyn();
    if (!ftmpnav1->GetDynInfo().IsActive()) return;
    TUpdateGuard Lock(this);
    auto A = std::make_unique<TKestoNavigator>(this);
    auto B = std::make_unique<TKestoNavigator>(this);
    A->SetPos(Pos);
    A->RightOfDyn();
    if (!A->BackToDyn(0)) A->SetPos(0);
    B->SetPos(Pos);
    B->RightOfDyn();
    if (B->ForwardToDyn(INT32_MAX))
        B->RightOfDyn();
    else
        B->SetPos(CharCount());
    // The codes at the run's edges are expanded before the default attribute is written over them,
    // as ClearStyleRange does for its range.
    ExpandCodesIn(A->Pos(), B->Pos());
    const int32_t From = A->Pos();
    SetDynStyleP(fParagraphs.get(), A.get(), B.get(), ksDefaultDynInfo, false, true);
    InvalidateNavs(&fNavigators, From, ParagraphCount() - 1);
}

void TKestoMemo::ClearStyleRange(int32_t FromRange, int32_t ToRange) {
    FromRange = std::clamp(FromRange, 0, CharCount());
    ToRange = std::clamp(ToRange, 0, CharCount());
    // The ends may come in either order; they are clamped first and then sorted.
    if (ToRange < FromRange) std::swap(FromRange, ToRange);
    TUpdateGuard Lock(this);
    ExpandCodesIn(FromRange, ToRange);
    auto A = std::make_unique<TKestoNavigator>(this);
    auto B = std::make_unique<TKestoNavigator>(this);
    A->SetPos(FromRange);
    B->SetPos(ToRange);
    SetDynStyleP(fParagraphs.get(), A.get(), B.get(), ksDefaultDynInfo, false, true);
    InvalidateNavs(&fNavigators, FromRange, ParagraphCount() - 1);
}

// ---- Dynamic text
// -------------------------------------------------------------------------------------

String TKestoMemo::DynText(int32_t Start, int32_t Stop) {
    // Returns the header, the attribute slots and then the plain text. For the range 10 to 20 with
    // one boundary at 15 there are two slots, at positions 0 and 5, and the result has 4 + 2 * 62
    // + 10 = 138 units.
    if (Stop < Start) std::swap(Start, Stop);
    Start = std::clamp(Start, 0, CharCount());
    Stop = std::clamp(Stop, 0, CharCount());
    if (Start == Stop) return String();
    // The paragraphs of the range are parsed first, because the attributes are read from the codes
    // that parsing produces.
    DoDynParse(GetParFromOffset(Start), GetParFromOffset(Stop), false);
    // The attribute in force at Start, then one per boundary passed on the way to Stop.
    std::vector<std::pair<DynInfoRec, int32_t>> Slots;
    auto N = std::make_unique<TKestoNavigator>(this);
    N->SetPos(Start);
    N->RightOfDyn();
    Slots.emplace_back(N->GetDynInfo(), 0);
    // The limit is Stop - 1 because a boundary at Stop would govern no character of the range.
    while (N->ForwardToDyn(Stop - 1)) {
        N->RightOfDyn();
        Slots.emplace_back(N->GetDynInfo(), N->Pos() - Start);
    }
    const String Text = GetTextPart(Start, Stop);
    const size_t n = Slots.size();
    String R(size_t(kDynHeaderUnits) + size_t(kDynSlotUnits) * n + Text.size(), u'\0');
    // The slot count is split over two units, low half first. Units 2 and 3 of the header stay
    // zero.
    R[0] = Char(uint32_t(n) & 0xFFFF);
    R[1] = Char(uint32_t(n) >> 16);
    uint8_t Bytes[kDynSlotUnits * 2];
    for (size_t k = 0; k < n; ++k) {
        // Cleared for each slot, so the bytes between the record and the position, and those after
        // it, come out as zero and equal ranges give equal strings.
        std::memset(Bytes, 0, sizeof Bytes);
        DynInfoRec Rec = Slots[k].first;
        // As a paragraph's start attribute the offset field is a reference count.
        Rec.DynOffset = 0;
        WriteDynRecord(Bytes, Rec);
        PutInt32(Bytes + kDynSlotPosByte, Slots[k].second);
        const size_t First = size_t(kDynHeaderUnits) + size_t(kDynSlotUnits) * k;
        for (int32_t u = 0; u < kDynSlotUnits; ++u)
            R[First + size_t(u)] = Char(Bytes[2 * u] | (Bytes[2 * u + 1] << 8));
    }
    std::copy(Text.begin(), Text.end(),
              R.begin() + ptrdiff_t(kDynHeaderUnits + kDynSlotUnits * int64_t(n)));
    return R;
}

// Replaces the range with the string's text and then lays its attributes over it. A malformed
// string raises before the text or the selection is touched, and the selection is carried across
// the change by navigators.
void TKestoMemo::SetDynText(int32_t Start, int32_t Stop, const String& DText) {
    if (DText.empty()) return;
    // The string is checked whole before anything changes.
    if (DText.size() < size_t(kDynHeaderUnits)) RaiseBadDynText();
    const int32_t n = int32_t(uint32_t(DText[0]) | (uint32_t(DText[1]) << 16));
    // A count with its top bit set turns negative in the conversion, so this one test refuses it
    // together with zero.
    if (n < 1) RaiseBadDynText();
    // Computed in 64 bits, since a large count times 62 would overflow 32 bits and could slip past
    // the length test.
    const int64_t TextAt = int64_t(kDynHeaderUnits) + int64_t(kDynSlotUnits) * n;
    if (TextAt > int64_t(DText.size())) RaiseBadDynText();
    const int32_t TextLen = int32_t(int64_t(DText.size()) - TextAt);
    const StringView Text(DText.data() + TextAt, size_t(TextLen));
    // The text is handed on below as a zero-terminated string, so an embedded zero would cut it
    // short and leave the slots pointing past its end.
    if (Text.find(Char(0)) != StringView::npos) RaiseBadDynText();
    std::vector<std::pair<DynInfoRec, int32_t>> Slots(static_cast<size_t>(n));
    uint8_t Bytes[kDynSlotUnits * 2];
    int32_t Prev = 0;
    for (int32_t k = 0; k < n; ++k) {
        ReadSlotBytes(DText, k, Bytes);
        const int32_t At = GetInt32(Bytes + kDynSlotPosByte);
        // Positions start at 0, do not go backwards and stay within the text. For ten characters
        // 0, 5, 5, 10 is accepted, while 0, 6, 4 is refused.
        if ((k == 0 && At != 0) || At < Prev || At > TextLen) RaiseBadDynText();
        Prev = At;
        Slots[size_t(k)] = {ReadDynRecord(Bytes), At};
    }

    if (Stop < Start) std::swap(Start, Stop);
    Start = std::clamp(Start, 0, CharCount());
    Stop = std::clamp(Stop, 0, CharCount());
    const int32_t Len = fSelLen;
    auto SelA = std::make_unique<TKestoNavigator>(this);
    auto SelB = std::make_unique<TKestoNavigator>(this);
    SelA->SetPos(std::min(fSelStart->Pos(), fSelStop->Pos()));
    SelB->SetPos(std::max(fSelStart->Pos(), fSelStop->Pos()));
    {
        TUpdateGuard Lock(this);
        // Two navigators mark the inserted text whatever happens to it on the way in.
        auto First = std::make_unique<TKestoNavigator>(this);
        auto Last = std::make_unique<TKestoNavigator>(this);
        First->SetPos(Start);
        Last->SetPos(Stop);
        Last->SetAdjustRight(true);
        SelectRange(Start, Stop);
        const String Plain(Text);
        SetSelTextBuf(Plain.c_str());
        const int32_t a = First->Pos(), b = Last->Pos();
        auto From = std::make_unique<TKestoNavigator>(this);
        auto To = std::make_unique<TKestoNavigator>(this);
        for (auto& [Rec, At] : Slots) {
            // The inserted text may have become shorter than the string's, so a slot is held to
            // its real end. One that lands on the end styles nothing and is skipped below.
            const int32_t p = std::min(a + At, b);
            const bool Active = Rec.IsActive();
            DynInfoRec Dyn = Rec;
            if (Active) {
                Dyn.Level = -1;
                Dyn.DynStyle &= uint8_t(~ksDynContentDependent);
            }
            From->SetPos(p);
            To->SetPos(b);
            // A slot is applied from its position to the end of the text, and the next one
            // overwrites the tail. With text at 100 to 110 and slots at 0 and 5, the first keeps
            // 100 to 105 and the second takes 105 to 110.
            if (p < b) SetDynStyleP(fParagraphs.get(), From.get(), To.get(), Dyn, Active, false);
        }
        InvalidateNavs(&fNavigators, a, ParagraphCount() - 1);
        SetSelLength(0);
        const int32_t ra = SelA->Pos(), rb = SelB->Pos();
        if (Len < 0) {
            SetSelStart(rb);
            SetSelLength(ra - rb);
        } else {
            SetSelStart(ra);
            SetSelLength(rb - ra);
        }
    }
}

// ---- Upper-case cache
// --------------------------------------------------------------------------------

PCChar TKestoMemo::GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) {
    // Keeps one contiguous upper-cased piece of one paragraph and reloads or extends it to cover
    // the request. The pointer returned leads into that shared buffer, so the next call may change
    // or move what it points to.
    if (!Par) Par = fParagraphs->getParPointers(ParNb);
    const int32_t PL = GetParLength(*Par);
    Start = std::clamp(Start, 0, PL);
    Len = std::clamp(Len, 0, PL - Start);
    const PCChar Src = Par->ParText;
    const auto Upper = [&](int32_t From, int32_t Count) {
        if (Count <= 0 || !Src) return String();
        return ksUpperCaseCopy(StringView(Src + From, size_t(Count)), fUpperCaseType);
    };
    const int32_t CachedEnd = fUpOffset + fUpLength;
    // A piece that merely touches the cached one can still be joined to it. With 10 to 20 cached,
    // a request for 20 to 25 appends five characters, while one starting at 21 reloads.
    if (fUpParNb != ParNb || Start + Len < fUpOffset || Start > CachedEnd) {
        // Upper-cased in place in the cache's own buffer: no allocation once it is large enough.
        if (Len > 0 && Src)
            fUpText.assign(Src + Start, size_t(Len));
        else
            fUpText.clear();
        if (!fUpText.empty()) ksUpperCaseProc(fUpperCaseType)(fUpText.data());
        fUpParNb = ParNb;
        fUpOffset = Start;
        fUpLength = Len;
    } else if (Start >= fUpOffset) {
        if (Start + Len > CachedEnd) {
            fUpText += Upper(CachedEnd, Start + Len - CachedEnd);
            fUpLength = Start + Len - fUpOffset;
        }
    } else {
        // Grows to the front and, where needed, to the back. With 10 to 20 cached, a request for 5
        // to 12 adds 5 to 10, and the length becomes max(7, 5 + 10) = 15.
        String Grown = Upper(Start, fUpOffset - Start);
        Grown += fUpText;
        if (Start + Len > CachedEnd) Grown += Upper(CachedEnd, Start + Len - CachedEnd);
        fUpText = std::move(Grown);
        fUpLength = std::max(Len, (fUpOffset - Start) + fUpLength);
        // Set after the length, which is worked out from the old offset.
        fUpOffset = Start;
    }
    // One unit more than the piece, so that an empty piece still has an address.
    if (fUpText.capacity() < size_t(fUpLength) + 1) fUpText.reserve(size_t(fUpLength) + 1);
    return fUpText.c_str() + (Start - fUpOffset);
}

// ---- Fonts
// ----------------------------------------------------------------------------------------------

void TKestoMemo::SetupFont(TFont* AFont, TKestoFontStyles Style) {
    AFont->Assign(Style.Contains(kfsAltFont) ? fAltFont.get() : Font());
    // Follows Assign because that brings along the source font's own style, which would otherwise
    // replace the one set here.
    AFont->SetStyle(TFontStyles::FromBits(uint8_t(Style.Bits() & 0x0F)));
}

}  // namespace kesto
