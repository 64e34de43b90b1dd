// Component streaming of the collapse handler: its pens, colours, widths, levels and hint
// setting written with WriteComponent and read back into a new handler give the same
// handler, at the constructor's values, at other values and at the pen class's own values
// (which a stream leaves out only when they are the handler's defaults).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "companions/KestoCollapseHandler.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {
namespace {

// Every published ordinal property of A and B, nested pens included, compared by value.
void ExpectSameProperties(TPersistent* A, TPersistent* B, const std::string& Path) {
    const TPropList Props = GetPropList(A);
    for (int i = 0; i < Props.Count(); ++i) {
        const TPropInfo& p = Props[i];
        const std::string Name = Path + StringToUtf8(p.Name);
        switch (p.Kind) {
            case tkMethod:
            case tkComponent: break;
            case tkString: EXPECT_EQ(p.GetStr(A), p.GetStr(B)) << Name; break;
            case tkClass: {
                TPersistent* a = p.GetObject(A);
                TPersistent* b = p.GetObject(B);
                ASSERT_EQ(a == nullptr, b == nullptr) << Name;
                if (a) ExpectSameProperties(a, b, Name + ".");
                break;
            }
            default: EXPECT_EQ(p.GetOrd(A), p.GetOrd(B)) << Name;
        }
    }
}

// Written and read into a fresh handler.
void ExpectRoundTrip(TksCollapseHandler& A, const std::string& What) {
    SCOPED_TRACE(What);
    TMemoryStream S;
    S.WriteComponent(&A);
    S.SetPosition(0);
    TksCollapseHandler B(nullptr);
    S.ReadComponent(&B);
    ExpectSameProperties(&A, &B, "");
    EXPECT_EQ(B.BarPen()->Color(), A.BarPen()->Color());
    EXPECT_EQ(B.BarPen()->Width(), A.BarPen()->Width());
    EXPECT_EQ(B.CollapseSignPen()->Color(), A.CollapseSignPen()->Color());
    EXPECT_EQ(B.CollapseSignPen()->Width(), A.CollapseSignPen()->Width());
    EXPECT_EQ(B.MaxLevels(), A.MaxLevels());
    EXPECT_EQ(B.HintCollapsedText(), A.HintCollapsedText());
}

struct TSetting {
    const char* Name;
    std::function<void(TksCollapseHandler&)> Apply;
};

const std::vector<TSetting>& Settings() {
    static const std::vector<TSetting> All{
        {"nothing changed", [](TksCollapseHandler&) {}},
        {"bar pen colour", [](TksCollapseHandler& H) { H.BarPen()->SetColor(0x123456); }},
        {"bar pen black", [](TksCollapseHandler& H) { H.BarPen()->SetColor(clBlack); }},
        {"bar pen width 3", [](TksCollapseHandler& H) { H.BarPen()->SetWidth(3); }},
        {"bar pen width 1", [](TksCollapseHandler& H) { H.BarPen()->SetWidth(1); }},
        {"bar pen style and mode",
         [](TksCollapseHandler& H) {
             H.BarPen()->SetStyle(psDot);
             H.BarPen()->SetMode(pmXor);
         }},
        {"sign pen colour", [](TksCollapseHandler& H) { H.CollapseSignPen()->SetColor(0x0000FF); }},
        {"sign pen width", [](TksCollapseHandler& H) { H.CollapseSignPen()->SetWidth(2); }},
        {"sign pen style", [](TksCollapseHandler& H) { H.CollapseSignPen()->SetStyle(psDash); }},
        {"levels and hint",
         [](TksCollapseHandler& H) {
             H.SetMaxLevels(9);
             H.SetHintCollapsedText(true);
         }},
        {"one level", [](TksCollapseHandler& H) { H.SetMaxLevels(1); }},
        {"everything at once",
         [](TksCollapseHandler& H) {
             H.BarPen()->SetColor(clBlack);
             H.BarPen()->SetWidth(1);
             H.CollapseSignPen()->SetColor(0x00FF00);
             H.CollapseSignPen()->SetWidth(4);
             H.SetMaxLevels(2);
             H.SetHintCollapsedText(true);
         }},
    };
    return All;
}

TEST(CollapseHandlerStreaming, EverySettingComesBack) {
    for (const TSetting& S : Settings()) {
        TksCollapseHandler A(nullptr);
        S.Apply(A);
        ExpectRoundTrip(A, S.Name);
    }
}

// The declared defaults are the constructor's, so that a default handler stores no pen
// value and a stream without them reads back the sky-blue bars 7 pixels wide.
TEST(CollapseHandlerStreaming, TheDefaultsAreTheConstructorsValues) {
    TksCollapseHandler H(nullptr);
    EXPECT_EQ(H.BarPen()->Color(), clSkyBlue);
    EXPECT_EQ(H.BarPen()->Width(), 7);
    EXPECT_EQ(H.CollapseSignPen()->Color(), clBlack);
    EXPECT_EQ(H.CollapseSignPen()->Width(), 1);
    EXPECT_EQ(H.MaxLevels(), 4);
    EXPECT_FALSE(H.HintCollapsedText());
    for (TPen* P : {H.BarPen(), H.CollapseSignPen()}) {
        const TPropList Props = GetPropList(P);
        for (int i = 0; i < Props.Count(); ++i) {
            const TPropInfo& p = Props[i];
            if (p.HasDefault) {
                EXPECT_EQ(p.GetOrd(P), p.DefaultFor(P)) << StringToUtf8(p.Name);
            }
        }
    }
    TMemoryStream Default, Changed;
    Default.WriteComponent(&H);
    H.BarPen()->SetColor(clBlack);
    H.BarPen()->SetWidth(1);
    Changed.WriteComponent(&H);
    EXPECT_GT(Changed.Size(), Default.Size()) << "black and width 1 are stored for the bars";
}

// A handler streamed while linked to a control is read back unlinked, with its settings.
TEST(CollapseHandlerStreaming, ALinkedHandlerStreamsItsSettingsOnly) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    TksCollapseHandler A(nullptr);
    A.BarPen()->SetColor(0x445566);
    A.SetMaxLevels(6);
    m->SetCollapseHandler(&A);
    ExpectRoundTrip(A, "linked");
    m->SetCollapseHandler(nullptr);
}

}  // namespace
}  // namespace kesto
