// Component streaming leaves out every value equal to its published default, so a default
// that is not what the constructor gives loses that value on the way back. Every published
// property of every streamable class, nested objects included, is checked here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include "support/highlight/Highlighter.h"
#include "tests/memo/core/MemoFixture.h"

namespace kesto::memotest {
namespace {

// The drawing attributes on their own, as a component that owns one of each publishes them.
class TGraphicsHolder : public TComponent {
  public:
    TGraphicsHolder() : TComponent(nullptr) {}
    void GetPublishedProperties(TPropList& List) override {
        TComponent::GetPublishedProperties(List);
        List.AddPersistent<TGraphicsHolder>(u"Font", [](TGraphicsHolder* H) { return &H->fFont; });
        List.AddPersistent<TGraphicsHolder>(u"Pen", [](TGraphicsHolder* H) { return &H->fPen; });
        List.AddPersistent<TGraphicsHolder>(u"Brush",
                                            [](TGraphicsHolder* H) { return &H->fBrush; });
    }

  private:
    TFont fFont;
    TPen fPen;
    TBrush fBrush;
};

struct TRootKind {
    const char* Name;
    std::function<std::unique_ptr<TComponent>()> Make;
};

const std::vector<TRootKind>& Roots() {
    static const std::vector<TRootKind> Kinds{
        {"TKestoMemo", [] { return std::unique_ptr<TComponent>(NewMemo()); }},
        {"TKestoHighlighter",
         [] { return std::unique_ptr<TComponent>(std::make_unique<TKestoHighlighter>(nullptr)); }},
        {"TGraphicsHolder",
         [] { return std::unique_ptr<TComponent>(std::make_unique<TGraphicsHolder>()); }},
    };
    return Kinds;
}

// A published value property, reached from the root through the nested objects of Path.
struct TPropRef {
    std::vector<String> Path;
    String Name;
    std::string Label;
};

void Collect(TPersistent* Object, const std::vector<String>& Path, const std::string& Label,
             std::vector<TPropRef>& Out) {
    const TPropList Props = GetPropList(Object);
    for (int i = 0; i < Props.Count(); ++i) {
        const TPropInfo& p = Props[i];
        const std::string Name = Label + StringToUtf8(p.Name);
        if (p.Kind == tkMethod || p.Kind == tkComponent) continue;
        if (p.Kind == tkClass) {
            TPersistent* Nested = p.GetObject(Object);
            if (!Nested || dynamic_cast<TComponent*>(Nested)) continue;
            std::vector<String> Deeper = Path;
            Deeper.push_back(p.Name);
            Collect(Nested, Deeper, Name + ".", Out);
            continue;
        }
        if (!p.IsReadOnly()) Out.push_back({Path, p.Name, Name});
    }
}

TPersistent* Resolve(TPersistent* Root, const std::vector<String>& Path) {
    for (const String& Name : Path) Root = GetPropInfo(Root, Name)->GetObject(Root);
    return Root;
}

// A value as text, to compare strings and ordinals alike.
std::string ValueOf(TPersistent* Root, const TPropRef& Ref) {
    TPersistent* O = Resolve(Root, Ref.Path);
    const TPropInfo p = *GetPropInfo(O, Ref.Name);
    return p.Kind == tkString ? StringToUtf8(p.GetStr(O)) : std::to_string(p.GetOrd(O));
}

// Sets the property to its declared default (Other false; the new object's value when it has
// none) or to a value beside that one (Other true).
void SetValue(TPersistent* Root, const TPropRef& Ref, bool Other) {
    TPersistent* O = Resolve(Root, Ref.Path);
    const TPropInfo p = *GetPropInfo(O, Ref.Name);
    if (p.Kind == tkString) {
        String v = p.HasDefault ? String() : p.GetStr(O);
        p.SetStr(O, Other ? v + u"Q" : v);
        return;
    }
    int64_t v = p.HasDefault ? p.DefaultFor(O) : p.GetOrd(O);
    if (Other) {
        switch (p.Kind) {
            case tkBoolean: v = !v; break;
            case tkEnumeration: v = (v + 1) % int64_t(p.Names.size()); break;
            case tkSet: v ^= 1; break;
            case tkChar: v = v == u'x' ? u'y' : u'x'; break;
            case tkColor: v = v == 0x123456 ? 0x654321 : 0x123456; break;
            default: v += 1;
        }
    }
    p.SetOrd(O, v);
}

TEST(PublishedDefaults, EveryDeclaredDefaultIsWhatTheConstructorGives) {
    for (const TRootKind& Kind : Roots()) {
        auto Root = Kind.Make();
        std::vector<TPropRef> Refs;
        Collect(Root.get(), {}, std::string(Kind.Name) + ".", Refs);
        ASSERT_FALSE(Refs.empty()) << Kind.Name;
        for (const TPropRef& Ref : Refs) {
            TPersistent* O = Resolve(Root.get(), Ref.Path);
            const TPropInfo p = *GetPropInfo(O, Ref.Name);
            if (!p.HasDefault) continue;
            if (p.Kind == tkString)
                EXPECT_TRUE(p.GetStr(O).empty()) << Ref.Label;
            else
                EXPECT_EQ(p.GetOrd(O), p.DefaultFor(O)) << Ref.Label;
        }
    }
}

TEST(PublishedDefaults, EveryPropertyStreamsBackAtItsDefaultAndAtAnotherValue) {
    for (const TRootKind& Kind : Roots()) {
        std::vector<TPropRef> Refs;
        Collect(Kind.Make().get(), {}, std::string(Kind.Name) + ".", Refs);
        for (const TPropRef& Ref : Refs) {
            for (bool Other : {false, true}) {
                auto A = Kind.Make();
                SetValue(A.get(), Ref, Other);
                const std::string Expected = ValueOf(A.get(), Ref);
                TMemoryStream S;
                S.WriteComponent(A.get());
                S.SetPosition(0);
                auto B = Kind.Make();
                S.ReadComponent(B.get());
                EXPECT_EQ(ValueOf(B.get(), Ref), Expected)
                    << Ref.Label << (Other ? " (another value)" : " (default)");
            }
        }
    }
}

// The control's pens start red or grey; black, the class's own default, must come back.
TEST(PublishedDefaults, TheControlsPensSetToBlackStreamBackBlack) {
    auto A = NewMemo();
    for (TPen* P : {A->EndOfTextMark(), A->RightLinePen(), A->SpecUnderline()})
        P->SetColor(clBlack);
    TMemoryStream S;
    S.WriteComponent(A.get());
    S.SetPosition(0);
    auto B = NewMemo();
    S.ReadComponent(B.get());
    EXPECT_EQ(B->EndOfTextMark()->Color(), clBlack);
    EXPECT_EQ(B->RightLinePen()->Color(), clBlack);
    EXPECT_EQ(B->SpecUnderline()->Color(), clBlack);
}

}  // namespace
}  // namespace kesto::memotest
