// TKestoGutter: a windowless column beside a TKestoMemo that shows, in the band of each
// display line, its line or paragraph number, a bookmark icon or what the application draws,
// and keeps ten bookmarks that follow their text. The companion controls of the editor
// (gutter, collapse handler, edit actions) live in this folder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "memo/Memo.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Bitmap.h"

namespace kesto {

using TBookmarkRange = uint8_t;  // 0 .. 9
inline constexpr int kgBookmarkCount = 10;

using TkgDrawItemEvent = std::function<void(TObject* Sender, int32_t LineIndex, String& Text, TGraphic*& Graphic)>;
using TkgBookmarkEvent =
    std::function<void(TObject* Sender, TBookmarkRange BookmarkIndex, TKestoNavigator* Navigator, bool& Accept)>;

class TKestoGutter : public TGraphicControl, public IkssNotify {
public:
    explicit TKestoGutter(TComponent* AOwner);
    ~TKestoGutter() override;

    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoWidth() const { return fAutoWidth; }
    void SetAutoWidth(bool Value);
    bool Bookmarks() const { return fBookmarks; }
    void SetBookmarks(bool Value) { fBookmarks = Value; }
    bool IgnoreLastLineIfEmpty() const { return fIgnoreLast; }
    void SetIgnoreLastLineIfEmpty(bool Value);
    bool KeepBookmarks() const { return fKeepBookmarks; }
    void SetKeepBookmarks(bool Value);
    bool LineNumbers() const { return fLineNumbers; }
    void SetLineNumbers(bool Value);
    bool ParagraphNumbers() const { return fParNumbers; }
    void SetParagraphNumbers(bool Value);
    bool RightBorder() const { return fRightBorder; }
    void SetRightBorder(bool Value);
    TKestoMemo* KestoMemo() const { return fKestoMemo; }
    void SetKestoMemo(TKestoMemo* Value);
    // The visible line index under the mouse (-1 without a control or its window).
    int32_t MouseMemoLine() const { return fMouseMemoLine; }

    TkgDrawItemEvent OnDrawItem;
    TkgBookmarkEvent OnSetBookmark;
    TkgBookmarkEvent OnClearBookmark;
    void SetOnDrawItem(TkgDrawItemEvent Value);

    // Sets bookmark n at the start of true line ALine, or clears it when it lies on that
    // visible line; true when something changed.
    virtual bool BookmarkLine(int32_t ALine, TBookmarkRange BookmarkIndex);
    // Sets or moves bookmark n to a character position.
    virtual void BookmarkPos(int32_t Pos, TBookmarkRange BookmarkIndex);
    void ClearBookmarks();
    void JumpToBookmark(TBookmarkRange BookmarkIndex);
    // The lowest bookmark on visible line ALine, -1 if none.
    int16_t GetBookmarkFromLine(int32_t ALine);
    // True line number of bookmark n, -1 when it is not set.
    int32_t getBookmarks(TBookmarkRange BookmarkIndex);
    // The navigator of bookmark n, or null; the gutter owns it.
    TKestoNavigator* getBookmarkList(TBookmarkRange BookmarkIndex) const;

    void Notify(TComponent* Sender, TksEvents Events) override;
    void GetPublishedProperties(TPropList& List) override;

protected:
    void Paint() override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CMFontChanged(TMessage& Message) override;
    void MemoWndProc(TMessage& Msg);
    void Scroll(TObject* Sender);
    void BookMarkFree(TObject* Sender);
    void UpdateWidth();
    int32_t GetFontWidth();

private:
    struct TCounts {
        int32_t Lines = 0;
        int32_t Pars = 0;
    };
    TCounts CurrentCounts() const;
    bool MemoShowing() const;
    bool ParentShowing() const;
    void ReleaseBookmark(int Index);
    void ForgetBookmarks();
    void WatchForFree(TKestoNavigator* Nav);
    void OnChangeOfText();
    void PaintBackground(const TRect& Clip, int32_t R);
    void PaintLines(const TRect& Clip, int32_t R);
    void PaintNumber(int32_t Line, int32_t R, int32_t Y, int32_t DigitWidth);
    void BookmarkKey(const TMessage& Msg);
    bool AskBookmark(const TkgBookmarkEvent& Event, TBookmarkRange Index, TKestoNavigator* Nav);

    TAlignment fAlignment = taCenter;
    bool fAutoWidth = false;
    TKestoMemo* fKestoMemo = nullptr;
    bool fLineNumbers = true;
    bool fBookmarks = true;
    bool fParNumbers = false;
    bool fIgnoreLast = false;
    bool fKeepBookmarks = true;
    bool fRightBorder = true;
    int32_t fMouseMemoLine = 0;
    int32_t fFontWidth = 0;
    int32_t fTopY = 0;
    int32_t fLineCount = 0;
    int32_t fParCount = 0;
    bool fWordWrap = false;
    std::array<int32_t, kgBookmarkCount> fBookmarkValues{};
    std::unique_ptr<TKestoNavigator> fTrackNav;
    std::array<TKestoNavigator*, kgBookmarkCount> fBookmarkList{};
};

// The ten bookmark icons shared by every gutter (10 x 10, white see-through).
TImageList* kgBookmarkImages();

}  // namespace kesto
