// TKestoToHTML: writes the styled text of a control as HTML: an optional document frame,
// a base font, one DIV with the control's alignment and one line per paragraph. Styles and
// colours become nested B, I, U, S and FONT tags; text the URL highlighter marked can become
// links.
#pragma once

#include "export/FormattedText.h"

namespace kesto {

// The context numbers that mark URLs (the URL highlighter's range).
extern int32_t UrlContextLow;
extern int32_t UrlContextHigh;

class TKestoToHTML : public TKestoToFormattedText {
public:
    explicit TKestoToHTML(TComponent* AOwner);

    bool BaseFont() const { return fBaseFont; }
    void SetBaseFont(bool Value) { fBaseFont = Value; }
    bool BodyTag() const { return fBodyTag; }
    void SetBodyTag(bool Value) { fBodyTag = Value; }
    bool ForceFont() const { return fForceFont; }
    void SetForceFont(bool Value) { fForceFont = Value; }
    bool HeadTag() const { return fHeadTag; }
    void SetHeadTag(bool Value) { fHeadTag = Value; }
    const String& DocType() const { return fDocType; }
    void SetDocType(const String& Value) { fDocType = Value; }
    const String& Title() const { return fTitle; }
    void SetTitle(const String& Value) { fTitle = Value; }
    bool UrlsAsATags() const { return fUrlsAsATags; }
    void SetUrlsAsATags(bool Value) { fUrlsAsATags = Value; }

    TClipFormat ClipboardFormat() override;
    // The clipboard's HTML form: a header of byte offsets, a small document, and the
    // selection's HTML (without a document frame of its own) as its fragment.
    void FormatForClipboard(std::string& Data) override;
    void GetPublishedProperties(TPropList& List) override;

protected:
    void getFormattedText(TKestoNavigator* StartNav, TKestoNavigator* StopNav, TStream* Stream,
                          TStrings* List) override;
    std::string Preamble(bool UTF8) const override;

private:
    friend class THtmlDocument;
    bool fBodyTag = true;
    bool fHeadTag = true;
    bool fUrlsAsATags = true;
    String fTitle = u"KestoToHtml view";
    bool fBaseFont = true;
    String fDocType = u"-//W3C//DTD HTML 3.2 Final//EN";
    bool fForceFont = false;
    bool fFragment = false;  // while the clipboard's fragment is written: no frame
};

// The clipboard bytes around an HTML fragment given in UTF-8.
std::string HtmlClipboardData(const std::string& Fragment);
// HTML text escaping (quotes too, for attribute values).
String HtmlEscape(StringView Text);

}  // namespace kesto
