// The e-mail highlighter: quoted paragraphs of a message coloured by their quote depth,
// optionally kept from wrapping; the engine's own lists for everything else.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "highlighters/ext/ExtHighlighter.h"
#include "highlighters/ext/ExtLists.h"

namespace kesto {

// May change the quote level (-1: no quote) and the prefix length found for a paragraph.
using TGetQuoteLevelEvent = std::function<void(TObject* Sender, PCChar Text, int32_t& QuoteLevel, int32_t& KeyLen)>;

inline constexpr int ksQuoteLevels = 5;

class TEmailHighlighter : public TCustomExtHighlighter {
public:
    explicit TEmailHighlighter(TComponent* AOwner);
    ~TEmailHighlighter() override;

    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;

    THighlightInfo* getQuoteLevelHighlight(int Index) const { return fHighlights[size_t(Index)].get(); }
    void setQuoteLevelHighlight(int Index, THighlightInfo* Value) { fHighlights[size_t(Index)]->Assign(Value); }
    const String& QuoteChars() const { return fQuoteChars; }
    void setQuoteChars(const String& Value);
    bool UnwrapQuotedText() const { return fUnwrapQuotedText; }
    void setUnwrapQuotedText(bool Value);
    void HighlightChange(TObject* Sender);

    TGetQuoteLevelEvent OnGetQuoteLevel;

    void GetPublishedProperties(TPropList& List) override;

private:
    // Quote level (-1 for none) and prefix length of a paragraph's text.
    void ScanQuote(PCChar Text, int32_t Len, int32_t& Level, int32_t& KeyLen);
    void MarkWrap(TParagraphsList* L, int32_t ParNb, bool NoWrap);

    std::array<std::unique_ptr<THighlightInfo>, ksQuoteLevels> fHighlights;
    String fQuoteChars = u">|";
    bool fUnwrapQuotedText = false;
};

void RegisterEmailHighlighter();

}  // namespace kesto
