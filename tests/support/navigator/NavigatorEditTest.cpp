// Registered navigators across replacements made by the store: the two that bound the change
// land at the start and the end of the new text, every other one is kept in its place by the
// control (AdjustNavigators), against a plain string model of the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/navigator/TestMemo.h"

namespace kesto::test {
namespace {

// Every break of t (CR, LF, CR LF, LF CR) as CR LF, as the store counts it.
String NormalizeBreaks(const String& t) {
    String Out;
    for (size_t i = 0; i < t.size(); ++i) {
        const Char c = t[i];
        if (c == u'\r' || c == u'\n') {
            if (i + 1 < t.size() && (t[i + 1] == u'\r' || t[i + 1] == u'\n') && t[i + 1] != c) ++i;
            Out += u"\r\n";
        } else {
            Out += c;
        }
    }
    return Out;
}

String LicenceOrFallback() {
    std::ifstream In("/usr/share/common-licenses/GPL-3", std::ios::binary);
    std::stringstream Data;
    Data << In.rdbuf();
    String Text;
    for (char16_t c : Utf8ToString(Data.str())) Text += c == u'\n' ? String(u"\r\n") : String(1, c);
    if (Text.size() < 1000) {
        for (int i = 0; i < 300; ++i) Text += u"some words of text\r\n";
    }
    return Text.substr(0, 12000);
}

struct Tracked {
    TKestoNavigator* Nav = nullptr;
    int32_t Expected = 0;
    bool Freed = false;
};

TEST(NavigatorEdits, RegisteredNavigatorsFollowEveryReplacement) {
    const unsigned Seed = std::random_device{}();
    std::printf("navigator edit seed %u\n", Seed);
    std::mt19937 Rng(Seed);
    auto Rand = [&](int32_t Lo, int32_t Hi) { return std::uniform_int_distribution<int32_t>(Lo, Hi)(Rng); };

    std::vector<std::unique_ptr<Tracked>> Navs;  // outlives the control, whose navigators report to it
    TTestMemo Memo;
    String Model = LicenceOrFallback();
    Memo.SetTextCRLF(Model);
    TKestoNavigator* Start = new TKestoNavigator(&Memo);
    TKestoNavigator* Stop = new TKestoNavigator(&Memo);
    auto AddNav = [&] {
        auto T = std::make_unique<Tracked>();
        T->Nav = new TKestoNavigator(&Memo);
        T->Nav->SetAdjustRight(Rand(0, 1) == 1);
        T->Nav->SetFreeOnDelete(Rand(0, 3) == 0);
        Tracked* Raw = T.get();
        T->Nav->OnFree = [Raw](TObject*) { Raw->Freed = true; };
        T->Expected = Rand(0, int32_t(Model.size()));
        T->Nav->SetPos(T->Expected);
        Navs.push_back(std::move(T));
    };
    for (int i = 0; i < 16; ++i) AddNav();
    // A selection end never stands between the CR and the LF of a break.
    auto OffLf = [&](int32_t p) { return p > 0 && p < int32_t(Model.size()) && Model[size_t(p)] == u'\n' ? p - 1 : p; };
    const String Pieces[] = {u"x", u"yz", u" ", u"\r", u"\n", u"\r\n", u"\n\r", u"words"};

    int Inside = 0, After = 0;
    for (int Step = 0; Step < 1500; ++Step) {
        const int32_t Size = int32_t(Model.size());
        int32_t B = OffLf(Rand(0, Size));
        int32_t E = OffLf(std::min(Size, B + (Rand(0, 4) == 0 ? Rand(0, 400) : Rand(0, 12))));
        if (E < B) E = B;
        String t;
        for (int n = Rand(0, 4); n > 0; --n) t += Pieces[Rand(0, 7)];
        const String Inserted = NormalizeBreaks(t);

        Start->SetPos(B);
        Stop->SetPos(E);
        const int32_t OldStopPar = Stop->ParNumber();
        const int32_t ParsBefore = Memo.ParagraphCount();
        int32_t LengthChange = 0, LinesChange = 0;
        bool RemovedDyn = false;
        Memo.Store()->InsertBuf(t.c_str(), Start, Stop, false, false, LengthChange, LinesChange, RemovedDyn);
        Memo.AdjustNavigators(Start, Stop, B, E, OldStopPar, LengthChange, Memo.ParagraphCount() - ParsBefore);

        Model.replace(size_t(B), size_t(E - B), Inserted);
        const int32_t NewEnd = B + int32_t(Inserted.size());
        ASSERT_EQ(LengthChange, NewEnd - E) << "step " << Step;
        ASSERT_EQ(Memo.CharCount(), int32_t(Model.size()));
        ASSERT_EQ(Start->Pos(), B);
        ASSERT_EQ(Stop->Pos(), NewEnd);

        for (auto& T : Navs) {
            if (T->Freed) continue;
            const int32_t p = T->Expected;
            bool ExpectFreed = false;
            if (p > E) {
                T->Expected = p + LengthChange;
                ++After;
            } else if (p >= B) {
                ++Inside;
                const bool Right = T->Nav->AdjustRight();
                ExpectFreed = T->Nav->FreeOnDelete() && (Right ? p < E : p > B);
                T->Expected = Right ? NewEnd : B;
            }
            ASSERT_EQ(T->Freed, ExpectFreed) << "step " << Step << " at " << p << " in " << B << ".." << E;
            if (T->Freed) continue;
            TKestoNavigator* N = T->Nav;
            ASSERT_EQ(N->Pos(), T->Expected) << "step " << Step;
            // Its location (kept or refreshed, not recomputed) must agree with the text.
            const int32_t Pos = N->Pos();
            ASSERT_EQ(N->Text(), Pos < int32_t(Model.size()) ? Model[size_t(Pos)] : Char(13)) << "step " << Step;
            // The paragraph starts after the last LF before the position (the LF of its own
            // break, where the navigator may stand, is not before it).
            const int32_t ParStart = Pos == 0 ? 0 : int32_t(Model.rfind(u'\n', size_t(Pos - 1)) + 1);
            ASSERT_EQ(N->ParOffset(), Pos - ParStart) << "step " << Step;
            ASSERT_EQ(N->Par(), Memo.Store()->getParPointers(N->ParNumber()));
            ASSERT_EQ(N->DynNb(), 0);
        }
        for (size_t i = 0; i < Navs.size(); ++i)
            if (Navs[i]->Freed && Rand(0, 1) == 0) {
                Navs.erase(Navs.begin() + long(i));
                AddNav();
                break;
            }
    }
    EXPECT_GT(Inside, 0);
    EXPECT_GT(After, 0);
    EXPECT_EQ(Memo.INavigators()->Count(), 2 + int(std::count_if(Navs.begin(), Navs.end(),
                                                                 [](auto& T) { return !T->Freed; })));
}

}  // namespace
}  // namespace kesto::test
