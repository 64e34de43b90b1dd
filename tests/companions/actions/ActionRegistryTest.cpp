// The action registry: the library's action classes are listed under their categories and
// made by name, in the order they were registered, until they are unregistered.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "companions/ksActions.h"
#include "platform/controls/Application.h"
#include "platform/rtl/SysUtils.h"

namespace kesto::registrytest {
namespace {

// Exercises the action registry through its free functions: classes are registered under a
// category, listed in order, made by name and taken out again. The registry is shared by the whole
// process, so the tests look at the categories they need and mind what they leave behind. The
// first ends with the library's classes registered again; the second registers them itself and
// removes its own class. The empty action class stands in for one that brings no category.
class TTestAction : public TBasicAction {
public:
    explicit TTestAction(TComponent* AOwner) : TBasicAction(AOwner) {}
};

// Copies the matching entries in registry order, so callers can compare by position and keep the
// result while the registry changes. A category without entries gives an empty vector.
std::vector<TRegisteredAction> Listed(const String& Category) {
    std::vector<TRegisteredAction> L;
    for (const TRegisteredAction& A : RegisteredActions())
        if (A.Category == Category) L.push_back(A);
    return L;
}

TEST(ActionRegistry, TheLibrarysClassesAreListedByCategoryAndMadeByName) {
    Application->Initialize();
    ksRegisterActions();
    // Rows follow the registration order within a category, with Edit before Search, because the
    // loop below pairs them with the listing by index.
    const struct {
        const char16_t* Name;
        const char16_t* Category;
        const char16_t* Caption;
        const std::type_info& Type;
    } Expected[] = {
        {u"TksEditCopy", u"Edit", u"&Copy", typeid(TksEditCopy)},
        {u"TksEditCut", u"Edit", u"Cu&t", typeid(TksEditCut)},
        {u"TksEditDelete", u"Edit", u"&Delete", typeid(TksEditDelete)},
        {u"TksEditPaste", u"Edit", u"&Paste", typeid(TksEditPaste)},
        {u"TksEditRedo", u"Edit", u"&Redo", typeid(TksEditRedo)},
        {u"TksEditSelectAll", u"Edit", u"Select &all", typeid(TksEditSelectAll)},
        {u"TksEditUndo", u"Edit", u"&Undo", typeid(TksEditUndo)},
        {u"TksSearchFind", u"Search", u"&Find", typeid(TksSearchFind)},
        {u"TksSearchFindFirst", u"Search", u"Find f&irst", typeid(TksSearchFindFirst)},
        {u"TksSearchFindNext", u"Search", u"Find &Next", typeid(TksSearchFindNext)},
        {u"TksSearchReplace", u"Search", u"&Replace", typeid(TksSearchReplace)},
    };
    std::vector<TRegisteredAction> All = Listed(u"Edit");
    for (const TRegisteredAction& A : Listed(u"Search")) All.push_back(A);
    // Must stop the test on a mismatch: the loop indexes Expected with positions taken from All.
    ASSERT_EQ(All.size(), std::size(Expected));
    TComponent Owner(nullptr);
    for (size_t i = 0; i < All.size(); ++i) {
        const auto& E = Expected[i];
        EXPECT_EQ(All[i].ClassName, E.Name) << i;
        EXPECT_EQ(All[i].Category, E.Category) << i;
        // These objects get an owner, so the test does not delete them; those made with a null
        // owner below are held in a unique_ptr.
        TBasicAction* A = CreateAction(&Owner, E.Name);
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->Owner(), &Owner);
        // Compares the exact class; a dynamic_cast would also accept a derived one.
        EXPECT_TRUE(typeid(*A) == E.Type) << i;
        EXPECT_EQ(A->Caption(), E.Caption) << i;
        EXPECT_EQ(A->Category(), E.Category) << i;
    }
    EXPECT_EQ(Owner.ComponentCount(), int(std::size(Expected)));
    // Names compare without regard to case.
    std::unique_ptr<TBasicAction> Lower(CreateAction(nullptr, u"tkseditundo"));
    EXPECT_TRUE(dynamic_cast<TksEditUndo*>(Lower.get()));

    // Enumeration sees the same list.
    size_t Seen = 0;
    EnumRegisteredActions([&](const String& Category, const String& Name) {
        if (Category == u"Edit" || Category == u"Search") ++Seen;
        (void)Name;
    });
    EXPECT_EQ(Seen, std::size(Expected));

    ksUnRegisterActions();
    EXPECT_TRUE(Listed(u"Edit").empty());
    EXPECT_TRUE(Listed(u"Search").empty());
    EXPECT_THROW(CreateAction(nullptr, u"TksEditCut"), EClassNotFound);
    // Registering after a removal lists the four search classes once more, without doubles.
    ksRegisterActions();
    EXPECT_EQ(Listed(u"Search").size(), 4u);
}

TEST(ActionRegistry, AClassRegisteredAgainMovesAndTakesItsCategory) {
    RegisterActions(u"Tools", {ActionClass<TTestAction>(u"TTestAction")});
    std::unique_ptr<TBasicAction> A(CreateAction(nullptr, u"TTestAction"));
    EXPECT_EQ(A->Category(), u"Tools");  // the class sets none of its own
    ksRegisterActions();
    // The library's classes are in Edit by now, so the moved class must leave Tools and come last,
    // after them.
    RegisterActions(u"Edit", {ActionClass<TTestAction>(u"TTestAction")});
    EXPECT_TRUE(Listed(u"Tools").empty());
    const std::vector<TRegisteredAction> Edit = Listed(u"Edit");
    ASSERT_FALSE(Edit.empty());
    EXPECT_EQ(Edit.back().ClassName, u"TTestAction");
    std::unique_ptr<TBasicAction> B(CreateAction(nullptr, u"TTestAction"));
    EXPECT_EQ(B->Category(), u"Edit");
    // An unknown name in the list does no harm; the known one still goes, leaving the library's
    // seven in Edit.
    UnRegisterActions({u"TTestAction", u"TNoSuchAction"});
    EXPECT_THROW(CreateAction(nullptr, u"TTestAction"), EClassNotFound);
    EXPECT_EQ(Listed(u"Edit").size(), 7u);
    // An entry whose second member is null is refused with an exception.
    EXPECT_THROW(RegisterActions(u"Edit", {TBasicActionClass{u"TNothing", nullptr}}), EInvalidArgument);
}

}  // namespace
}  // namespace kesto::registrytest
