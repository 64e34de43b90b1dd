// A control stand-in for the engine tests: a TKestoMemoBase with the engine's host
// interface, its own keyword and start-stop lists, an update lock that counts pipeline
// runs, and text editing through the store.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/highlight/DynStyles.h"
#include "support/highlight/Highlighter.h"
#include "support/highlight/KeywordApply.h"
#include "support/highlight/KeywordList.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/highlight/StartStopKeyList.h"
#include "support/highlight/StartStopParser.h"

namespace kesto::enginetest {

// Real C++ text: headers of the compiler's library, up to MaxBytes bytes.
inline String ReadHeaders(size_t MaxBytes) {
    // The order matters: reading stops at the file that reaches MaxBytes, so a small limit takes
    // text from the first names alone.
    static const char* files[] = {"bits/stl_vector.h", "bits/basic_string.h", "bits/stl_algo.h",
                                  "bits/shared_ptr_base.h", "bits/regex_compiler.tcc", "bits/locale_facets.tcc",
                                  "bits/stl_tree.h", "bits/hashtable.h", "bits/chrono.h", "bits/ranges_base.h"};
    std::string all;
    for (const char* f : files) {
        // Binary mode keeps line breaks as they stand in the file. A header that can't be opened
        // is skipped, so the result may be short or empty, and a test that needs real text has to
        // check its size.
        std::ifstream in(std::string("/usr/include/c++/12/") + f, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
        if (all.size() >= MaxBytes) break;
    }
    // The limit counts UTF-8 bytes and is applied before the conversion, so the returned String
    // can hold fewer characters than MaxBytes.
    if (all.size() > MaxBytes) all.resize(MaxBytes);
    return Utf8ToString(all);
}

// Word delimiters of a C-like language: blanks and punctuation.
inline TksCharSet CDelimiters() { return ksCharSet(u" \t!\"#%&'()*+,-./:;<=>?@[\\]^`{|}~"); }

class TTestMemo : public TKestoMemoBase, public IksHighlightHost {
public:
    TTestMemo() : TKestoMemoBase(nullptr) {
        SetDelimiters(CDelimiters());
        fNav1 = new TKestoNavigator(this);
        fNav2 = new TKestoNavigator(this);
    }
    // Takes the control off the highlighter's list while the members and the base still exist,
    // since SetHighlighter also calls ReApplyKeywords. The highlighter is not owned and must
    // outlive the control.
    ~TTestMemo() override { SetHighlighter(nullptr); }

    TKeywordList* Keywords() override { return fKeys.get(); }
    TStartStopKeyList* StartStopKeys() override { return fSS.get(); }
    TKestoHighlighter* Highlighter() override { return fHL; }
    void SetHighlighter(TKestoHighlighter* Value) override {
        // Setting the same highlighter again neither registers the control twice nor counts in
        // ReApplies.
        if (Value == fHL) return;
        // Remove and Add must be given the same pointer. With two bases the IksHighlightHost part
        // can have another address than the object itself, hence the cast in both calls.
        if (fHL) fHL->MemoList()->Remove(static_cast<IksHighlightHost*>(this));
        fHL = Value;
        if (fHL) fHL->MemoList()->Add(static_cast<IksHighlightHost*>(this));
        ReApplyKeywords();
    }
    // Only clears: no parse is started here, so a caller that wants codes again has to run one
    // afterwards.
    void ReApplyKeywords() override {
        ++ReApplies;
        IParList()->ClearHighlighting();
        InvalidateNavigators(0);
    }
    void BeginUpdate() override { ++LockDepth; }
    void EndUpdate() override {
        // Only the outermost EndUpdate counts a run: two BeginUpdate calls and two EndUpdate calls
        // take the depth 1, 2, 1, 0 and add one to PipelineRuns. An EndUpdate without a lock does
        // nothing.
        if (LockDepth > 0 && --LockDepth == 0) ++PipelineRuns;
    }
    void ExpandDynCode(TKestoNavigator* At) override {
        ++Expands;
        // Keeps the depth at the moment of the call, so a test can tell whether the expansion came
        // inside an update lock.
        ExpandLockDepth = LockDepth;
        pParInfo p = At->Par();
        const int32_t dn = At->DynNb();
        // An index equal to the code count or above it has no code to expand; the call has still
        // been counted.
        if (dn < GetDynCount(*p)) p->ParExtra()->DynCodes[size_t(dn)].CollpsState.Exclude(ksdCollapsed);
    }
    // The pointer returned leads into fUp and holds only until the next call. ParNb is used only
    // when Par is null, and Start and Len must lie within the paragraph, as nothing here checks
    // them.
    PCChar GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) override {
        if (!Par) Par = IParList()->getParPointers(ParNb);
        fUp = ksUpperCaseCopy(StringView(Par->ParText + Start, size_t(Len)), fKeys->UpperCaseType());
        return fUp.c_str();
    }

    // Replaces Len positions from Pos by T (which may hold CR LF breaks).
    void Replace(int32_t Pos, int32_t Len, const String& T) {
        // The two navigators mark the ends of the replaced range, and callers may read them
        // afterwards: the section tests take the touched paragraphs from their ParNumber.
        fNav1->SetPos(Pos);
        fNav2->SetPos(Pos + Len);
        int32_t lc = 0, lines = 0;
        bool removed = false;
        IParList()->InsertBuf(T.c_str(), fNav1, fNav2, false, false, lc, lines, removed);
    }
    // Goes through the same store call as any edit, with the whole text as the replaced range.
    void SetText(const String& T) { Replace(0, CharCount(), T); }
    String ParText(int32_t i) const {
        pParInfo p = IParList()->getParPointers(i);
        // The paragraph's text pointer can be null, and a String must not be built from a null
        // pointer even with length 0.
        return String(p->ParText ? p->ParText : u"", size_t(GetParLength(*p)));
    }
    // Parses and applies keywords everywhere, as export and printing do.
    void ParseAll() {
        DynInfoRec fin;
        kssDoDynParse(this, 0, ParagraphCount() - 1, false, fin);
    }
    // Returns a copy, so a test can keep the codes of one state and compare them after a later
    // edit or parse.
    std::vector<DynInfoRec> Codes(int32_t i) const {
        pParInfo p = IParList()->getParPointers(i);
        auto s = GetDynArray(*p);
        return std::vector<DynInfoRec>(s.begin(), s.end());
    }
    DynInfoRec StartAttr(int32_t i) const { return *GetStartDynAttrib(*IParList()->getParPointers(i)); }

    std::unique_ptr<TKeywordList> fKeys = std::make_unique<TKeywordList>();
    std::unique_ptr<TStartStopKeyList> fSS = std::make_unique<TStartStopKeyList>();
    TKestoHighlighter* fHL = nullptr;
    TksNotifyList NotifyList;
    TKestoNavigator* fNav1;
    TKestoNavigator* fNav2;
    int LockDepth = 0;
    int PipelineRuns = 0;
    int Expands = 0;
    // Stays -1 until the first ExpandDynCode, which sets it apart from a call made at depth 0.
    int ExpandLockDepth = -1;
    int ReApplies = 0;

private:
    String fUp;
};

// The C-like rule set of the tests: line and block comments, strings and characters
// (ended at the paragraph end when unclosed), and the language's keywords, whole-word.
inline const std::vector<String>& CKeywords() {
    // The position of a word decides the number AddCKeywords gives it, so inserting one in the
    // middle shifts the numbers of those after it.
    static const std::vector<String> k = {
        u"alignas", u"alignof", u"asm", u"auto", u"bool", u"break", u"case", u"catch", u"char", u"char8_t",
        u"char16_t", u"char32_t", u"class", u"concept", u"const", u"consteval", u"constexpr", u"constinit",
        u"const_cast", u"continue", u"co_await", u"co_return", u"co_yield", u"decltype", u"default", u"delete",
        u"do", u"double", u"dynamic_cast", u"else", u"enum", u"explicit", u"export", u"extern", u"false",
        u"float", u"for", u"friend", u"goto", u"if", u"inline", u"int", u"long", u"mutable", u"namespace",
        u"new", u"noexcept", u"nullptr", u"operator", u"private", u"protected", u"public", u"register",
        u"reinterpret_cast", u"requires", u"return", u"short", u"signed", u"sizeof", u"static",
        u"static_assert", u"static_cast", u"struct", u"switch", u"template", u"this", u"thread_local",
        u"throw", u"true", u"try", u"typedef", u"typeid", u"typename", u"union", u"unsigned", u"using",
        u"virtual", u"void", u"volatile", u"wchar_t", u"while", u"and", u"or", u"not", u"xor", u"bitand",
        u"bitor", u"compl", u"and_eq", u"or_eq", u"xor_eq", u"not_eq", u"override", u"final", u"import",
        u"module", u"size_t", u"std", u"#include", u"#define", u"#if", u"#ifdef", u"#ifndef", u"#endif",
        u"#else", u"#pragma"};
    return k;
}

inline void AddCKeywords(TKeywordList& List) {
    List.BeginUpdate();
    // The numbers run from 100 to 106 and start over: alignas at index 0 gets 100, case at 6 gets
    // 106, catch at 7 gets 100 again. Neighbours in the list therefore differ.
    for (size_t i = 0; i < CKeywords().size(); ++i)
        List.AddKeyWord(CKeywords()[i], {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100 + int32_t(i % 7), 0, -1,
                        0x800000);
    List.EndUpdate();
}

// The last argument decides what an unclosed section does at the paragraph end: with true it ends
// there, with false, as for the block comment, it runs on into the next paragraph. The numbers 1
// to 4 tell the four sections apart in the codes.
inline void AddCSections(TStartStopKeyList& List) {
    List.AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, -1, 0x008000, true);
    List.AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsItalic}, 2, 0, -1, 0x008000, false);
    List.AddStartStopKey(u"\"", u"\"", {woMatchCase}, {}, 3, 0, -1, 0x000080, true);
    List.AddStartStopKey(u"'", u"'", {woMatchCase}, {}, 4, 0, -1, 0x000080, true);
}

// Every paragraph's text, start attribute and codes, field by field; empty when equal.
// IgnoreKeyLengths leaves out StartKlen and StopKLen, the edit-sensitivity hints: in
// sections open to keywords their values depend on whether keywords were laid before the
// section was closed or cut, that is on the order of edits; what is shown never does.
inline std::string DiffDynamics(const TTestMemo& A, const TTestMemo& B, bool IgnoreKeyLengths = false) {
    auto show = [](const DynInfoRec& r) {
        std::string s = "{off " + std::to_string(r.DynOffset) + " style " + std::to_string(r.DynStyle) + " lvl " +
                        std::to_string(r.Level) + " ctx " + std::to_string(r.Context) + " key";
        // Prints the key indexes from level 0 up to the record's own level, held within 0 to 15:
        // level 2 gives three of them, a negative level still gives one.
        for (int i = 0; i <= std::max<int>(0, std::min<int>(r.Level, 15)); ++i) s.append(1, ' ').append(std::to_string(r.KeyIndex[i]));
        s += " klen " + std::to_string(r.StartKlen) + "/" + std::to_string(r.StopKLen) + "}";
        return s;
    };
    // Takes the records by value, so blanking fields leaves the controls untouched. Offsets count
    // only for codes; in a start attribute that field holds a reference count, which may differ
    // between equal controls.
    auto same = [IgnoreKeyLengths](DynInfoRec a, DynInfoRec b, bool offsets) {
        if (!offsets) a.DynOffset = b.DynOffset = 0;
        if (IgnoreKeyLengths) a.StartKlen = b.StartKlen = a.StopKLen = b.StopKLen = 0;
        return a == b;
    };
    // Has to come first, because the loop uses A's count to index the paragraphs of B as well.
    if (A.ParagraphCount() != B.ParagraphCount()) return "paragraph counts differ";
    for (int32_t i = 0; i < A.ParagraphCount(); ++i) {
        if (A.ParText(i) != B.ParText(i)) return "text of paragraph " + std::to_string(i) + " differs";
        if (!same(A.StartAttr(i), B.StartAttr(i), false))
            return "start attribute of paragraph " + std::to_string(i) + ": " + show(A.StartAttr(i)) + " vs " +
                   show(B.StartAttr(i)) + " text [" + StringToUtf8(A.ParText(i)) + "]";
        const auto ca = A.Codes(i), cb = B.Codes(i);
        // Runs over the longer list so that an extra code is found too: with 3 codes against 2, k
        // = 2 fails the size test and is reported against "none".
        const size_t n = std::max(ca.size(), cb.size());
        for (size_t k = 0; k < n; ++k) {
            if (k < ca.size() && k < cb.size() && same(ca[k], cb[k], true)) continue;
            return "paragraph " + std::to_string(i) + " code " + std::to_string(k) + ": " +
                   (k < ca.size() ? show(ca[k]) : "none") + " vs " + (k < cb.size() ? show(cb[k]) : "none") +
                   " text [" + StringToUtf8(A.ParText(i)) + "]";
        }
    }
    return {};
}

}  // namespace kesto::enginetest
