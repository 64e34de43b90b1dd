// A test highlighter for C sections with escapes: line comments, block comments across
// paragraphs, strings and characters in which a backslash escapes the next character.
// Its sections are numbered from SSBase, as every highlighter's.
#pragma once

#include "TestMemo.h"

namespace kesto::enginetest {

// FindStart inserts a record one level deeper than the one in force at Start, and FindStop later
// inserts a record that restores the state outside the section. The kind of section, 0 to 3 for
// line comment, block comment, string and character, is carried between them in KeyIndex as SSBase
// plus the kind.
class TCLexHighlighter : public TKestoHighlighter {
public:
    explicit TCLexHighlighter(TComponent* AOwner) : TKestoHighlighter(AOwner) {}

    int StartCalls = 0, StopCalls = 0, KeywordCalls = 0, FixCalls = 0;
    int32_t LastKeywordBase = -1, LastSSBase = -1;
    int LockDepthSeen = -1;  // update-lock depth of the calling control during the last call
    // While this is null, LockDepthSeen keeps its last value.
    TTestMemo* Watched = nullptr;

    // Lays no keywords; it only records the call, so a test can check when and with which base it
    // was made.
    void ApplyKeywordsList(TKestoNavigator*, TKestoNavigator*, int32_t KeywordBase) override {
        ++KeywordCalls;
        LastKeywordBase = KeywordBase;
        if (Watched) LockDepthSeen = Watched->LockDepth;
    }
    bool FixRange(TKestoNavigator*, TKestoNavigator*, int32_t, int32_t) override {
        ++FixCalls;
        return false;
    }

    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override {
        ++StartCalls;
        LastSSBase = SSBase;
        if (Watched) LockDepthSeen = Watched->LockDepth;
        const DynInfoRec rec = Start->DynAttr();
        const int c = DynToLevel(rec);
        // No section opens inside an application attribute or inside another section, so a quote
        // within a comment has no effect.
        if (IsAppAttribute(rec) || (c >= 0 && rec.KeyIndex[c] < -1)) return false;
        const int32_t parNb = Start->ParNumber();
        pParInfo par = Start->Par();
        const int32_t len = GetParLength(*par);
        PCChar t = par->ParText;
        const int32_t s = std::min(Start->ParOffset(), len), e = std::min(Stop->ParOffset(), len);
        // An opener must begin no later than the stop offset, but the second character of a
        // two-character one may lie beyond it.
        for (int32_t o = s; o <= e && o < len; ++o) {
            int i = -1, kl = 1;
            if (t[o] == u'/' && o + 1 < len && (t[o + 1] == u'/' || t[o + 1] == u'*')) {
                i = t[o + 1] == u'/' ? 0 : 1;
                kl = 2;
            } else if (t[o] == u'"') {
                i = 2;
            } else if (t[o] == u'\'') {
                i = 3;
            }
            if (i < 0) continue;
            DynInfoRec open = rec;
            open.DynStyle = ksDynLevelRecord | 0x02;
            open.Level = int8_t(c + 1);
            open.CollpsLevel = 0;
            open.CollpsState = {};
            open.Context = 11 + i;
            // The record was copied from the one in force, so deeper levels are cleared to keep
            // stale indexes out of the new section.
            for (int l = c + 2; l < 16; ++l) open.KeyIndex[l] = 0;
            open.KeyIndex[c + 1] = ksSSKeyIndex(SSBase + i);
            open.StartKlen = uint16_t(kl);
            open.StopKLen = uint16_t(i == 1 ? 2 : i == 0 ? 0 : 1);
            open.DynOffset = o;
            // Must come before ParExtra() is used, since the paragraph may not have its extra data
            // yet.
            SetParExtras(*par);
            auto& codes = par->ParExtra()->DynCodes;
            codes.insert(codes.begin() + ksFirstCodeAfter(*par, o), open);
            Stop->SetLocation(par, parNb, o + kl, par->StartOffset + o + kl, ksFirstCodeAfter(*par, o + kl), -1);
            return true;
        }
        return false;
    }

    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override {
        ++StopCalls;
        const DynInfoRec r = Start->DynAttr();
        const int c = DynToLevel(r);
        if (c < 0) return false;
        const int16_t v = r.KeyIndex[c];
        // Undoes the numbering of FindStart; an entry outside 0 to 3 isn't one of these sections
        // and is left alone.
        const int i = ksSSEntryOf(v) - SSBase;
        if (v >= 0 || i < 0 || i > 3) return false;
        const int32_t parNb = Start->ParNumber();
        pParInfo par = Start->Par();
        const int32_t len = GetParLength(*par);
        PCChar t = par->ParText;
        const int32_t s = std::min(Start->ParOffset(), len), e = std::min(Stop->ParOffset(), len);
        const int32_t dn = std::min(Start->DynNb(), GetDynCount(*par));
        int32_t openAt = -1;
        if (dn > 0) {
            const DynInfoRec& o = par->ParExtra()->DynCodes[size_t(dn - 1)];
            // Recognises the section's own opening record directly before Start. If it isn't
            // there, as when the section continues from an earlier paragraph, the text is read
            // from offset 0.
            if (o.Level == c && o.KeyIndex[c] == v && o.StartKlen > 0) openAt = o.DynOffset;
        }
        const int32_t openEnd = openAt < 0 ? 0 : openAt + (i < 2 ? 2 : 1);
        int32_t q = -1, L = 0;
        if (i == 1) {
            L = 2;
            for (int32_t k = std::max(openEnd, s - 1); k + 1 < len && k <= e; ++k)
                if (t[k] == u'*' && t[k + 1] == u'/') {
                    q = k;
                    break;
                }
        } else if (i >= 2) {
            L = 1;
            const Char quote = i == 2 ? u'"' : u'\'';
            // Scans from the opener rather than from s, because only then is it known which
            // characters are escaped. If s fell just behind a backslash, an escaped quote would
            // look like the end.
            for (int32_t k = openEnd; k < len; ++k) {
                if (t[k] == u'\\') {
                    ++k;
                } else if (t[k] == quote) {
                    // A closing quote beyond the stop offset leaves q at -1, so the section stays
                    // open for a later call.
                    if (k <= e) q = k;
                    break;
                }
            }
        }
        if (q < 0) {
            // Without a closer, a block comment goes on into the next paragraph. The other kinds
            // end at the paragraph's end with a closer of length 0, but only if the search reached
            // that far.
            if (i == 1 || e != len) return false;
            q = len;
            L = 0;
        }
        const int32_t end = q + L;
        auto& codes = [&]() -> TDynInfoArray& {
            SetParExtras(*par);
            return par->ParExtra()->DynCodes;
        }();
        codes.erase(codes.begin() + ksFirstCodeAtOrAfter(*par, q), codes.begin() + ksFirstCodeAfter(*par, end));
        // The erase above may have shortened the list, so dn is limited to its new size before
        // walking back.
        DynInfoRec close = OutsideOf(Start->KMemo()->IParList(), parNb, std::min(dn, int32_t(codes.size())), c, v);
        // A closing record has no opener length, which also keeps the opener test above from
        // taking it for a section start.
        close.StartKlen = 0;
        close.DynOffset = end;
        const int32_t at = ksFirstCodeAtOrAfter(*par, end);
        codes.insert(codes.begin() + at, close);
        // Stop lands behind the new closing record and Start stays before it.
        Stop->SetLocation(par, parNb, end, par->StartOffset + end, at + 1, -1);
        Start->SetLocation(par, parNb, s, par->StartOffset + s, std::min(dn, at), -1);
        return true;
    }

private:
    // Walking back from code Index of ParNb: the first record in force below level c.
    static DynInfoRec OutsideOf(TParagraphsList* L, int32_t ParNb, int32_t Index, int c, int16_t) {
        int32_t pn = ParNb, k = Index;
        pParInfo p = L->getParPointers(pn);
        for (;;) {
            const DynInfoRec& rec = ksRecordBefore(*p, k);
            // Stops at the first record below level c, or at the document's very first position,
            // where the walk has nowhere further to go.
            if (DynToLevel(rec) < c || (k == 0 && pn == 0)) return rec;
            if (k > 0) {
                --k;
            } else {
                p = L->getParPointers(--pn);
                k = GetDynCount(*p);
            }
        }
    }
};

}  // namespace kesto::enginetest
