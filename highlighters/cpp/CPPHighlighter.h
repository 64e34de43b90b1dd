// The C++ highlighter: reserved words, string and character literals, line and block
// comments, preprocessor lines and numbers, each class styled through a THighlightInfo.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtHighlighter.h"
#include "highlighters/number/NumberHighlighter.h"

namespace kesto {

class TReader;
class TWriter;

// Asked before a design-time change restyles every keyword; false keeps the old style.
using TConfirmFunc = std::function<bool(const String& Message)>;
extern TConfirmFunc ConfirmFunc;

// The delimiters of the highlighter and of its number highlighter.
extern TksCharSet CPPDelimiters;

// A persistent object without data of its own, kept for the published property.
class TCPPKeywordList : public TPersistent {};

// Pair indexes of the highlighter's sections.
enum TCPPPair : int32_t { cppString, cppLineComment, cppDirective, cppBlockComment, cppCharacter };

// Contexts in force after parsing.
inline constexpr int32_t cppKeywordContext = 1;
inline constexpr int32_t cppStringContext = 2;
inline constexpr int32_t cppCommentContext = 3;
inline constexpr int32_t cppDirectiveContext = 4;
inline constexpr int32_t cppNumberContext = 5;

class TCPPHighlighter : public TCustomExtHighlighter {
  public:
    // The reserved words, in table order (the keyword index is the position).
    static const std::vector<String>& ReservedWords();

    explicit TCPPHighlighter(TComponent* AOwner);
    ~TCPPHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop,
                           int32_t KeywordBase) override;
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    // Answered only for this very class (see TExtHighlighter::PassesParagraph).
    bool PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase) override;
    bool ParseParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t SSBase,
                        std::vector<DynInfoRec>& Codes) override;
    bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) override;
    // Own keywords, the chain after them, and one index for the numbers.
    int32_t ChainKeywordCount() const override;

    THighlightInfo* CPPKeywords() const { return fCPPKeywords.get(); }
    void SetCPPKeywords(THighlightInfo* Value) { fCPPKeywords->Assign(Value); }
    THighlightInfo* Strings() const { return fStringsHilit.get(); }
    void SetStrings(THighlightInfo* Value) { fStringsHilit->Assign(Value); }
    THighlightInfo* Directives() const { return fDirectives.get(); }
    void SetDirectives(THighlightInfo* Value) { fDirectives->Assign(Value); }
    THighlightInfo* CommentSingleLine() const { return fCommentSingleLine.get(); }
    void SetCommentSingleLine(THighlightInfo* Value) { fCommentSingleLine->Assign(Value); }
    THighlightInfo* CommentMultiLine() const { return fCommentMultiline.get(); }
    void SetCommentMultiLine(THighlightInfo* Value) { fCommentMultiline->Assign(Value); }
    THighlightInfo* Numbers() const { return fNumbers.get(); }
    void SetNumbers(THighlightInfo* Value) { fNumbers->Assign(Value); }
    TCPPKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }

    void HighlightChange(TObject* Sender);
    void Loaded() override;
    void DefineProperties(TFiler* Filer) override;
    void GetPublishedProperties(TPropList& List) override;

    // The "ModFormats" stream property: the keywords styled apart from CPPKeywords.
    void ReadNewFormats(TReader* Reader);
    void WriteNewFormats(TWriter* Writer);

    // The component's own OnStart and OnStop handlers.
    void GetStartConfirmation(TObject* Sender, TKestoNavigator* StartKey, TKestoNavigator* StopKey,
                              int32_t KIndex, bool& Accept);
    void GetStopConfirmation(TObject* Sender, TKestoNavigator* StartKey, TKestoNavigator* StopKey,
                             int32_t KIndex, bool& Accept);

  protected:
    // The component's own handlers read only the text: while OnStart and OnStop are those
    // (or empty), a paragraph may be parsed in one walk.
    bool SectionEventsReadText() const override;
    bool StartAcceptedByText(const ParInfo& Par, int32_t Offset, int32_t Pair) const override;
    bool StopAcceptedByText(const ParInfo& Par, int32_t StopEnd, int32_t Pair) const override;
    // FindStart's move of a directive's opening code to the paragraph start.
    void AfterDirectStart(std::vector<DynInfoRec>& Codes, int32_t SSBase) const override;

  private:
    // The handlers the constructor sets, as types of their own so that they are recognised.
    struct TStartHandler {
        TCPPHighlighter* H;
        void operator()(TObject* S, TKestoNavigator* A, TKestoNavigator* B, int32_t K, bool& Accept) const {
            H->GetStartConfirmation(S, A, B, K, Accept);
        }
    };
    struct TStopHandler {
        TCPPHighlighter* H;
        void operator()(TObject* S, TKestoNavigator* A, TKestoNavigator* B, int32_t K, bool& Accept) const {
            H->GetStopConfirmation(S, A, B, K, Accept);
        }
    };
    // The two answers from the text of a paragraph (T, Len characters): a start key of pair
    // KIndex at O; a stop of pair KIndex ending at O. Accept keeps its value where they do
    // not decide.
    static void StartConfirmation(PCChar T, int32_t Len, int32_t O, int32_t KIndex, bool& Accept);
    static void StopConfirmation(PCChar T, int32_t Len, int32_t O, int32_t KIndex, bool& Accept);
    // Moves First, when it opens a directive after the paragraph start, to offset 0.
    static bool MoveDirectiveCode(DynInfoRec& First, int32_t SSBase);
    void RestyleKeywords();
    void StylePair(int32_t Pair, const THighlightInfo& Info);
    bool KeywordDiffers(int Index) const;

    std::unique_ptr<THighlightInfo> fCPPKeywords;
    std::unique_ptr<THighlightInfo> fPreviousCPPKeywords;
    std::unique_ptr<THighlightInfo> fStringsHilit;
    std::unique_ptr<THighlightInfo> fDirectives;
    std::unique_ptr<THighlightInfo> fCommentSingleLine;
    std::unique_ptr<THighlightInfo> fCommentMultiline;
    std::unique_ptr<THighlightInfo> fNumbers;
    std::unique_ptr<TCPPKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    // Keywords whose attributes were read from "ModFormats" and must survive Loaded.
    std::vector<bool> fReadFormats;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
};

// Registers the component classes of the highlighter modules for streaming and tools.
void RegisterCPPHighlighter();

}  // namespace kesto
