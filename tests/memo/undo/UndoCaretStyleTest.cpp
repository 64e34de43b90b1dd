// The caret's style and the dynamic attributes after undoing and redoing a large locked group
// are what a control that is given the resulting text afresh computes, with and without
// start-stop sections, keywords and style codes: the parse the caret's style catches up on
// may be skipped or shortened only where it could change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "memo/KestoMemo.h"

namespace kesto {
namespace {

struct TRules {
    const char* Name;
    bool StaticFormat;
    std::function<void(TKestoMemo&)> Configure;
};

void AddSections(TKestoMemo& m) {
    TStartStopKeyList* ss = m.StartStopKeys();
    ss->AddStartStopKey(u"//", u"", {woMatchCase}, {kfsItalic}, 1, 0, clNone, 0x008000, true);
    ss->AddStartStopKey(u"/*", u"*/", {woMatchCase}, {kfsUnderline}, 2, 0, clNone, 0x008000, false);
}

void AddKeywords(TKestoMemo& m) {
    m.Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 100, 0, clNone, 0x800000);
}

const std::vector<TRules>& RuleSets() {
    static const std::vector<TRules> sets = {
        {"nothing", false, [](TKestoMemo&) {}},
        {"style_codes", true, [](TKestoMemo&) {}},
        {"keywords", false, AddKeywords},
        {"sections", false, AddSections},
        {"sections_keywords_codes", true,
         [](TKestoMemo& m) {
             AddSections(m);
             AddKeywords(m);
         }},
    };
    return sets;
}

// Paragraphs with words to replace inside and outside comments, a comment that runs over
// paragraphs, and bold and italic code pairs (codes 2 and 1) around some words.
String SampleText(int Paragraphs, int Every = 1) {
    static const char16_t* lines[] = {
        u"int const a = 1; // const note",
        u"/* open const",
        u"   still const */ int b;",
        u"\002const\002 x; \001int const\001",
        u"plain const words const",
        u"",
    };
    String t;
    for (int i = 0; i < Paragraphs; ++i) {
        if (i > 0) t += u"\r\n";
        // Sparse: the other paragraphs hold no word to replace, so neighbouring records of
        // the group lie many paragraphs apart.
        t += i % Every == 0 || i + 2 >= Paragraphs ? lines[size_t(i) % std::size(lines)] : u"x = y;";
    }
    return t;
}

std::unique_ptr<TKestoMemo> NewMemo(const TRules& R, const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetStaticFormat(R.StaticFormat);
    R.Configure(*m);
    m->SetText(Text);
    m->ClearUndo();
    m->SetSelStart(0);
    return m;
}

std::vector<int32_t> Occurrences(const String& Text, const String& Word) {
    std::vector<int32_t> at;
    for (size_t i = Text.find(Word); i != String::npos; i = Text.find(Word, i + 1)) at.push_back(int32_t(i));
    return at;
}

// Every occurrence, from the last to the first, replaced inside one lock: one undo step.
void ReplaceAll(TKestoMemo& m, const String& From, const String& To) {
    const std::vector<int32_t> at = Occurrences(m.Text(), From);
    m.BeginUpdate();
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
        m.SetSelStart(*it);
        m.SetSelLength(int32_t(From.size()));
        m.SetSelText(To);
    }
    m.EndUpdate();
}

std::string Show(TKestoFontStyles s) { return std::to_string(int(s.Bits())); }

// What the navigator holds of its place (paragraph, offset, code number, line) equals what a
// navigator set to the same position afresh finds.
void ExpectNavAsFresh(TKestoMemo& m, TKestoNavigator* Nav, const char* Name) {
    TKestoNavigator fresh(&m);
    fresh.SetPos(Nav->Pos());
    EXPECT_EQ(Nav->GetParNb(), fresh.GetParNb()) << Name;
    EXPECT_EQ(Nav->ParOffset(), fresh.ParOffset()) << Name;
    EXPECT_EQ(Nav->GetDynNb(), fresh.GetDynNb()) << Name;
    EXPECT_EQ(Nav->GetParLine(), fresh.GetParLine()) << Name;
    EXPECT_EQ(Nav->GetLineNb(), fresh.GetLineNb()) << Name;
}

// The control's caret style, the style its last style report named, and the style at sample
// positions agree with a fresh control holding the same text; so do the codes of every
// paragraph once both are parsed through.
void ExpectAsFresh(TKestoMemo& m, const TRules& R, const TKestoFontStyles* Reported, const std::string& Step) {
    SCOPED_TRACE(std::string(R.Name) + ", " + Step);
    const int32_t caret = m.SelStart();
    EXPECT_EQ(m.SelLength(), 0);
    ExpectNavAsFresh(m, m.SelStartNav(), "selection start");
    ExpectNavAsFresh(m, m.SelStopNav(), "selection stop");
    auto fresh = NewMemo(R, m.Text());
    fresh->SetSelStart(caret);
    const TKestoFontStyles expected = fresh->SelStyle();
    EXPECT_EQ(Show(m.SelStyle()), Show(expected)) << "caret at " << caret;
    if (Reported) {
        EXPECT_EQ(Show(*Reported), Show(expected)) << "last style report";
    }
    for (int32_t p = 0; p <= m.CharCount(); p += 7) {
        m.SetSelStart(p);
        fresh->SetSelStart(p);
        ASSERT_EQ(Show(m.SelStyle()), Show(fresh->SelStyle())) << "at " << p;
    }
    m.DoDynParse(0, m.ParagraphCount() - 1, false);
    fresh->DoDynParse(0, fresh->ParagraphCount() - 1, false);
    ASSERT_EQ(m.ParagraphCount(), fresh->ParagraphCount());
    for (int32_t i = 0; i < m.ParagraphCount(); ++i) {
        const auto a = GetDynArray(*m.IParList()->getParPointers(i));
        const auto b = GetDynArray(*fresh->IParList()->getParPointers(i));
        ASSERT_EQ(a.size(), b.size()) << "codes of paragraph " << i;
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].DynOffset, b[k].DynOffset) << "paragraph " << i << " code " << k;
            EXPECT_EQ(a[k].DynStyle, b[k].DynStyle) << "paragraph " << i << " code " << k;
        }
    }
    m.SetSelStart(caret);
}

void UndoAndRedoAsFresh(const TRules& r, const String& text) {
    auto m = NewMemo(r, text);
    TKestoFontStyles reported;
    TKestoMemo* raw = m.get();
    m->OnStyleChange = [&](TObject*) { reported = raw->SelStyle(); };
    // The style where the caret stands before each step, as the last report left it.
    reported = m->SelStyle();
    ReplaceAll(*m, u"const", u"constexpr");
    ASSERT_EQ(m->UndoCount(), int32_t(Occurrences(text, u"const").size()));

    m->Undo();
    ASSERT_EQ(m->Text(), text);
    // The caret ends beside the last occurrence, near the text's end: the style there needs
    // everything before it parsed.
    EXPECT_GT(m->SelStart(), m->CharCount() * 9 / 10);
    if (r.Name == std::string("sections")) {
        EXPECT_TRUE(m->SelStyle().Contains(kfsUnderline));
    }
    ExpectAsFresh(*m, r, &reported, "undo");
    if (::testing::Test::HasFatalFailure()) return;

    reported = m->SelStyle();
    m->Redo();
    EXPECT_LT(m->SelStart(), m->CharCount() / 10);
    ExpectAsFresh(*m, r, &reported, "redo");
}

TEST(UndoCaretStyle, AfterUndoAndRedoOfALargeGroupAsComputedAfresh) {
    // The last paragraph continues a comment: with sections the caret's style is underlined.
    // The words lie in every paragraph, or in one of 97 (records far apart).
    for (const int every : {1, 97}) {
        for (const TRules& r : RuleSets()) {
            SCOPED_TRACE("one paragraph in " + std::to_string(every));
            UndoAndRedoAsFresh(r, SampleText(603, every));
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace kesto
