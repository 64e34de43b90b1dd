// The extended highlighter engine: keywords and delimiter pairs with scopes and
// priorities, positional entries, pairs that end at a delimiter or fold, veto events and
// a chain of sub-highlighters numbered after their owners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtLists.h"
#include "support/highlight/Highlighter.h"
#include "support/store/MemoBase.h"
#include "support/store/Records.h"

namespace kesto {

class TKestoNavigator;

using TKeywordEvent = std::function<void(TObject* Sender, TKestoNavigator* StartKey,
                                         TKestoNavigator* StopKey, int32_t KIndex, bool& Accept)>;
using TQueryHilitEvent = std::function<void(TObject* Sender, int16_t Scope, bool& DoHilit)>;
// Told once per parsing operation in which an event handler raised an exception. The
// exception is not passed on: parsing runs inside painting and window messages.
using TksHandlerErrorEvent = std::function<void(TObject* Sender, const String& Message)>;

namespace exthilitmsg {
inline constexpr const char16_t* CircularReferences = u"Circular highlighting references";
}

class TCustomExtHighlighter : public TKestoHighlighter {
  public:
    explicit TCustomExtHighlighter(TComponent* AOwner);
    ~TCustomExtHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                           int32_t KeywordBase) override;
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    bool FixRange(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase,
                  int32_t SSBase) override;
    void BeginParagraphRun() override;
    void EndParagraphRun() override;
    // Has every control that uses this highlighter apply its highlighting again.
    void ReApplyKeys();

    TExtKeywordList* Keywords() const { return fKeywords.get(); }
    TExtStartStopList* StartStopKeys() const { return fStartStopKeys.get(); }

    const TksCharSet& Delimiters() const { return fDelimiters; }
    void SetDelimiters(const TksCharSet& Value) { fDelimiters = Value; }
    // The delimiters from character 27 on, in code order.
    String Separators() const;
    // The characters 0..26 and those of Value up to 254 (characters above that are not
    // representable in the set and are ignored, so they stay word characters).
    void SetSeparators(const String& Value);

    TKestoHighlighter* SubHighlighter() const { return fSubHighlighter; }
    // Raises "Circular highlighting references" when the chain from Value leads back here.
    void SetSubHighlighter(TKestoHighlighter* Value);
    bool Active() const { return fActive; }
    void SetActive(bool Value);

    // Base attributes for single-purpose highlighters.
    bool AltFont() const { return fAltFont; }
    void SetAltFont(bool Value);
    TColor Background() const { return fBackgnd; }
    void SetBackground(TColor Value);
    TColor Foreground() const { return fForegnd; }
    void SetForeground(TColor Value);
    TFontStyles Style() const { return fStyle; }
    void SetStyle(TFontStyles Value);
    int32_t Priority() const { return fPriority; }
    void SetPriority(int32_t Value);
    int32_t Scope() const { return fScope; }
    void SetScope(int32_t Value);
    int16_t ContextNum() const { return fContext; }
    void SetContextNum(int16_t Value) { fContext = Value; }

    // Keyword indexes this highlighter and the extended highlighters after it use, from
    // the base it is given.
    virtual int32_t ChainKeywordCount() const;

    // Priority in force for Rec: 0 outside level records, 32767 in a keyword occurrence,
    // the pair's priority in a section of one of this highlighter's pairs (numbered from Base).
    int32_t GetPriority(const DynInfoRec& Rec, int32_t Base) const;

    TKeywordEvent OnKeyword;
    TKeywordEvent OnStop;
    TKeywordEvent OnStart;
    TQueryHilitEvent OnQueryHilit;
    TksHandlerErrorEvent OnHandlerError;

    void GetPublishedProperties(TPropList& List) override;

  protected:
    // The stream form of keyword formats the language highlighters keep as "ModFormats":
    // each keyword for which Differs is true, as its index, options, style, context, cursor,
    // background and foreground.
    void WriteKeywordFormats(TWriter* Writer, const std::function<bool(int)>& Differs);
    // Reads that form back. An entry for an index outside the list or beyond Read is read and
    // ignored; each one applied is marked in Read.
    void ReadKeywordFormats(TReader* Reader, std::vector<bool>& Read);
    // Sets keyword Index from V (options, style, context, cursor, background, foreground),
    // under the same rule.
    void SetKeywordFormat(int Index, const int32_t* V, std::vector<bool>& Read);
    // After a stream was read: each of keywords 0..Count-1 that no entry set gets
    // Published(i), the format its style info gives; the read marks are cleared.
    void ResetUnreadKeywordFormats(std::vector<bool>& Read, int Count,
                                   const std::function<TKeywordInfo(int)>& Published);
    // Keyword Index's style or colours are not those of Info.
    bool KeywordDiffersFrom(int Index, const THighlightInfo& Info) const;

    // PassesParagraph for a class whose FindStart and FindStop are the ones of this class:
    // true when no pair may open or close in the paragraph (no start key's first character
    // there for the pairs that may open under Rec, no stop key of the section in force),
    // the sub-highlighter agreeing for its part.
    bool ListsPassParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase,
                            Char Refuse = 0);
    // ParseParagraph for such a class: follows FindStop and FindStart step by step over the
    // paragraph on a copy of its codes, and gives up (false) wherever they could nest a
    // section in another, meet an application attribute, ask an event that does not answer
    // from the text alone, or hand over to a sub-highlighter. Refuse, when not 0, is a
    // character whose presence in the paragraph sends it the general way.
    bool ListsParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                             std::vector<DynInfoRec>& Codes, Char Refuse = 0);
    // ApplyKeywordsToParagraph for a class whose keyword laying is the one of this class
    // (false with a sub-highlighter, which takes navigators).
    bool ListsApplyToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase);
    // Whether OnStart and OnStop (each where set) answer from the paragraph's text alone, as
    // StartAcceptedByText and StopAcceptedByText tell: true when neither is set. A class that
    // sets handlers of its own that read only the text says so here.
    virtual bool SectionEventsReadText() const { return !OnStart && !OnStop; }
    // OnStart's answer for pair Pair's start key at Offset of Par; OnStop's for a stop of
    // pair Pair that ends at StopEnd. Asked only where the event is set.
    virtual bool StartAcceptedByText(const ParInfo& Par, int32_t Offset, int32_t Pair) const;
    virtual bool StopAcceptedByText(const ParInfo& Par, int32_t StopEnd, int32_t Pair) const;
    // What a class's own FindStart changes after the base one opened a section, done to the
    // walk's copy of the paragraph's codes (SSBase numbers the pairs).
    virtual void AfterDirectStart(std::vector<DynInfoRec>& Codes, int32_t SSBase) const {
        (void)Codes;
        (void)SSBase;
    }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool Designing() const;
    // Re-applies while designing and not loading.
    void DesignChanged();

    // Event calls that keep exceptions inside the operation: a handler that raises is
    // taken to have accepted, later handler calls of the same operation are skipped, and
    // the first message is reported when the operation ends (TksHandlerGuard).
    bool AskKeyword(const TKeywordEvent& Event, TKestoNavigator* StartKey, TKestoNavigator* StopKey,
                    int32_t KIndex);
    bool AskQuery(int16_t Scope, bool DoHilit);
    class TksHandlerGuard {
      public:
        explicit TksHandlerGuard(TCustomExtHighlighter* H);
        ~TksHandlerGuard();
        TksHandlerGuard(const TksHandlerGuard&) = delete;
        TksHandlerGuard& operator=(const TksHandlerGuard&) = delete;

      private:
        TCustomExtHighlighter* fH;
        bool fOuter;
    };

    // Whether laying keyword Key of the own list asks OnKeyword; a class whose own handler
    // accepts a keyword without looking may say no for it.
    virtual bool AsksKeywordEvent(int32_t Key) const;

    // Lays keyword Key of the own list over Offset .. Offset + Len of paragraph ParNb when
    // the scope, inner-code and positional rules and OnKeyword accept it.
    bool LayKeyword(TKestoMemoBase* Memo, int32_t ParNb, int32_t Key, int32_t Offset, int32_t Len,
                    int32_t KeywordBase);

    // The positional options of an entry hold for Offset of Par.
    bool PositionAllowed(const ParInfo& Par, int32_t Offset, TWordOptions Options) const;
    // The scope rule: an entry with Scope and Priority may be laid where the context in
    // force is Ctx and the priority in force Pr (Pair: a start-stop pair).
    bool EntryApplies(int32_t Scope, int32_t Priority, int32_t Ctx, int32_t Pr, bool Pair,
                      bool ActiveRec) const;

    // Scratch navigators bound to a control for the span of one call.
    TKestoNavigator* fNav1;
    TKestoNavigator* fNav2;
    TKestoNavigator* fNav3;

    TksCharSet fDelimiters;
    bool fAltFont = false;
    int16_t fContext = 0;
    TColor fBackgnd = clNone;
    TColor fForegnd = clNone;
    TFontStyles fStyle;
    int32_t fPriority = 0;
    int32_t fScope = 0;

  private:
    struct TOccurrence {
        int32_t Key;
        int32_t Offset;
    };
    void SearchParagraph(ParInfo& Par, int32_t W0, int32_t F, int32_t W1, int32_t StopOff,
                         PCChar Up, std::vector<TOccurrence>& Out);
    void SearchSingleChars(ParInfo& Par, int32_t W0, int32_t Low, int32_t W1, int32_t StopOff,
                           PCChar Up, std::vector<TOccurrence>& Out);
    int32_t LayInWindow(TKestoMemoBase* Memo, int32_t Pn, int32_t W0, int32_t F, int32_t W1, int32_t SO,
                        int32_t KeywordBase, std::vector<TOccurrence>& Occ, int32_t& Farthest);
    bool LayOccurrence(TKestoMemoBase* Memo, int32_t ParNb, const TOccurrence& Occ,
                       int32_t KeywordBase);
    // From the code index FromIndex (the first after the occurrence's start).
    bool InnerCodesAllowed(const ParInfo& Par, int32_t FromIndex, int32_t To, int32_t Level) const;
    bool OwnFindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase);
    int32_t TakeClosedCode(TKestoNavigator* Stop, pParInfo Par, int32_t ParNb);
    void SetInRun(bool Value);
    void LayOpening(TParagraphsList* L, int32_t ParNb, const DynInfoRec& Rec, int32_t C, pStartStopInfo E,
                    int32_t Key, int32_t O, int32_t ClosedAt);
    bool OwnFindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase, int32_t Pair);
    void PrepareMatchTables();
    // Whether any keyword may be laid under Rec (the scope rule over the whole list).
    bool SomeKeywordApplies(const DynInfoRec& Rec, int32_t KeywordBase) const;

    std::unique_ptr<TExtKeywordList> fKeywords;
    std::unique_ptr<TExtStartStopList> fStartStopKeys;
    TKestoHighlighter* fSubHighlighter = nullptr;
    bool fActive = true;
    // Handler errors of the running operation.
    int fGuardDepth = 0;
    bool fHandlerFailed = false;
    String fHandlerMessage;
    // Word lookup of the whole-word keywords made of word characters only, rebuilt when
    // the list or the delimiters change.
    struct TMatchTables;
    std::unique_ptr<TMatchTables> fTables;
    // The paragraph and offset of the closing code the last FindStop laid (null when the
    // last call laid none): a start found before it in the same step opens around it.
    const ParInfo* fClosedPar = nullptr;
    int32_t fClosedOffset = -1;
    struct TStartTables;
    std::unique_ptr<TStartTables> fStartTables;
    // The occurrence list of keyword laying, kept between calls.
    std::vector<TOccurrence> fOccurrences;
    const TStartTables& StartTables();
    // ListsParseParagraph's walk over one paragraph.
    class TDirectWalk;
    // ListsPassParagraph's reading of the lists, kept per kind of start record in a run.
    struct TPassSets;
    struct TPassCache;
    void BuildPassSets(const DynInfoRec& Rec, int32_t Len, int32_t SSBase, Char Refuse, TPassSets& S);
    const TPassSets& PassSetsFor(const DynInfoRec& Rec, int32_t Len, int32_t SSBase, Char Refuse,
                                 TPassSets& Scratch);
    // The pair list's entries (kept through a run, else gathered into Scratch).
    const std::vector<pStartStopInfo>& PairsOf(std::vector<pStartStopInfo>& Scratch);
    std::unique_ptr<TPassCache> fPassCache;
    bool fInRun = false;
    bool fStartTablesChecked = false;  // in this run
};

// The engine with its lists and events published, for keyword sets of the application's own.
class TExtHighlighter : public TCustomExtHighlighter {
  public:
    explicit TExtHighlighter(TComponent* AOwner) : TCustomExtHighlighter(AOwner) {}
    void GetPublishedProperties(TPropList& List) override;
    // Answered only for this very class: a derived one may find sections its own way.
    bool PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase) override;
    bool ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                        std::vector<DynInfoRec>& Codes) override;
    bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) override;
};

// Binds a scratch navigator to a control for one call and unbinds it afterwards.
class TksNavBinding {
  public:
    TksNavBinding(std::initializer_list<TKestoNavigator*> Navs, TKestoMemoBase* Memo);
    ~TksNavBinding();
    TksNavBinding(const TksNavBinding&) = delete;
    TksNavBinding& operator=(const TksNavBinding&) = delete;

  private:
    TKestoNavigator* fNavs[3] = {};
    int fCount = 0;
};

}  // namespace kesto
