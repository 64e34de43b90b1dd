// Shared helpers of the store tests: a control base that owns a store and its navigators,
// text in and out, and the checks of the store's invariants.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"

namespace kesto::storetest {

// Printable ASCII is kept and other characters appear as their number, so "a" followed by CR LF
// becomes a<13><10>. A real '<' is not escaped, so the result cannot be parsed back.
inline std::string Show(StringView s) {
    std::string r;
    for (Char c : s) {
        if (c >= 32 && c < 127)
            r.push_back(char(c));
        else
            r.append(1, '<').append(std::to_string(int(c))).append(1, '>');
    }
    return r;
}

inline String ParString(const ParInfo& p) {
    int32_t n = GetParLength(p);
    // The length is passed explicitly because only buffers the paragraph owns are known to end in
    // NUL. An empty paragraph may have a null ParText, so it is not touched.
    return n > 0 ? String(p.ParText, size_t(n)) : String();
}

// The whole text, each paragraph break as CR LF.
inline String StoreText(TParagraphsList& s) {
    String r;
    for (int32_t i = 0; i < s.Count(); ++i) {
        // Breaks stand between paragraphs, not after the last, which matches fTextLen: three
        // paragraphs give two breaks.
        if (i > 0) r += u"\r\n";
        r += ParString(*s.ParAt(i));
    }
    return r;
}

struct Replace {
    int32_t LengthChange = 0;
    int32_t LinesChange = 0;
    bool RemovedDyn = false;
};

class StoreTest : public ::testing::Test {
protected:
    StoreTest() : Memo(std::make_unique<TKestoMemoBase>(nullptr)) {
        // The navigators belong to the control, so the raw pointers are valid as long as Memo is
        // and must not be deleted here.
        Nav1 = new TKestoNavigator(Memo.get());
        Nav2 = new TKestoNavigator(Memo.get());
    }
    ~StoreTest() override = default;  // the control frees its navigators

    TParagraphsList& Store() { return *Memo->IParList(); }

    // Replaces [From, To) (positions) by t.
    Replace Put(int32_t From, int32_t To, const String& t, bool Trim = false, bool Check = false) {
        // Positions count a paragraph break as two characters: in "ab", break, "cd" the second
        // paragraph starts at 4.
        Nav1->SetPos(From);
        Nav2->SetPos(To);
        Replace r;
        // No length is passed, so t ends at its first NUL.
        Store().InsertBuf(t.c_str(), Nav1, Nav2, Trim, Check, r.LengthChange, r.LinesChange, r.RemovedDyn);
        return r;
    }
    void SetText(const String& t) {
        Put(0, Store().fTextLen, t);
        Store().ResetMods();
    }
    String Text() { return StoreText(Store()); }
    pParInfo Par(int32_t i) { return Store().getParPointers(i); }
    String ParText(int32_t i) { return ParString(*Par(i)); }

    // A code at Offset of paragraph ParNb carrying Id in its Context.
    void AddCode(int32_t ParNb, int32_t Offset, int32_t Id, uint8_t Style = ksDynActive) {
        pParInfo p = Par(ParNb);
        // The codes live in the extended part, so it must exist before DynCodes is reached.
        SetParExtras(*p);
        TDynInfoArray& c = p->ParExtra()->DynCodes;
        DynInfoRec r;
        r.DynOffset = Offset;
        r.DynStyle = Style;
        r.Context = Id;
        size_t i = 0;
        while (i < c.size() && c[i].DynOffset <= Offset) ++i;
        // The scan passes codes at the same offset, so a new one goes behind them: adding offset 5
        // to 2, 5, 8 inserts at index 2. This keeps the ascending order that CheckStore requires.
        c.insert(c.begin() + std::ptrdiff_t(i), r);
        // Later codes have moved by one index, so the navigators are invalidated over the whole
        // range of positions.
        InvalidateNavs(Memo->INavigators(), 0, INT32_MAX);
    }
    std::vector<std::pair<int32_t, int32_t>> Codes(int32_t ParNb) {  // (offset, id)
        std::vector<std::pair<int32_t, int32_t>> r;
        for (const DynInfoRec& c : GetDynArray(*Par(ParNb))) r.emplace_back(c.DynOffset, c.Context);
        return r;
    }

    std::unique_ptr<TKestoMemoBase> Memo;
    TKestoNavigator* Nav1;
    TKestoNavigator* Nav2;
};

// The invariants every store operation keeps. Returns an empty string when they hold.
inline std::string CheckStore(TParagraphsList& s) {
    std::string err;
    auto fail = [&](int32_t i, const std::string& what) {
        // Only the first failure is kept, as later ones are often just its consequences.
        if (err.empty()) err = "paragraph " + std::to_string(i) + ": " + what;
    };
    // The sums are 64 bits wide, so the checker itself does not overflow where the store's own
    // 32-bit totals might.
    int64_t off = 0, line = 0, trueLines = 0, visLines = 0;
    std::vector<std::pair<pDynInfoRec, int32_t>> refs;
    for (int32_t i = 0; i < s.Count(); ++i) {
        ParInfo& p = *s.ParAt(i);
        const int32_t len = GetParLength(p);
        if (p.StartOffset != off) fail(i, "StartOffset " + std::to_string(p.StartOffset) + " expected " + std::to_string(off));
        if (p.StartLine != line) fail(i, "StartLine " + std::to_string(p.StartLine) + " expected " + std::to_string(line));
        const int32_t lc = GetLineCount(p);
        trueLines += lc;
        // Hidden paragraphs count in the true total but take up no visible lines. With 2, 3
        // (hidden) and 1 lines, StartLine runs 0, 2, 2 and the totals are 6 true and 3 visible.
        if (!p.ParState.Contains(kspHidden)) {
            visLines += lc;
            line += lc;
        }
        // Hidden or not, each paragraph takes its length plus 2 for the break.
        off += len + 2;
        if (len >= 0xFFFF && !p.HasExtra()) fail(i, "long paragraph not extended");
        if (p.ParState.Contains(kspOwnTextBuffer)) {
            if (len == 0 && p.ParText) fail(i, "empty own paragraph with a buffer");
            if (len > 0) {
                if (!p.ParText)
                    fail(i, "no buffer");
                else if (ksStrBufSize(p.ParText) < len + 1)
                    fail(i, "buffer too small");
                else if (p.ParText[len] != 0)
                    fail(i, "buffer not NUL-terminated");
            }
        }
        for (int32_t c = 0; len > 0 && p.ParText && c < len; ++c)
            if (p.ParText[c] == 13 || p.ParText[c] == 10 || p.ParText[c] == 0) fail(i, "break or NUL inside the text");
        if (p.HasExtra()) {
            const ParExtraInfo* x = p.ParExtra();
            int32_t prev = 0;
            for (const DynInfoRec& c : x->DynCodes) {
                // Equal offsets are allowed, and so is a code at the very end, at offset len.
                if (c.DynOffset < prev || c.DynOffset > len) fail(i, "code offset out of order or range");
                prev = c.DynOffset;
            }
            // Lines: contiguous from 0 to the length; each justifies from inside itself,
            // the last one not at all.
            int32_t start = 0;
            for (int32_t l = 0; l < lc; ++l) {
                const LineInfo& li = l == 0 ? x->FirstLine : x->Lines[size_t(l - 1)];
                if (li.Start != start || li.Stop < li.Start) fail(i, "line " + std::to_string(l) + " not contiguous");
                const bool inside = l == lc - 1 ? li.JustifyStart >= len
                                                : li.JustifyStart >= li.Start && li.JustifyStart <= li.Stop;
                if (!inside) fail(i, "line " + std::to_string(l) + " justifies from " + std::to_string(li.JustifyStart));
                start = li.Stop;
            }
            if (start != len) fail(i, "last line does not end at the length");
            pDynInfoRec a = x->StartDynAttrib;
            if (!a) fail(i, "null start attribute");
            if (a && a != &ksDefaultDynInfo) {
                if (!a->IsActive()) fail(i, "inactive shared start attribute");
                bool found = false;
                // Counts how many paragraphs point at each shared record, to be compared below
                // with the count the record keeps in DynOffset. The default record is left out
                // because it is not counted.
                for (auto& r : refs)
                    if (r.first == a) {
                        ++r.second;
                        found = true;
                    }
                if (!found) refs.emplace_back(a, 1);
            }
        }
    }
    for (auto& r : refs)
        if (r.first->DynOffset != r.second)
            fail(-1, "start attribute count " + std::to_string(r.first->DynOffset) + " but " + std::to_string(r.second) +
                         " paragraphs");
    // The last paragraph has no break, hence the minus 2: lengths 3 and 4 add up to 11, and the
    // text length is 9.
    if (s.Count() > 0 && s.fTextLen != off - 2) fail(-1, "fTextLen " + std::to_string(s.fTextLen) + " expected " + std::to_string(off - 2));
    if (s.fTrueLineCount != trueLines) fail(-1, "fTrueLineCount");
    if (s.fVisibleLineCount != visLines) fail(-1, "fVisibleLineCount");
    return err;
}

// The running style chain: each paragraph starts with the style the previous one ends in.
inline std::string CheckStyleChain(TParagraphsList& s) {
    TKestoFontStyles st;
    for (int32_t i = 0; i < s.Count(); ++i) {
        ParInfo& p = *s.ParAt(i);
        if (!s.fStaticFormat) {
            // Without static formatting the codes are not followed, and each paragraph must start
            // with an empty style.
            if (!GetStartAttrib(p).Empty()) return "paragraph " + std::to_string(i) + ": start style without static formatting";
            continue;
        }
        // The first paragraph may start in any style, as nothing comes before it.
        if (i > 0 && !(GetStartAttrib(p) == st)) return "paragraph " + std::to_string(i) + ": start style breaks the chain";
        st = GetStartAttrib(p);
        // Each code toggles its style bit, so one code 2 in a paragraph hands the changed bit on
        // to the next, while two of them cancel out.
        for (int32_t c = 0; c < GetParLength(p); ++c) XORStyleCode(st, p.ParText[c]);
    }
    return {};
}

}  // namespace kesto::storetest
