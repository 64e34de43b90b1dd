// The highlighter base class, the notification protocol shared by highlighters and the
// companion components, and the interface through which the highlighting engine reads
// the control it works on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"

namespace kesto {

class TKestoNavigator;
class TKestoMemoBase;
class TKeywordList;
class TStartStopKeyList;
class TKestoHighlighter;
struct ParInfo;
struct DynInfoRec;

// Notifications a control sends to its listeners (bit = ordinal).
enum TksEvent : uint8_t {
    kseChange,
    kseSelMove,
    kseStyleChange,
    kseContext,
    kseRightContext,
    kseMessage,
    kseAfterMessage,
    kseVScroll,
    kseHScroll,
    kseFontChanged,
    kseBeforeChange,
    kseNewContent
};
using TksEvents = Set<TksEvent, uint16_t>;

// A component that follows a control. Sender is the control. Listeners are not owned and
// not counted: a listener unregisters itself before it goes away.
class IkssNotify {
public:
    virtual void Notify(TComponent* Sender, TksEvents Events) = 0;

protected:
    ~IkssNotify() = default;
};

// A control's list of listeners (its NotifyList or MsgList). A listener registers once and
// unregisters by emptying its slot, also from inside its own Notify. Slots are packed only
// when the outermost delivery ends, so a delivery (nested ones included) never skips a
// listener, never calls an unregistered one and never reads past the list.
class TksNotifyList : public TList {
public:
    // Adds Listener unless it is already in the list; returns its index.
    int Register(IkssNotify* Listener);
    // Empties Listener's slot; packs at once when no delivery is running.
    void Unregister(IkssNotify* Listener);
    int IndexOfListener(const IkssNotify* Listener) const { return IndexOf(Listener); }
    IkssNotify* Listener(int Index) const { return static_cast<IkssNotify*>(Items(Index)); }
    // Calls Notify(Sender, Events) of every listener in index order, listeners registered
    // during the delivery included.
    void Deliver(TComponent* Sender, TksEvents Events);
    bool Delivering() const { return fDepth > 0; }

private:
    int fDepth = 0;
    bool fHasHoles = false;
};

// What the highlighting engine needs from the control besides TKestoMemoBase: the lists it
// applies, the attached highlighter, the update lock and upper-cased text. The control
// derives from TKestoMemoBase and from this interface.
class IksHighlightHost {
public:
    virtual TKeywordList* Keywords() = 0;            // null when the control has none
    virtual TStartStopKeyList* StartStopKeys() = 0;  // null when the control has none
    virtual TKestoHighlighter* Highlighter() = 0;    // null when none is attached
    // Attaching registers the control in the highlighter's MemoList; detaching (null)
    // removes it from there and throws away the control's dynamic codes.
    virtual void SetHighlighter(TKestoHighlighter* Value) = 0;
    // Throws away every dynamic code and has all highlighting applied again.
    virtual void ReApplyKeywords() = 0;
    // The update lock: changes made while it is held are finished once by the outermost
    // EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Expands the collapsed dynamic range opened by the code just right of At (the parser is
    // about to remove that code). Called with the update lock held.
    virtual void ExpandDynCode(TKestoNavigator* At) = 0;
    // The upper-cased characters Start .. Start + Len - 1 of paragraph ParNb (Par is its
    // record, looked up when null), folded like the keyword lists; valid until the next
    // call or change.
    virtual PCChar GetUpText(ParInfo* Par, int32_t ParNb, int32_t Start, int32_t Len) = 0;

protected:
    ~IksHighlightHost() = default;
};

// Base of every highlighter component. A control calls the four parsing operations from
// its keyword application and start-stop parsing; the base implementations lay nothing.
class TKestoHighlighter : public TComponent, public IkssNotify {
public:
    explicit TKestoHighlighter(TComponent* AOwner);
    // Detaches from every control still in MemoList, then frees the list.
    ~TKestoHighlighter() override;

    // The controls whose Highlighter is this component (IksHighlightHost pointers). The
    // controls add and remove themselves.
    TList* MemoList() { return &fMemoList; }
    const TList* MemoList() const { return &fMemoList; }

    // Lays the highlighter's own keyword occurrences between Start and Stop; may move both
    // forward. Own keywords are numbered from KeywordBase.
    virtual void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase);
    // Opens one section of its own between Start and Stop (one paragraph) and moves Stop
    // just after its start key. Own entries are numbered from SSBase.
    virtual bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase);
    // Closes the section in force at Start and moves Stop after its stop key.
    virtual bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase);
    void Notify(TComponent* Sender, TksEvents Events) override;
    // May widen the range about to be re-parsed after an edit; true when it changed it.
    virtual bool FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase, int32_t SSBase);
    // True only when FindStop and FindStart over a whole paragraph of text Text (Len
    // characters) that has no codes and starts under Rec certainly lay nothing, and leave
    // the highlighter as those two calls would; false whenever it cannot tell. The
    // section parse then passes such a paragraph without setting up the general walk.
    virtual bool PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase);
    // For paragraph ParNb of Memo, which has no codes: fills Codes (empty on entry) with the
    // codes that FindStop and FindStart, called as the section parse calls them over the
    // whole paragraph, would lay there, and leaves the highlighter and what lies outside the
    // paragraph (the stop-key length of the code before it) as those calls would; the
    // section parse then lays them at once. False whenever it cannot tell for certain: the
    // general walk then runs, and writes again whatever this wrote outside the paragraph.
    virtual bool ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                                std::vector<DynInfoRec>& Codes);
    // The section parse brackets each stretch of paragraphs it hands to PassesParagraph and
    // ParseParagraph one after another: in between it calls nothing else of the highlighter
    // and no application code runs, so what those two derive from the highlighter's lists
    // may be kept from one paragraph to the next until EndParagraphRun.
    // Lays the highlighter's own keyword occurrences of the whole paragraph ParNb as
    // ApplyKeywordsList from its start to its end would, without navigators; false when it
    // does not (the caller then calls ApplyKeywordsList).
    virtual bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase);
    virtual void BeginParagraphRun() {}
    virtual void EndParagraphRun() {}

private:
    TList fMemoList;
};

}  // namespace kesto
