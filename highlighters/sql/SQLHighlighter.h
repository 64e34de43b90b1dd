// The SQL highlighter: reserved words, operator characters, strings in both quotes, block
// comments, "--" and optional "#" line comments and numbers, each class styled through a
// THighlightInfo.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtHighlighter.h"
#include "highlighters/number/NumberHighlighter.h"

namespace kesto {

class TReader;
class TWriter;

// Asked with a message; false declines (the same type as the other highlighters' own).
using TConfirmFunc = std::function<bool(const String& Message)>;

namespace sqlhilit {
// Asked before a design-time change restyles every reserved word; false keeps the old style.
extern TConfirmFunc ConfirmFunc;
}  // namespace sqlhilit

// The delimiters of the highlighter and of its number highlighter.
extern TksCharSet SQLDelimiters;

// Pair indexes of the highlighter's sections.
enum TSQLPair : int32_t { sqlDoubleQuote, sqlSingleQuote, sqlBlockComment, sqlSharpComment, sqlDashComment };

// Contexts in force after parsing.
inline constexpr int32_t sqlKeywordContext = 1;
inline constexpr int32_t sqlCommentContext = 2;
inline constexpr int32_t sqlStringContext = 3;
inline constexpr int32_t sqlOperatorContext = 4;
inline constexpr int32_t sqlNumberContext = 5;

class TSQLHighlighter : public TCustomExtHighlighter {
public:
    // The reserved words, in table order (the keyword index is the position).
    static const std::vector<String>& ReservedWords();
    // The operator characters, which follow the reserved words in the keyword list.
    static const std::vector<String>& OperatorChars();

    explicit TSQLHighlighter(TComponent* AOwner);
    ~TSQLHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    // Own keywords, the chain after them, and one index for the numbers.
    int32_t ChainKeywordCount() const override;
    // Sections are found the engine's way: answered only for this very class.
    bool PassesParagraph(const DynInfoRec& Rec, PCChar Text, int32_t Len, int32_t SSBase) override;
    // The keywords and then the numbers of one paragraph, as ApplyKeywordsList lays them:
    // answered only for this very class with its own number highlighter.
    bool ApplyKeywordsToParagraph(TKestoMemoBase* Memo, int32_t ParNb, int32_t KeywordBase) override;

    THighlightInfo* SQLKeywords() const { return fSQLKeywords.get(); }
    void SetSQLKeywords(THighlightInfo* Value) { fSQLKeywords->Assign(Value); }
    THighlightInfo* Strings() const { return fStringsHilit.get(); }
    void SetStrings(THighlightInfo* Value) { fStringsHilit->Assign(Value); }
    THighlightInfo* Comments() const { return fComments.get(); }
    void SetComments(THighlightInfo* Value) { fComments->Assign(Value); }
    THighlightInfo* Operators() const { return fOperators.get(); }
    void SetOperators(THighlightInfo* Value) { fOperators->Assign(Value); }
    THighlightInfo* Numbers() const { return fNumbers.get(); }
    void SetNumbers(THighlightInfo* Value) { fNumbers->Assign(Value); }
    TExtKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }

    bool UseSharpAsComment() const { return fUseSharpAsComment; }
    void SetUseSharpAsComment(bool Value);

    void HighlightChange(TObject* Sender);
    void Loaded() override;
    void DefineProperties(TFiler* Filer) override;
    void GetPublishedProperties(TPropList& List) override;

    // The "ModFormats" stream property: the keywords styled apart from SQLKeywords.
    void ReadNewFormats(TReader* Reader);
    void WriteNewFormats(TWriter* Writer);

private:
    void RestyleKeywords();
    void StylePair(int32_t Pair, const THighlightInfo& Info);
    bool KeywordDiffers(int Index) const;
    void ApplySharpKey();

    std::unique_ptr<THighlightInfo> fSQLKeywords;
    std::unique_ptr<THighlightInfo> fPreviousSQLKeywords;
    std::unique_ptr<THighlightInfo> fStringsHilit;
    std::unique_ptr<THighlightInfo> fComments;
    std::unique_ptr<THighlightInfo> fOperators;
    std::unique_ptr<THighlightInfo> fNumbers;
    std::unique_ptr<TExtKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    // Keywords whose attributes were read from "ModFormats" and must survive Loaded.
    std::vector<bool> fReadFormats;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
    bool fUseSharpAsComment = false;
};

// Registers the component class for streaming and tools.
void RegisterSQLHighlighter();

}  // namespace kesto
