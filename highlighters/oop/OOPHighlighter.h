// The Object Pascal highlighter: reserved words, inline assembler blocks with their own
// words, symbols, strings and character codes, three kinds of comments, compiler
// directives, property declarations and numbers, each class styled through a THighlightInfo.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtHighlighter.h"
#include "highlighters/number/NumberHighlighter.h"

namespace kesto {

class TReader;
class TWriter;
class TOOPHighlighter;

// Asked with a message; false declines (the same type as the other highlighters' own).
using TConfirmFunc = std::function<bool(const String& Message)>;

namespace oophilit {
// Asked before a design-time change restyles every reserved word; false keeps the old style.
extern TConfirmFunc ConfirmFunc;
}  // namespace oophilit

// The delimiters of the highlighter and of its number highlighter.
extern TksCharSet OOPDelimiters;

// Carries the older "Formats" stream property, read into the highlighter's keywords.
class TOOPKeywordList : public TPersistent {
public:
    explicit TOOPKeywordList(TOOPHighlighter* Parent) : ParentHighlighter(Parent) {}
    void DefineProperties(TFiler* Filer) override;
    TOOPHighlighter* ParentHighlighter;
};

// Pair indexes of the highlighter's sections.
enum TOOPPair : int32_t {
    oopProperty,
    oopString,
    oopCharCode,
    oopLineComment,
    oopDirective,
    oopBraceComment,
    oopParAstComment,
    oopAsmString,
    oopAsmLineComment,
    oopAsmDirective,
    oopAsmBraceComment,
    oopAsmParAstComment,
    oopAsmBlock
};

// Contexts in force after parsing.
inline constexpr int32_t oopKeywordContext = 1;
inline constexpr int32_t oopStringContext = 2;
inline constexpr int32_t oopCommentContext = 3;
inline constexpr int32_t oopDirectiveContext = 4;
inline constexpr int32_t oopNumberContext = 5;
inline constexpr int32_t oopAsmContext = 6;
inline constexpr int32_t oopAsmWordContext = 7;
inline constexpr int32_t oopAsmStringContext = 8;
inline constexpr int32_t oopSymbolContext = 9;

// The component's own OnKeyword handler, known by its type.
struct TOOPKeywordHandler {
    TOOPHighlighter* Highlighter;
    void operator()(TObject* Sender, TKestoNavigator* StartKey, TKestoNavigator* StopKey, int32_t KIndex,
                    bool& Accept) const;
};

class TOOPHighlighter : public TCustomExtHighlighter {
public:
    // The keyword list in table order: reserved words, assembler words, symbols.
    static const std::vector<String>& ReservedWords();
    static const std::vector<String>& AsmWords();
    static const std::vector<String>& SymbolChars();

    explicit TOOPHighlighter(TComponent* AOwner);
    ~TOOPHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    // Own keywords, the chain after them, and one index for the numbers.
    int32_t ChainKeywordCount() const override;
    // The keywords and then the numbers of one paragraph, as ApplyKeywordsList lays them:
    // answered only for this very class with its own number highlighter.
    bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) override;

    THighlightInfo* KeywordsOOP() const { return fOOPKeywords.get(); }
    void SetKeywordsOOP(THighlightInfo* Value) { fOOPKeywords->Assign(Value); }
    THighlightInfo* KeywordsASM() const { return fASMKeywords.get(); }
    void SetKeywordsASM(THighlightInfo* Value) { fASMKeywords->Assign(Value); }
    THighlightInfo* ASMHighlight() const { return fAsmHighlight.get(); }
    void SetASMHighlight(THighlightInfo* Value) { fAsmHighlight->Assign(Value); }
    THighlightInfo* Strings() const { return fStringsHilit.get(); }
    void SetStrings(THighlightInfo* Value) { fStringsHilit->Assign(Value); }
    THighlightInfo* CommentSingleLine() const { return fCommentSingleLine.get(); }
    void SetCommentSingleLine(THighlightInfo* Value) { fCommentSingleLine->Assign(Value); }
    THighlightInfo* CommentBrace() const { return fCommentBrace.get(); }
    void SetCommentBrace(THighlightInfo* Value) { fCommentBrace->Assign(Value); }
    THighlightInfo* CommentParAst() const { return fCommentParAst.get(); }
    void SetCommentParAst(THighlightInfo* Value) { fCommentParAst->Assign(Value); }
    THighlightInfo* Directives() const { return fDirectives.get(); }
    void SetDirectives(THighlightInfo* Value) { fDirectives->Assign(Value); }
    THighlightInfo* Numbers() const { return fNumbers.get(); }
    void SetNumbers(THighlightInfo* Value) { fNumbers->Assign(Value); }
    THighlightInfo* Properties() const { return fProperties.get(); }
    void SetProperties(THighlightInfo* Value) { fProperties->Assign(Value); }
    THighlightInfo* Symbols() const { return fSymbols.get(); }
    void SetSymbols(THighlightInfo* Value) { fSymbols->Assign(Value); }
    TOOPKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }

    void HighlightChange(TObject* Sender);
    void Loaded() override;
    void DefineProperties(TFiler* Filer) override;
    void GetPublishedProperties(TPropList& List) override;

    // "ModFormats": the keywords styled apart from their class; "Formats" of KeywordsOvr:
    // the older form, six numbers for each keyword from the first on.
    void ReadNewFormats(TReader* Reader);
    void WriteNewFormats(TWriter* Writer);
    void ReadOldFormats(TReader* Reader);

    // The component's own OnKeyword handler.
    void GetKeywordConfirmation(TObject* Sender, TKestoNavigator* StartKey, TKestoNavigator* StopKey, int32_t KIndex,
                                bool& Accept);

protected:
    // While OnKeyword is the own handler, only the words it judges ask it.
    bool AsksKeywordEvent(int32_t Key) const override;

private:
    void RestyleKeywords(int From, int To, THighlightInfo& Previous, const THighlightInfo& Now);
    bool ConfirmRestyle(THighlightInfo& Info, THighlightInfo& Previous);
    void StylePair(int32_t Pair, const THighlightInfo& Info);
    bool KeywordDiffers(int Index) const;

    std::unique_ptr<THighlightInfo> fOOPKeywords;
    std::unique_ptr<THighlightInfo> fPreviousOOPKeywords;
    std::unique_ptr<THighlightInfo> fASMKeywords;
    std::unique_ptr<THighlightInfo> fPreviousASMKeywords;
    std::unique_ptr<THighlightInfo> fAsmHighlight;
    std::unique_ptr<THighlightInfo> fStringsHilit;
    std::unique_ptr<THighlightInfo> fCommentSingleLine;
    std::unique_ptr<THighlightInfo> fCommentBrace;
    std::unique_ptr<THighlightInfo> fCommentParAst;
    std::unique_ptr<THighlightInfo> fDirectives;
    std::unique_ptr<THighlightInfo> fNumbers;
    std::unique_ptr<THighlightInfo> fProperties;
    std::unique_ptr<THighlightInfo> fSymbols;
    std::unique_ptr<TOOPKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    // Keywords whose attributes were read from a stream and must survive Loaded.
    std::vector<bool> fReadFormats;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
};

// Registers the component class for streaming and tools.
void RegisterOOPHighlighter();

}  // namespace kesto
