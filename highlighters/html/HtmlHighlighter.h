// The HTML highlighter: a small state machine over tags, element names, attribute names
// and values, comments, entities, server-side blocks and script content, laid as records
// of the control's key numbering. Everything else goes to the sub-highlighter.
#pragma once

#include <memory>

#include "highlighters/ext/ExtHighlighter.h"

namespace kesto {

struct HtmlElementRecord {
    const char16_t* Element;
    bool Attributes;  // the element may carry attributes
    bool Complement;  // its closing tag ("/" before the name) is recognised
};

// Contexts (states) in force after parsing.
inline constexpr int32_t htmlAttributesContext = 1;
inline constexpr int32_t htmlScriptContext = 2;
inline constexpr int32_t htmlCommentContext = 3;
inline constexpr int32_t htmlOpenContext = 4;
inline constexpr int32_t htmlElementContext = 5;
inline constexpr int32_t htmlBareTagContext = 6;
inline constexpr int32_t htmlCloseContext = 7;
inline constexpr int32_t htmlAttributeContext = 8;
inline constexpr int32_t htmlValueContext = 9;
inline constexpr int32_t htmlEntityContext = 10;
inline constexpr int32_t htmlPerlContext = 11;
inline constexpr int32_t htmlServerContext = 12;

class THtmlHighlighter : public TCustomExtHighlighter {
public:
    static constexpr int32_t ElementCount = 106;
    // Section numbers after the elements; the sub-highlighter's start after them all.
    static constexpr int32_t CommentKey = 106;
    static constexpr int32_t UnknownKey = 107;
    static constexpr int32_t ServerKey = 108;
    static constexpr int32_t EntityKey = 109;
    static constexpr int32_t PerlKey = 110;
    static constexpr int32_t SubBase = 111;
    static const HtmlElementRecord& Element(int32_t Index);

    explicit THtmlHighlighter(TComponent* AOwner);
    ~THtmlHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    bool FindStart(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    bool FindStop(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t SSBase) override;
    // Own keywords, the element indexes, and the chain after them.
    int32_t ChainKeywordCount() const override;

#define KS_HTML_STYLE(Name, Field)                       \
    THighlightInfo* Name() const { return Field.get(); } \
    void Set##Name(THighlightInfo* Value) { Field->Assign(Value); }
    KS_HTML_STYLE(Bracket, fBracket)
    KS_HTML_STYLE(DefaultText, fDefaultText)
    KS_HTML_STYLE(HtmlTag, fHtmlTag)
    KS_HTML_STYLE(HtmlComment, fHtmlComment)
    KS_HTML_STYLE(HtmlAttribute, fHtmlAttribute)
    KS_HTML_STYLE(HtmlAttributeValue, fHtmlAttributeValue)
    KS_HTML_STYLE(ScriptTag, fScriptTag)
    KS_HTML_STYLE(ScriptContent, fScriptContent)
    KS_HTML_STYLE(UnknownTag, fUnknownTag)
    KS_HTML_STYLE(HtmlKeyword, fHtmlKeyword)
    KS_HTML_STYLE(SpecialChars, fSpecialChars)
    KS_HTML_STYLE(PerlScript, fPerlScript)
#undef KS_HTML_STYLE

    bool XMLSyntax() const { return fXMLSyntax; }
    void SetXMLSyntax(bool Value);

    void HighlightChange(TObject* Sender);
    void Loaded() override;
    void GetPublishedProperties(TPropList& List) override;

private:
    struct TStep;
    bool StartInPlain(TStep& S);
    bool StartTagName(TStep& S);
    bool StartAttribute(TStep& S);
    bool StopTag(TStep& S, bool Script);
    bool StopScript(TStep& S);
    bool StopServer(TStep& S, bool Perl);
    bool StopComment(TStep& S);
    bool StopEntity(TStep& S);
    // The element index of a tag name (-1: none), whether it closes, and the keyword of
    // the highlighter's own list named so (-1: none).
    int32_t LookUpName(TStep& S, int32_t From, int32_t Len, bool& Closing, int& Keyword);

    std::unique_ptr<THighlightInfo> fBracket;
    std::unique_ptr<THighlightInfo> fDefaultText;
    std::unique_ptr<THighlightInfo> fHtmlTag;
    std::unique_ptr<THighlightInfo> fHtmlComment;
    std::unique_ptr<THighlightInfo> fHtmlAttribute;
    std::unique_ptr<THighlightInfo> fHtmlAttributeValue;
    std::unique_ptr<THighlightInfo> fScriptTag;
    std::unique_ptr<THighlightInfo> fScriptContent;
    std::unique_ptr<THighlightInfo> fUnknownTag;
    std::unique_ptr<THighlightInfo> fHtmlKeyword;
    std::unique_ptr<THighlightInfo> fSpecialChars;
    std::unique_ptr<THighlightInfo> fPerlScript;
    std::unique_ptr<THighlightInfo> fWorkingHilit;
    bool fXMLSyntax = false;
};

// Registers the component class for streaming and tools.
void RegisterHtmlHighlighter();

}  // namespace kesto
