// The URL highlighter: marks web, e-mail, news, file and other links found through a table
// of prefixes and opens a clicked one with the desktop's URL handler, only when its scheme
// is allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "highlighters/ext/ExtLists.h"
#include "support/highlight/Highlighter.h"

namespace kesto {

class TKestoMemo;
class TKestoMemoBase;
struct DynInfoRec;

enum TURLType : uint8_t { urlWeb, urlEmail, urlNNTP, urlFile, urlOther };

struct URLRecord {
    const char16_t* Key;  // upper case
    TURLType URLSpecie;
    bool StartURL;  // the key begins the URL; otherwise it lies inside the word
};

inline constexpr int ksURLRowCount = 16;
extern const URLRecord ksURLTable[ksURLRowCount];

using TURLEvent = std::function<bool(TObject* Sender, int16_t CurrentContext, TURLType URLType)>;
using TURLLaunchEvent = std::function<bool(TObject* Sender, String& URL)>;

class TURLHighlighter : public TKestoHighlighter {
public:
    explicit TURLHighlighter(TComponent* AOwner);
    // Leaves the notification and message lists of every control it joined.
    ~TURLHighlighter() override;

    void ApplyKeywordsList(TKestoNavigator* Start, TKestoNavigator* Stop, int32_t KeywordBase) override;
    void Notify(TComponent* Sender, TksEvents Events) override;
    // Leaves Memo's message list and forgets the URL waiting there; true when it was listed.
    bool DeNotify(TKestoMemo* Memo);
    void HighlightChange(TObject* Sender);
    void Loaded() override;

    THighlightInfo* WebURL() const { return fStyles[0].get(); }
    THighlightInfo* EmailURL() const { return fStyles[1].get(); }
    THighlightInfo* NNTP_URL() const { return fStyles[2].get(); }
    THighlightInfo* FileURL() const { return fStyles[3].get(); }
    THighlightInfo* OtherURL() const { return fStyles[4].get(); }
    void SetWebURL(THighlightInfo* V) { fStyles[0]->Assign(V); }
    void SetEmailURL(THighlightInfo* V) { fStyles[1]->Assign(V); }
    void SetNNTP_URL(THighlightInfo* V) { fStyles[2]->Assign(V); }
    void SetFileURL(THighlightInfo* V) { fStyles[3]->Assign(V); }
    void SetOtherURL(THighlightInfo* V) { fStyles[4]->Assign(V); }
    THighlightInfo* StyleOf(TURLType T) const { return fStyles[size_t(T)].get(); }

    int32_t BaseContext() const { return fBaseContext; }
    void SetBaseContext(int32_t V) { fBaseContext = V; }
    bool LaunchURLs() const { return fLaunchURLs; }
    void SetLaunchURLs(bool V) { fLaunchURLs = V; }
    bool DblClickLaunch() const { return fDblClickLaunch; }
    void SetDblClickLaunch(bool V) { fDblClickLaunch = V; }
    int32_t Scope() const { return fScope; }
    void SetScope(int32_t V);
    bool Priority() const { return fPriority; }
    void SetPriority(bool V);

    // Schemes a click may open, lower case, separated by commas or blanks. Targets without
    // a scheme are opened only with AllowNoScheme.
    const String& AllowedSchemes() const { return fAllowedSchemes; }
    void SetAllowedSchemes(const String& V) { fAllowedSchemes = V; }
    bool AllowNoScheme() const { return fAllowNoScheme; }
    void SetAllowNoScheme(bool V) { fAllowNoScheme = V; }
    // Whether Url may be handed to the desktop: an allowed scheme (or none, when allowed)
    // and no blanks, control characters or backslashes.
    bool MayOpen(const String& Url) const;

    // Rec is a URL record laid by this highlighter with keywords numbered from KeywordBase.
    static bool IsURLRecord(const DynInfoRec& Rec, int32_t KeywordBase);
    // The URL waiting to be opened (on the second click of a double click).
    const String& ContextString() const { return fContextString; }

    TURLEvent OnURL;
    TURLLaunchEvent OnURLLaunch;

    void GetPublishedProperties(TPropList& List) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TJoined {
        TKestoMemo* Memo;
        int32_t KeywordBase;
    };
    bool ReopenBefore(ParInfo& Par, int32_t& StartOff, int32_t KeywordBase);
    int MatchRow(PCChar Up, PCChar Text, int32_t ParLen, int32_t W0, int32_t W1, int32_t P, int32_t StartOff) const;
    bool LayURL(TKestoMemoBase* Memo, int32_t ParNb, int32_t Row, int32_t A, int32_t& B, int32_t KeywordBase);
    void Join(TKestoMemoBase* Memo, int32_t KeywordBase);
    void Forget(TKestoMemo* Memo);
    bool Serves(TKestoMemo* Memo) const;
    void Leave(TKestoMemo* Memo);
    TJoined* Joined(TComponent* Memo);
    void TakeURL(TKestoMemo* Memo);
    void Launch();

    std::unique_ptr<THighlightInfo> fStyles[5];
    int32_t fBaseContext = 1024;
    bool fLaunchURLs = true;
    bool fDblClickLaunch = false;
    int32_t fScope = 0;
    bool fPriority = false;
    String fAllowedSchemes = u"http,https,ftp,mailto,news";
    bool fAllowNoScheme = false;
    TKestoMemo* fMemo = nullptr;
    String fContextString;
    bool fDblClick = false;
    std::unique_ptr<TKestoNavigator> fNav1, fNav2;
    std::vector<TJoined> fJoined;
};

void RegisterURLHighlighter();

}  // namespace kesto
