// TParagraphsList: the text store and its one replace operation.
#include "support/store/ParagraphsList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "support/store/Navigator.h"

namespace kesto {

namespace {

constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();

inline bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }

// A piece of the inserted text between two breaks.
struct Piece {
    PCChar Text;
    int32_t Len;
};

// A run of characters copied into a new paragraph.
struct Segment {
    PCChar Text;
    int32_t Len;
};

// Everything a navigator caches, to put it back when a change is refused.
struct NavState {
    int32_t Pos, ParNb, Offset, DynNb, ParLine;
    pParInfo Par;
};

// Fills a record's text from segments: a buffer of n + n div 64 + 1 characters, NUL-terminated,
// or no buffer (null text) for an empty paragraph. The record owns its buffer.
void SetNewText(ParInfo& r, std::initializer_list<Segment> Segs) {
    int64_t n = 0;
    for (const Segment& s : Segs) n += s.Len;
    if (n > 0) {
        PChar b = ksStrAlloc(ksGrownBufSize(n));
        PChar q = b;
        for (const Segment& s : Segs) {
            if (s.Len > 0) std::memcpy(q, s.Text, size_t(s.Len) * sizeof(Char));
            q += s.Len;
        }
        *q = 0;
        r.ParText = b;
    } else {
        r.ParText = nullptr;
    }
    r.ParState.Include(kspOwnTextBuffer);
    SetParLength(r, int32_t(n));
}

// The first line of an unformatted paragraph of length n, for a record in extended form.
void ResetFirstLine(ParInfo& r) {
    if (!r.HasExtra()) return;
    pParExtraInfo x = r.ParExtra();
    TKestoFontStyles st = x->FirstLine.StartAttrib;
    x->FirstLine = LineInfo();
    x->FirstLine.Stop = x->ParLength;
    x->FirstLine.JustifyStart = x->ParLength;
    x->FirstLine.StartAttrib = st;
}

void ApplyCodes(TKestoFontStyles& S, PCChar Text, int32_t Len) {
    for (int32_t i = 0; i < Len; ++i) XORStyleCode(S, Text[i]);
}

// Walks records From .. Count-1 block by block, one addition per record.
template <typename F>
void WalkFrom(TParagraphsList& L, int32_t From, F&& f) {
    const int32_t n = L.Count();
    const int32_t per = L.ElementsPerBuffer();
    const size_t space = size_t(L.ElementSpace());
    int32_t i = From;
    while (i < n) {
        int32_t run = std::min(per - i % per, n - i);
        auto* p = reinterpret_cast<uint8_t*>(L.ParAt(i));
        for (int32_t j = 0; j < run; ++j, p += space) f(*reinterpret_cast<pParInfo>(p));
        i += run;
    }
}

}  // namespace

TParagraphsList::TParagraphsList() {
    SetElementSizes(int16_t(sizeof(ParInfo)), int16_t(alignof(ParInfo)));
    static_assert(offsetof(ParInfo, StartLine) == offsetof(ParInfo, StartOffset) + sizeof(int32_t));
    SetBlockRelativeFields(int16_t(offsetof(ParInfo, StartOffset)));
}

TParagraphsList::~TParagraphsList() { ReleaseAll(); }

void TParagraphsList::ReleaseRecords(int32_t From, int32_t To) {
    for (int32_t i = From; i < To; ++i) ReleaseParInfo(*ParAt(i));
}

void TParagraphsList::ReleaseAll() {
    ReleaseRecords(0, fCount);
    for (TBufferRecord& b : fBufferList) ksStrFree(b.Buf);
    fBufferList.clear();
}

void TParagraphsList::SetCount(int32_t n) {
    if (n < 0) n = 0;
    if (n < fCount) ReleaseRecords(n, fCount);
    TDynArray2::SetCount(n);
}

ParInfo TParagraphsList::GetItem(int32_t i) const { return *getParPointers(i); }

void TParagraphsList::SetItem(int32_t i, const ParInfo& Item) { *getParPointers(i) = Item; }

void TParagraphsList::ExtendMods(int32_t StartPar, int32_t StartLine, int32_t StopPar) {
    if (fModStopPar < fModStartPar) {
        fModStartPar = fCount;
        if (fCount > 0) {
            pParInfo last = ParAt(fCount - 1);
            fModStartLine = last->StartLine + GetLineCount(*last);
        } else {
            fModStartLine = 0;
        }
    }
    if (fModStartPar >= StartPar) {
        fModStartPar = StartPar;
        if (StartPar >= 0 && StartPar < fCount) fModStartLine = std::min(fModStartLine, ParAt(StartPar)->StartLine + StartLine);
    }
    if (fModStopPar < StopPar) fModStopPar = StopPar;
    if (fLastStartStopParsed >= StartPar) fLastStartStopParsed = StartPar - 1;
    fNoCompleteFormat = false;
}

void TParagraphsList::ResetMods() {
    fModStartLine = fTrueLineCount;
    fModStartPar = fCount;
    fModStopPar = -1;
    fModLinesOffset = 0;
}

// One pass over the rest of FromPar's block; later blocks only change their biases.
void TParagraphsList::UpdateOffsets(int32_t FromPar, int32_t OffChange) {
    ShiftBlockRelative(std::max(FromPar, 0), OffChange, 0);
}

void TParagraphsList::UpdateLines(int32_t FromPar, int32_t Change) { ShiftBlockRelative(std::max(FromPar, 0), 0, Change); }

void TParagraphsList::UpdateOffsetsLines(int32_t FromPar, int32_t OffChange, int32_t LineChange) {
    ShiftBlockRelative(std::max(FromPar, 0), OffChange, LineChange);
}

void TParagraphsList::MarkUnformatted() {
    WalkFrom(*this, 0, [](ParInfo& p) { p.ParState.Exclude(kspFormatted); });
    fUpdateStartPar = 0;
    fUpdateStopPar = fCount - 1;
}

void TParagraphsList::ClearHighlighting() {
    WalkFrom(*this, 0, [](ParInfo& p) {
        p.ParState -= TParStates{kspFormatted, kspSSDone, kspKeywDone};
        if (p.HasExtra()) {
            SetDynCount(p, 0);
            SetStartDynAttrib(p, nullptr, false);
        }
    });
    fLastStartStopParsed = -1;
}

void TParagraphsList::CleanUp() {
    for (int32_t i = 0; i < fCount; ++i) ReleaseParInfo(*ParAt(i));  // also clears BlockState
    fTextLen = 0;
    fVisibleLineCount = 0;
    fTrueLineCount = 0;
    fCount = 0;
    SetCapacity(4);
    for (TBufferRecord& b : fBufferList) ksStrFree(b.Buf);
    fBufferList.clear();
    fUpdateStopPar = -1;
}

void TParagraphsList::DropNavCaches(TKestoNavigator* Nav) {
    Nav->fDynNb = -1;
    Nav->fParLine = -1;
}

void InvalidateNavs(TList* List, int32_t FromPos, int32_t ToPar) {
    if (!List) return;
    for (void* item : List->List()) {
        auto* nav = static_cast<TKestoNavigator*>(item);
        if (nav && nav->IsLocated() && nav->Pos() >= FromPos && nav->CachedParNb() <= ToPar)
            TParagraphsList::DropNavCaches(nav);
    }
}

// ---------------------------------------------------------------------------------------
// InsertBuf

void TParagraphsList::InsertBuf(PCChar t, TKestoNavigator* Nav1, TKestoNavigator* Nav2, bool TrimSpaces,
                                bool CheckFormat, int32_t& LengthChange, int32_t& LinesChange, bool& RemovedDyn) {
    if (!Nav1 || !Nav2 || Nav1 == Nav2) throw Exception(ksInternalErrorMsg);
    const int32_t M = fCount;

    auto save = [](TKestoNavigator* n) {
        return NavState{n->fPos, n->fParNb, n->fOffset, n->fDynNb, n->fParLine, n->fPar};
    };
    auto restore = [](TKestoNavigator* n, const NavState& s) {
        n->fPos = s.Pos;
        n->fParNb = s.ParNb;
        n->fOffset = s.Offset;
        n->fDynNb = s.DynNb;
        n->fParLine = s.ParLine;
        n->fPar = s.Par;
        if (n->fNavLines) n->fNavLines->LLPar = s.Par;
    };
    const NavState saved1 = save(Nav1), saved2 = save(Nav2);

    // Both ends; an end on the LF of a break counts as the end of its paragraph.
    const int32_t P1 = Nav1->GetParNb();
    pParInfo par1 = getParPointers(P1);
    const int32_t len1 = GetParLength(*par1);
    if (Nav1->GetOffset() > len1) Nav1->setParOffset(len1);
    const int32_t P2 = Nav2->GetParNb();
    pParInfo par2 = getParPointers(P2);
    const int32_t len2 = GetParLength(*par2);
    if (Nav2->GetOffset() > len2) Nav2->setParOffset(len2);
    const int32_t O2 = Nav2->GetOffset();

    // 2. Length of t, and the style toggles it carries.
    TKestoFontStyles S;
    int64_t tLen = 0;
    if (t) {
        PCChar q = t;
        if (fStaticFormat)
            for (; *q; ++q) XORStyleCode(S, *q);
        else
            while (*q) ++q;
        tLen = q - t;
    }
    if (tLen > kMaxPos) {
        restore(Nav1, saved1);
        restore(Nav2, saved2);
        RaiseTextTooLong();
    }

    // 3. Pieces between breaks: CR or LF, a CR LF or LF CR pair being one break.
    Piece firstPiece{t, int32_t(tLen)};
    std::vector<Piece> more;  // pieces 1..k; empty in the common case of no break
    {
        int32_t start = 0;
        bool first = true;
        for (int32_t i = 0; i < int32_t(tLen);) {
            Char c = t[i];
            if (c == 13 || c == 10) {
                Piece p{t + start, i - start};
                if (first) {
                    firstPiece = p;
                    first = false;
                } else {
                    more.push_back(p);
                }
                Char partner = c == 13 ? Char(10) : Char(13);
                ++i;
                if (i < int32_t(tLen) && t[i] == partner) ++i;
                start = i;
            } else {
                ++i;
            }
        }
        if (!first) more.push_back(Piece{t + start, int32_t(tLen) - start});
    }
    const int32_t k = int32_t(more.size());
    auto piece = [&](int32_t m) -> Piece& { return m == 0 ? firstPiece : more[size_t(m - 1)]; };

    // 4. Trimming.
    if (TrimSpaces) {
        if (k > 0) {
            bool blank = true;
            for (int32_t i = 0; i < firstPiece.Len && blank; ++i) blank = IsBlank(firstPiece.Text[i]);
            if (blank) {
                int32_t o = Nav1->GetOffset();
                while (o > 0 && IsBlank(par1->ParText[o - 1])) --o;
                if (o != Nav1->GetOffset()) Nav1->setParOffset(o);
            }
        }
        for (int32_t m = 0; m <= k; ++m) {
            if (m == k && O2 != len2) break;
            Piece& p = piece(m);
            while (p.Len > 0 && IsBlank(p.Text[p.Len - 1])) --p.Len;
        }
    }

    // 5. The values of both ends.
    const int32_t O1 = Nav1->GetOffset();
    const int32_t Pos1 = Nav1->Pos();
    const int32_t D = Nav2->Pos() - Pos1;
    const int32_t L1 = Nav1->GetParLine();
    const int32_t L2 = Nav2->GetParLine();
    const int32_t dynCount1 = GetDynCount(*par1);
    const int32_t DynNb1 = std::clamp(Nav1->GetDynNb(), 0, dynCount1);
    const DynInfoRec A1 = DynNb1 == 0 ? *GetStartDynAttrib(*par1) : GetDynArray(*par1)[size_t(DynNb1 - 1)];
    Nav2->RightOfDyn();
    const int32_t dynCount2 = GetDynCount(*par2);
    const int32_t DynNb2 = std::clamp(Nav2->GetDynNb(), 0, dynCount2);

    // 6. The removed range: style toggles and dynamic codes.
    if (fStaticFormat) {
        if (P1 == P2) {
            ApplyCodes(S, par1->ParText + O1, O2 - O1);
        } else {
            ApplyCodes(S, par1->ParText + O1, len1 - O1);
            for (int32_t i = P1 + 1; i < P2; ++i) {
                pParInfo p = ParAt(i);
                ApplyCodes(S, p->ParText, GetParLength(*p));
            }
            ApplyCodes(S, par2->ParText, O2);
        }
    }
    RemovedDyn = false;
    if (P2 > P1) {
        if (dynCount1 > DynNb1) RemovedDyn = true;
        for (int32_t i = P1 + 1; i < P2 && !RemovedDyn; ++i)
            if (GetDynCount(*ParAt(i)) > 0) RemovedDyn = true;
        if (DynNb2 > 0) RemovedDyn = true;
    } else if (DynNb2 > DynNb1) {
        RemovedDyn = true;
    }

    // 7. Compensating codes, so that the text after the range keeps its style.
    Char C[5];
    int32_t cl = 0;
    if (CheckFormat && !S.Empty()) {
        if (S.Contains(kfsUnderline)) C[cl++] = 21;
        if (S.Contains(kfsItalic)) C[cl++] = 1;
        if (S.Contains(kfsBold)) C[cl++] = 2;
        if (S.Contains(kfsHighlight)) C[cl++] = 3;
        if (S.Contains(kfsAltFont)) C[cl++] = 4;
    }

    // Sizes, in 64 bits, before anything changes.
    {
        int64_t change = int64_t(cl) - D;
        bool ok = true;
        auto fits = [&](int64_t n) {
            if (n + n / 64 + 1 > kMaxPos) ok = false;
        };
        if (P1 == P2 && k == 0) {
            change += firstPiece.Len;
            fits(int64_t(len1) + change);
        } else {
            change += firstPiece.Len;
            for (int32_t m = 1; m <= k; ++m) change += int64_t(piece(m).Len) + 2;
            if (k == 0) {
                fits(int64_t(O1) + firstPiece.Len + cl + (len2 - O2));
            } else {
                fits(int64_t(O1) + firstPiece.Len);
                for (int32_t m = 1; m < k; ++m) fits(piece(m).Len);
                fits(int64_t(piece(k).Len) + cl + (len2 - O2));
            }
        }
        if (int64_t(fTextLen) + change > kMaxPos) ok = false;
        if (!ok) {
            restore(Nav1, saved1);
            restore(Nav2, saved2);
            RaiseTextTooLong();
        }
    }

    // 1. The change starts here.
    fModified = true;
    ExtendMods(P1, L1, P2);

    int32_t V = 0;
    if (P2 == P1 && k == 0) {
        // 8. Inside one paragraph.
        LinesChange = 0;
        const int32_t pl = firstPiece.Len;
        LengthChange = pl + cl - (O2 - O1);
        const int32_t N = len1 + LengthChange;
        MakeOwnTextBuffer(this, P1, par1);
        const bool wasExtended = par1->HasExtra();
        if (wasExtended) {
            TDynInfoArray& codes = par1->ParExtra()->DynCodes;
            for (size_t i = size_t(DynNb2); i < codes.size(); ++i) codes[i].DynOffset += LengthChange;
            if (DynNb1 < DynNb2) codes.erase(codes.begin() + DynNb1, codes.begin() + DynNb2);
        }
        PChar old = par1->ParText;
        const int32_t B = ksStrBufSize(old);
        const int32_t dst = O1 + pl + cl;
        const int32_t tail = len1 - O2;
        PChar buf;
        if (N < B && int64_t(B) < int64_t(N) + N / 8) {
            std::memmove(old + dst, old + O2, size_t(tail + 1) * sizeof(Char));
            buf = old;
        } else if (N >= 1) {
            buf = ksStrAlloc(ksGrownBufSize(N));
            if (O1 > 0) std::memcpy(buf, old, size_t(O1) * sizeof(Char));
            if (tail > 0) std::memcpy(buf + dst, old + O2, size_t(tail) * sizeof(Char));
            buf[N] = 0;
            ksStrFree(old);
        } else {
            ksStrFree(old);
            buf = nullptr;
        }
        par1->ParText = buf;
        if (N > 0) {
            if (pl > 0) std::memcpy(buf + O1, firstPiece.Text, size_t(pl) * sizeof(Char));
            if (cl > 0) std::memcpy(buf + O1 + pl, C, size_t(cl) * sizeof(Char));
        }
        SetParLength(*par1, N);
        if (par1->HasExtra()) {
            pParExtraInfo x = par1->ParExtra();
            if (!wasExtended) {
                // Extended just now by its length: its one line is the implied one of the
                // old text, adjusted below like any other.
                x->FirstLine.Stop = len1;
                x->FirstLine.JustifyStart = len1;
            }
            auto line = [x](int32_t l) -> LineInfo& { return l == 0 ? x->FirstLine : x->Lines[size_t(l - 1)]; };
            const int32_t count = int32_t(x->Lines.size()) + 1;
            const int32_t l1 = std::clamp(L1, 0, count - 1);
            const int32_t l2 = std::clamp(L2, l1, count - 1);
            // A justification offset of a touched line stays on its character: one after
            // the range moves with it, a line start stays the line's start, one inside the
            // range goes to the range's new end. A line kept by the formatter's early stop
            // is then justified from the right place, and a last line that grew (offset at
            // the old length) does not turn justified.
            const int32_t newEnd = O1 + pl + cl;
            auto justifyStart = [&](int32_t js, int32_t oldStart, int32_t newStart) {
                if (js >= O2) return js + LengthChange;
                if (js == oldStart) return newStart;
                return js < O1 ? js : newEnd;
            };
            const int32_t stop1 = l1 < l2 ? newEnd : line(l1).Stop + LengthChange;
            line(l1).Stop = stop1;
            line(l1).JustifyStart = justifyStart(line(l1).JustifyStart, line(l1).Start, line(l1).Start);
            for (int32_t l = l1 + 1; l < l2; ++l) line(l).Start = line(l).Stop = line(l).JustifyStart = stop1;
            if (l1 < l2) {
                line(l2).JustifyStart = justifyStart(line(l2).JustifyStart, line(l2).Start, stop1);
                line(l2).Start = stop1;
                line(l2).Stop += LengthChange;
            }
            for (int32_t l = l2 + 1; l < count; ++l) {
                line(l).Start += LengthChange;
                line(l).Stop += LengthChange;
                line(l).JustifyStart += LengthChange;
            }
            fNoCompleteFormat = true;
            if (RemovedDyn) {
                x->Lines.resize(size_t(l1));
                line(l1).Stop = N;
                line(l1).JustifyStart = N;  // now the last line: not justified
                LinesChange = l1 + 1 - count;
                V = par1->ParState.Contains(kspHidden) ? 0 : LinesChange;
                fNoCompleteFormat = false;
            }
        }
        // 12, 13.
        if (LengthChange != 0 || V != 0) {
            if (V != 0)
                UpdateOffsetsLines(P1 + 1, LengthChange, V);
            else
                UpdateOffsets(P1 + 1, LengthChange);
        }
        fModLinesOffset += V;
        fTextLen += LengthChange;
        fTrueLineCount += LinesChange;
        fVisibleLineCount += V;
        // 14.
        Nav2->SetLocation(par1, P1, O1 + D + LengthChange, Pos1 + D + LengthChange, DynNb1, -1);
        return;
    }

    // 9. Several paragraphs.
    LinesChange = k + 1;
    V = k + 1;
    std::vector<ParInfo> nr(size_t(k) + 1);
    const TParStates hidden1 = par1->ParState * TParStates{kspHidden};
    const int32_t Lv = GetParLevel(*par1);

    // 9.2 First new paragraph. Without a break it also takes the tail of P2, so it counts as
    // parsed, and as having its keywords, only where both parts were: a tail not yet done
    // would otherwise never be highlighted. Sections parsed again throw away the keyword
    // occurrences laid inside them, so an unparsed tail owes its keywords too.
    ParInfo& first = nr[0];
    TParStates done = par1->ParState * TParStates{kspSSDone, kspKeywDone};
    if (k == 0 && P2 > P1) {
        if (!par2->ParState.Contains(kspSSDone)) done = TParStates{};
        if (!par2->ParState.Contains(kspKeywDone)) done.Exclude(kspKeywDone);
    }
    first.ParState = TParStates{kspOwnTextBuffer} + (par1->ParState * TParStates{kspNoWrap, kspHidden}) + done;
    int32_t Pl = 0;
    const Segment tail2{par2->ParText ? par2->ParText + O2 : nullptr, len2 - O2};
    if (k == 0) {
        SetNewText(first, {{par1->ParText, O1}, {firstPiece.Text, firstPiece.Len}, {C, cl}, tail2});
        Pl = O1 + firstPiece.Len;
    } else {
        SetNewText(first, {{par1->ParText, O1}, {firstPiece.Text, firstPiece.Len}});
    }
    if (DynNb1 > 0) {
        std::span<DynInfoRec> c1 = GetDynArray(*par1);
        SetParDyns(first, TDynInfoArray(c1.begin(), c1.begin() + DynNb1));
    }
    SetStartDynAttrib(first, GetStartDynAttrib(*par1), false);
    if (fStaticFormat) SetStartAttrib(first, GetStartAttrib(*par1));
    LengthChange = firstPiece.Len;

    // 9.3 Middle pieces, 9.4 the last one.
    for (int32_t m = 1; m < k; ++m) {
        nr[size_t(m)].ParState = TParStates{kspOwnTextBuffer} + hidden1;
        SetNewText(nr[size_t(m)], {{piece(m).Text, piece(m).Len}});
        LengthChange += piece(m).Len + 2;
    }
    ParInfo& last = nr[size_t(k)];
    if (k > 0) {
        last.ParState = TParStates{kspOwnTextBuffer} + hidden1;
        Pl = piece(k).Len;
        SetNewText(last, {{piece(k).Text, Pl}, {C, cl}, tail2});
        LengthChange += Pl + 2;
    }
    if (DynNb2 < dynCount2) {
        std::span<DynInfoRec> c2 = GetDynArray(*par2);
        TDynInfoArray codes = GetDynArray(last).empty() ? TDynInfoArray() : last.ParExtra()->DynCodes;
        for (int32_t i = DynNb2; i < dynCount2; ++i) {
            DynInfoRec r = c2[size_t(i)];
            r.DynOffset = r.DynOffset - O2 + Pl + cl;
            codes.push_back(r);
        }
        SetParDyns(last, std::move(codes));
    }
    LengthChange += cl - D;

    // 9.5, 9.6 Update window.
    const int32_t delta = k - (P2 - P1);
    if (P1 < fUpdateStartPar) fUpdateStartPar = P2 < fUpdateStartPar ? fUpdateStartPar + delta : P1;
    if (P1 < fUpdateStopPar && P2 < fUpdateStopPar)
        fUpdateStopPar += delta;
    else
        fUpdateStopPar = P1 + k;

    // 9.7 Block levels of the new paragraphs.
    const int32_t startLevel1 = kssGetParBlockStartLevel(*par1);
    if (!par1->ParState.Contains(kspHidden))
        for (int32_t l = startLevel1 + 1; l <= Lv; ++l) SetParCollapsed(*par1, l, false);
    const TBlockStates BS = par1->BlockState - TBlockStates{ksbEndBlock};
    const uint32_t collapsed1 = par1->HasExtra() ? par1->ParExtra()->BlocksCollapsed : 0;
    {
        int32_t off = par1->StartOffset;
        int32_t line = par1->StartLine;
        for (int32_t m = 0; m <= k; ++m) {
            ParInfo& r = nr[size_t(m)];
            r.BlockState = BS;
            r.StartOffset = off;
            r.StartLine = line;
            off += GetParLength(r) + 2;
            if (r.ParState.Contains(kspHidden))
                --V;
            else
                ++line;
            if (Lv > 1) {
                SetParExtras(r);
                r.ParExtra()->BlocksCollapsed = collapsed1;
            }
            SetParBlockStartLevel(r, m == 0 ? startLevel1 : Lv);
        }
        SetParObject(first, GetParObject(*par1));
    }

    // 9.8 The old paragraphs' lines and the level the block structure continues at.
    const int32_t endLevel2 = kssGetParBlockEndLevel(*par2);
    int32_t K = std::min(Lv, endLevel2);
    for (int32_t i = P1; i <= P2; ++i) {
        pParInfo p = ParAt(i);
        int32_t lc = GetLineCount(*p);
        LinesChange -= lc;
        if (!p->ParState.Contains(kspHidden)) V -= lc;
        K = std::min(K, GetParLevel(*p));
    }

    // 11. Start attributes of the new paragraphs after the first.
    if (k > 0) {
        pDynInfoRec dyn = &ksDefaultDynInfo;
        if (DynNb1 == 0)
            dyn = GetStartDynAttrib(first);
        else if (A1.IsActive())
            dyn = NewSharedDynAttrib(A1);
        TKestoFontStyles st;
        if (fStaticFormat) {
            st = GetStartAttrib(first);
            ApplyCodes(st, first.ParText, GetParLength(first));
        }
        for (int32_t m = 1; m <= k; ++m) {
            ParInfo& r = nr[size_t(m)];
            SetStartAttrib(r, st);
            SetStartDynAttrib(r, dyn, false);
            if (fStaticFormat) ApplyCodes(st, r.ParText, GetParLength(r));
        }
    }
    for (ParInfo& r : nr) ResetFirstLine(r);

    // 9.10 The last new paragraph ends the blocks down to K.
    SetParBlockEndLevel(last, K);

    // 9.9 The paragraph after the range continues at level K.
    if (K < endLevel2 && P2 + 1 < M) {
        pParInfo q = ParAt(P2 + 1);
        SetParBlockStartLevel(*q, K);
        if (!q->ParState.Contains(kspHidden)) {
            ++fModStopPar;
        } else if (!kssGetParCollapsed(*q, K)) {
            int32_t lc = GetLineCount(*q);
            q->ParState.Exclude(kspHidden);
            ++fModStopPar;
            V += lc;
            q->StartLine -= lc;
        }
    }

    // 9.8 Release the old paragraphs, 9.11 put the new records in place.
    ReleaseRecords(P1, P2 + 1);
    const int32_t newCount = M + delta;
    if (newCount > fCapacity) SetCapacity(newCount);
    MoveRecords(P1 + k + 1, P2 + 1, M - P2 - 1);
    fCount = newCount;
    for (int32_t m = 0; m <= k; ++m) *ParAt(P1 + m) = nr[size_t(m)];
    if (int64_t(fCount) + fCount / 16 + 8 < fCapacity) SetCapacity(fCount + fCount / 32 + 4);

    // 12, 13.
    if (LengthChange != 0 || V != 0) {
        if (V != 0)
            UpdateOffsetsLines(P1 + k + 1, LengthChange, V);
        else
            UpdateOffsets(P1 + k + 1, LengthChange);
    }
    fModLinesOffset += V;
    fModStopPar += delta;
    fTextLen += LengthChange;
    fTrueLineCount += LinesChange;
    fVisibleLineCount += V;

    // 11, 14. Nav1 keeps its place in the first new paragraph (its record slot and codes
    // before it are unchanged); its line is recomputed on use.
    pParInfo firstSlot = ParAt(P1);
    Nav1->SetLocation(firstSlot, P1, O1, Pos1, DynNb1, -1);
    if (k > 0)
        Nav2->SetLocation(ParAt(P1 + k), P1 + k, Pl + cl, Pos1 + D + LengthChange, 0, 0);
    else
        Nav2->SetLocation(firstSlot, P1, O1 + D + LengthChange, Pos1 + D + LengthChange, DynNb1, -1);

    // Other navigators in the first paragraph cached lines and codes of the old record.
    if (TKestoMemoBase* memo = Nav1->KMemo()) {
        for (void* item : memo->INavigators()->List()) {
            auto* nav = static_cast<TKestoNavigator*>(item);
            if (nav && nav != Nav1 && nav != Nav2 && nav->IsLocated() && nav->CachedParNb() == P1) DropNavCaches(nav);
        }
    }
}

}  // namespace kesto
