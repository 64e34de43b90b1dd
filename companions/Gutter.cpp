/*
 * Paints a column beside a memo control, with a number, bookmark icon or custom drawing for each
 * visible line, and keeps bookmarks as navigators in a slot array. The control drives it through
 * Notify, which passes on messages, text changes, new content and scrolling. Paint records the top
 * position, counts and bookmark lines it drew, and the later handlers compare against that record
 * to decide whether to repaint, shift pixels or do nothing. SetKestoMemo must link a control
 * before bookmarks can be set. Each slot's navigator carries a callback into the gutter, which has
 * to be cut before either side goes away.
 */
#include <algorithm>

#include "companions/KestoGutter.h"
#include "platform/controls/WindowServices.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {

namespace {
constexpr int32_t kgIconSize = 10;
constexpr int32_t kgBorderWidth = 2;
}  // namespace

// Built on the first call and shared from then on; the static keeps ownership, so callers must not
// delete the result.
TImageList* kgBookmarkImages() {
    static std::unique_ptr<TImageList> Images = [] {
        auto List = std::make_unique<TImageList>(kgIconSize, kgIconSize);
        TBitmap Strip;
        LoadBitmapResource(&Strip, u"KG_BOOKMARKICONS1");
        List->AddMasked(&Strip, clWhite);
        return List;
    }();
    return Images.get();
}

TKestoGutter::TKestoGutter(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(Left(), Top(), 30, 50);
    fControlStyle.Include(csOpaque);
    SetColor(clWindow);
    SetParentColor(true);
    SetParentFont(true);
    // -1 is also what getBookmarks returns for an empty slot, so unset bookmarks don't count as
    // moved.
    fBookmarkValues.fill(-1);
    kgBookmarkImages();
}

TKestoGutter::~TKestoGutter() {
    SetKestoMemo(nullptr);
    // Whatever is left belongs to a control that is going away: no callback may reach us.
    for (TKestoNavigator*& Nav : fBookmarkList)
        if (Nav) Nav->OnFree = nullptr;
}

// ---- Properties ---------------------------------------------------------------------------

void TKestoGutter::SetAlignment(TAlignment Value) {
    if (Value == fAlignment) return;
    fAlignment = Value;
    Invalidate();
}

// Turning this on resizes at once only if the parent has a window to measure with; otherwise Paint
// does it while fFontWidth is still 0. Turning it off leaves the current width alone.
void TKestoGutter::SetAutoWidth(bool Value) {
    if (Value == fAutoWidth) return;
    fAutoWidth = Value;
    if (fAutoWidth && ParentShowing()) {
        if (fFontWidth == 0) GetFontWidth();
        UpdateWidth();
    }
}

void TKestoGutter::SetIgnoreLastLineIfEmpty(bool Value) {
    if (Value == fIgnoreLast) return;
    fIgnoreLast = Value;
    Invalidate();
}

void TKestoGutter::SetLineNumbers(bool Value) {
    if (Value == fLineNumbers) return;
    fLineNumbers = Value;
    Invalidate();
}

void TKestoGutter::SetParagraphNumbers(bool Value) {
    if (Value == fParNumbers) return;
    fParNumbers = Value;
    Invalidate();
}

void TKestoGutter::SetRightBorder(bool Value) {
    if (Value == fRightBorder) return;
    fRightBorder = Value;
    Invalidate();
}

void TKestoGutter::SetOnDrawItem(TkgDrawItemEvent Value) {
    OnDrawItem = std::move(Value);
    if (fKestoMemo) Invalidate();
}

// Existing bookmarks switch over too, not just later ones. Without keeping, a navigator may be
// freed along with its text and is pulled back to column 0, as OnChangeOfText and BookmarkPos also
// do.
void TKestoGutter::SetKeepBookmarks(bool Value) {
    if (Value == fKeepBookmarks) return;
    fKeepBookmarks = Value;
    for (TKestoNavigator* Nav : fBookmarkList) {
        if (!Nav) continue;
        Nav->SetFreeOnDelete(!Value);
        if (!Value) Nav->SetCol(0);
    }
}

void TKestoGutter::SetKestoMemo(TKestoMemo* Value) {
    if (Value == fKestoMemo) return;
    // The navigators were created on the old control, so they are deleted while it is still linked
    // and before the pointer changes. OnClearBookmark is not asked here.
    for (int i = 0; i < kgBookmarkCount; ++i) ReleaseBookmark(i);
    if (fKestoMemo) {
        fKestoMemo->MsgList()->Unregister(this);
        fKestoMemo->NotifyList()->Unregister(this);
        fKestoMemo->RemoveFreeNotification(this);
    }
    fKestoMemo = Value;
    if (fKestoMemo) {
        fKestoMemo->MsgList()->Register(this);
        fKestoMemo->NotifyList()->Register(this);
        // Asks for the opRemove call in Notification, without which fKestoMemo would dangle once
        // the control is destroyed.
        fKestoMemo->FreeNotification(this);
    }
    TCounts C = CurrentCounts();
    fLineCount = C.Lines;
    fParCount = C.Pars;
    Invalidate();
}

void TKestoGutter::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fKestoMemo) {
        // The control frees its navigators itself.
        ForgetBookmarks();
        // Cleared directly: SetKestoMemo(nullptr) would delete navigators the control frees itself
        // and call back into a control that is being removed.
        fKestoMemo = nullptr;
    }
}

// The defaults listed here repeat the initial values of the fields in the class; change the two
// together.
void TKestoGutter::GetPublishedProperties(TPropList& List) {
    TGraphicControl::GetPublishedProperties(List);
    using G = TKestoGutter;
    List.AddEnum(u"Alignment", &G::Alignment, &G::SetAlignment, {u"taLeftJustify", u"taRightJustify", u"taCenter"},
                 taCenter);
    List.AddBool(u"AutoWidth", &G::AutoWidth, &G::SetAutoWidth, false);
    List.AddBool(u"Bookmarks", &G::Bookmarks, &G::SetBookmarks, true);
    List.AddBool(u"IgnoreLastLineIfEmpty", &G::IgnoreLastLineIfEmpty, &G::SetIgnoreLastLineIfEmpty, NoDefault);
    List.AddBool(u"KeepBookmarks", &G::KeepBookmarks, &G::SetKeepBookmarks, true);
    List.AddComponent(u"KestoMemo", &G::KestoMemo, &G::SetKestoMemo);
    List.AddBool(u"LineNumbers", &G::LineNumbers, &G::SetLineNumbers, true);
    List.AddBool(u"ParagraphNumbers", &G::ParagraphNumbers, &G::SetParagraphNumbers, false);
    List.AddBool(u"RightBorder", &G::RightBorder, &G::SetRightBorder, true);
    for (const char16_t* Event : {u"OnDrawItem", u"OnSetBookmark", u"OnClearBookmark"}) List.AddMethod(Event);
}

// ---- Counts and helpers ---------------------------------------------------------------------

bool TKestoGutter::MemoShowing() const { return fKestoMemo && fKestoMemo->HandleAllocated(); }

bool TKestoGutter::ParentShowing() const { return Parent() && Parent()->HandleAllocated(); }

// Zero counts without a control. Lines counts visible lines, so collapsed text is left out. With
// fIgnoreLast the surplus of LineCount over Lines()->Count() is taken off: 101 against 100 turns
// 80 visible lines into 79.
TKestoGutter::TCounts TKestoGutter::CurrentCounts() const {
    if (!fKestoMemo) return {};
    TCounts C;
    C.Lines = fKestoMemo->IParList()->fVisibleLineCount;
    C.Pars = fKestoMemo->ParagraphCount();
    if (fIgnoreLast) {
        C.Lines -= fKestoMemo->LineCount() - fKestoMemo->Lines()->Count();
        C.Pars = fKestoMemo->Paragraphs()->Count();
    }
    return C;
}

// Measures one digit in the gutter's own font and caches it; 0 in fFontWidth means not measured
// yet.
int32_t TKestoGutter::GetFontWidth() {
    Canvas()->SetFont(Font());
    fFontWidth = Canvas()->TextWidth(u"0");
    return fFontWidth;
}

// Digits step up a little before each power of ten, so the width grows before it is needed.
void TKestoGutter::UpdateWidth() {
    const int32_t Count = CurrentCounts().Lines;
    int32_t Digits = Count < 98 ? 2 : Count < 990 ? 3 : Count < 9950 ? 4 : Count < 99950 ? 5 : Count < 999950 ? 6 : 7;
    // One digit of spare room plus 3 pixels. With 500 lines and 8-pixel digits this is (3 + 1) * 8
    // + 3 = 35; from 990 lines on it becomes 43.
    SetWidth((Digits + 1) * fFontWidth + 3);
}

void TKestoGutter::CMFontChanged(TMessage& Message) {
    if (ParentShowing()) {
        GetFontWidth();
        if (fAutoWidth) UpdateWidth();
    } else {
        // Without a parent window there is nothing to measure on, so the cached width is dropped
        // and measured again when next needed.
        fFontWidth = 0;
    }
    TGraphicControl::CMFontChanged(Message);
}

// ---- Painting ---------------------------------------------------------------------------------

void TKestoGutter::PaintBackground(const TRect& Clip, int32_t R) {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Clip);
    // The brush is left clear so that text drawn afterwards doesn't fill a box behind itself.
    C->Brush()->SetStyle(bsClear);
    // Without a right border R equals the client's right edge, which Clip never passes, so this
    // test also switches the border off. The two lines at R and R + 1 fill kgBorderWidth.
    if (R < Clip.Right) {
        C->Pen()->SetColor(clBtnHighlight);
        C->MoveTo(R, Clip.Top);
        C->LineTo(R, Clip.Bottom);
        C->Pen()->SetColor(clBtnShadow);
        C->MoveTo(R + 1, Clip.Top);
        C->LineTo(R + 1, Clip.Bottom);
    }
}

// Moves the shared navigator to the visible line and reads its number from there, so fTrackNav
// must already be bound to the control. Paragraph numbers win when both kinds are switched on.
void TKestoGutter::PaintNumber(int32_t Line, int32_t R, int32_t Y, int32_t DigitWidth) {
    fTrackNav->SetVisibleLineNumber(Line);
    String Text;
    if (fParNumbers) {
        // Only the first display line of a paragraph gets a number; its wrapped lines stay blank.
        // Numbers are counted from 0 inside and shown from 1.
        if (fTrackNav->ParLine() == 0) Text = IntToStr(fTrackNav->ParNumber() + 1);
    } else {
        Text = IntToStr(fTrackNav->TrueLineNumber() + 1);
    }
    if (Text.empty()) return;
    // Takes all digits to be as wide as "0", which saves measuring each number. With R = 40 and
    // "125" at 8 pixels, W is 24, so X is 16 right-aligned and 8 centred.
    const int32_t W = int32_t(Text.size()) * DigitWidth;
    const int32_t X = fAlignment == taLeftJustify ? 0 : fAlignment == taRightJustify ? R - W : (R - W) / 2;
    Canvas()->TextOut(X, Y + fKestoMemo->LineBase(), Text);
}

void TKestoGutter::PaintLines(const TRect& Clip, int32_t R) {
    TCanvas* C = Canvas();
    // At least 1, because H is a divisor below and the step of the paint loop.
    const int32_t H = std::max<int32_t>(1, fKestoMemo->LineHeightRT());
    // Gutter and control are aligned by their screen positions, wherever they are placed.
    const int32_t Shift = ClientOrigin().Y - fKestoMemo->ClientOrigin().Y + fTopY;
    int32_t j = std::max<int32_t>(0, (Shift + Clip.Top) / H);
    const TCounts Counts = CurrentCounts();
    // These counts become the record of what is on screen, which OnChangeOfText and Scroll compare
    // with.
    fLineCount = Counts.Lines;
    fParCount = Counts.Pars;
    fWordWrap = fKestoMemo->WordWrap();
    const bool Text = fLineNumbers || fParNumbers || OnDrawItem;
    int32_t DigitWidth = 0;
    if (Text) {
        C->SetFont(Font());
        C->SetTextAlign(TA_BASELINE);
        // Left-aligned numbers start at 0 whatever their width, so the measuring is skipped for
        // them.
        DigitWidth = fAlignment == taLeftJustify ? 0 : C->TextWidth(u"0");
    }
    int32_t Y = j * H - Shift;
    int32_t V = (H - kgIconSize) / 2;
    // The icon is centred in the line, but its bottom is lowered to the baseline if it would end
    // above it. With H = 16 and a baseline at 14, V goes from 3 to 4.
    if (V + kgIconSize < fKestoMemo->LineBase()) V = fKestoMemo->LineBase() - kgIconSize;
    String ItemText;
    TGraphic* Graphic = nullptr;
    for (; Y < Clip.Bottom && j < fLineCount; ++j, Y += H) {
        if (OnDrawItem) {
            // Text and Graphic carry over: each call gets what the previous one left.
            OnDrawItem(this, j, ItemText, Graphic);
            const int32_t W = C->TextWidth(ItemText);
            const int32_t X = fAlignment == taLeftJustify ? 0 : fAlignment == taRightJustify ? R - W : (R - W) / 2;
            C->TextOut(X, Y + fKestoMemo->LineBase(), ItemText);
            if (Graphic) C->Draw(0, Y, Graphic);
            continue;
        }
        // A bookmark icon takes the place of the number. With OnDrawItem set, neither is reached.
        const int16_t Mark = GetBookmarkFromLine(j);
        if (Mark >= 0) {
            const int32_t X = fAlignment == taLeftJustify    ? 2
                              : fAlignment == taRightJustify ? R - kgIconSize
                                                             : (R - kgIconSize) / 2;
            kgBookmarkImages()->Draw(C, X, Y + V, Mark);
        } else if (fLineNumbers || fParNumbers) {
            PaintNumber(j, R, Y, DigitWidth);
        }
    }
}

void TKestoGutter::Paint() {
    if (fAutoWidth && fFontWidth == 0) {
        GetFontWidth();
        UpdateWidth();
        return;
    }
    TRect Clip = Canvas()->ClipRect();
    const TRect Client = ClientRect();
    Clip = TRect{std::max(Clip.Left, Client.Left), std::max(Clip.Top, Client.Top), std::min(Clip.Right, Client.Right),
                 std::min(Clip.Bottom, Client.Bottom)};
    // R is the right limit for text and icons, leaving the border strip free.
    const int32_t R = fRightBorder ? Client.Right - kgBorderWidth : Client.Right;
    PaintBackground(Clip, R);
    if (!MemoShowing()) return;
    if (!fTrackNav) fTrackNav = std::make_unique<TKestoNavigator>(nullptr);
    fTrackNav->SetKMemo(fKestoMemo);
    // Unbinds the navigator on every way out, including an exception from OnDrawItem, so it is
    // tied to the control only while painting.
    struct TUnbind {
        TKestoNavigator* Nav;
        ~TUnbind() { Nav->SetKMemo(nullptr); }
    } Unbind{fTrackNav.get()};
    fTrackNav->Assign(fKestoMemo->DisplayStartNav());
    // Must come before PaintLines, which works out line positions from fTopY.
    fTopY = fKestoMemo->TopOrigin();
    // Remembers the true line of each bookmark as painted; OnChangeOfText finds moved bookmarks by
    // comparing with it.
    for (int i = 0; i < kgBookmarkCount; ++i) fBookmarkValues[i] = getBookmarks(TBookmarkRange(i));
    PaintLines(Clip, R);
}

// ---- Following the control --------------------------------------------------------------------

void TKestoGutter::Notify(TComponent*, TksEvents Events) {
    // Events is a set, so one call may run several of the branches below.
    if (!fKestoMemo) return;
    if (Events.Contains(kseAfterMessage)) MemoWndProc(fKestoMemo->WinMsg);
    if (Events.Contains(kseFontChanged)) Invalidate();
    if (Events.Contains(kseChange)) OnChangeOfText();
    if (Events.Contains(kseNewContent)) ClearBookmarks();
    if (Events.Contains(kseVScroll)) Scroll(fKestoMemo);
}

void TKestoGutter::OnChangeOfText() {
    bool Moved = false;
    for (int i = 0; i < kgBookmarkCount; ++i) {
        TKestoNavigator* Nav = fBookmarkList[i];
        if (!Nav) continue;
        // Worked out anew after each edit, since typing or joining paragraphs can change whether
        // the bookmark stands at a paragraph start.
        Nav->SetAdjustRight(Nav->ParOffset() == 0);
        if (!fKeepBookmarks) Nav->SetCol(0);
        if (Nav->TrueLineNumber() != fBookmarkValues[i]) Moved = true;
    }
    const TCounts C = CurrentCounts();
    const bool LinesChanged = C.Lines != fLineCount;
    // Most typing changes neither the counts nor a bookmark's line, and ends here without a
    // repaint.
    if (!LinesChanged && C.Pars == fParCount && !Moved) return;
    fLineCount = C.Lines;
    fParCount = C.Pars;
    if (!ParentShowing()) return;
    if (fAutoWidth && LinesChanged)
        UpdateWidth();
    else
        Invalidate();
}

void TKestoGutter::MemoWndProc(TMessage& Msg) {
    // The control's own painting is used as the moment to check whether the gutter still matches
    // it.
    if (Msg.Msg == WM_PAINT) {
        if (fWordWrap != fKestoMemo->WordWrap() || fTopY != fKestoMemo->TopOrigin() ||
            fLineCount != fKestoMemo->IParList()->fVisibleLineCount)
            Invalidate();
    } else if (Msg.Msg == WM_KEYDOWN && fBookmarks && Msg.WParam >= '0' && Msg.WParam <= '9') {
        BookmarkKey(Msg);
    }
}

// Ctrl with a digit jumps to that bookmark; Ctrl+Shift with a digit sets, moves or clears it. Alt
// is ruled out because AltGr arrives as Ctrl+Alt and is used to type characters.
void TKestoGutter::BookmarkKey(const TMessage& Msg) {
    const TBookmarkRange n = TBookmarkRange(Msg.WParam - '0');
    const TShiftState Shift = KeyDataToShiftState(Msg.LParam);
    if (Shift.Contains(ssAlt) || !Shift.Contains(ssCtrl)) return;
    if (Shift.Contains(ssShift)) {
        const int32_t Line = fKestoMemo->SelLine();
        // If the caret's line already shows bookmark n, BookmarkLine takes its clearing branch;
        // otherwise the bookmark goes to the caret position.
        if (GetBookmarkFromLine(Line) == n)
            BookmarkLine(Line, n);
        else
            BookmarkPos(fKestoMemo->SelStart(), n);
    } else {
        JumpToBookmark(n);
    }
}

void TKestoGutter::Scroll(TObject*) {
    if (!ParentShowing()) return;
    if (fKestoMemo->LineCount() == fLineCount && fKestoMemo->ParagraphCount() == fParCount) {
        // Move what is painted instead of painting it again.
        const int32_t Dy = fTopY - fKestoMemo->TopOrigin();
        const TRect R = BoundsRect();
        // The gutter has no window of its own, so the parent's is scrolled, limited to the
        // gutter's bounds. Going from 100 to 148 gives Dy = -48, which moves the picture up;
        // Windows marks the uncovered strip for painting.
        if (Dy != 0) ScrollWindow(Parent()->Handle(), 0, Dy, &R, &R);
        // Kept in step with the shifted picture, or the next WM_PAINT check would see a difference
        // and repaint everything.
        fTopY = fKestoMemo->TopOrigin();
    } else {
        Invalidate();
    }
}

void TKestoGutter::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (MemoShowing()) {
        // Goes through screen coordinates because the two controls may sit at different heights.
        // With P.Y = 10, a top of 48 and 16-pixel lines, the result is 58 / 16 = 3. It is not
        // capped at the last line.
        const TPoint P = fKestoMemo->ScreenToClient(ClientToScreen(TPoint{0, Y}));
        fMouseMemoLine = (P.Y + fKestoMemo->TopOrigin()) / std::max<int32_t>(1, fKestoMemo->LineHeightRT());
    } else {
        fMouseMemoLine = -1;
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

// ---- Bookmarks -------------------------------------------------------------------------------

// Every bookmark hears when its navigator goes: with its text (without KeepBookmarks) or
// with the control, which frees its navigators before it reports its own end.
void TKestoGutter::WatchForFree(TKestoNavigator* Nav) {
    // The callback holds a bare this pointer, so any code that gives up a navigator without
    // deleting it must clear OnFree first.
    Nav->OnFree = [this](TObject* Sender) { BookMarkFree(Sender); };
}

// The navigator is already being freed, so its slot is only emptied, never deleted here.
void TKestoGutter::BookMarkFree(TObject* Sender) {
    for (TKestoNavigator*& Nav : fBookmarkList)
        if (Nav == Sender) Nav = nullptr;
}

void TKestoGutter::ReleaseBookmark(int Index) {
    TKestoNavigator* Nav = fBookmarkList[size_t(Index)];
    if (!Nav) return;
    // The slot and callback are cleared before the delete, so BookMarkFree is not called for a
    // navigator the gutter removes itself.
    fBookmarkList[size_t(Index)] = nullptr;
    Nav->OnFree = nullptr;
    delete Nav;
}

// Empties the slots without deleting, for navigators that the control frees; ReleaseBookmark is
// the one that deletes.
void TKestoGutter::ForgetBookmarks() {
    for (TKestoNavigator*& Nav : fBookmarkList) {
        if (Nav) Nav->OnFree = nullptr;
        Nav = nullptr;
    }
}

int16_t TKestoGutter::GetBookmarkFromLine(int32_t ALine) {
    for (int i = 0; i < kgBookmarkCount; ++i)
        if (fBookmarkList[i] && fBookmarkList[i]->VisibleLineNumber() == ALine) return int16_t(i);
    return -1;
}

int32_t TKestoGutter::getBookmarks(TBookmarkRange BookmarkIndex) {
    TKestoNavigator* Nav = getBookmarkList(BookmarkIndex);
    return Nav ? Nav->TrueLineNumber() : -1;
}

TKestoNavigator* TKestoGutter::getBookmarkList(TBookmarkRange BookmarkIndex) const {
    // An index above 9 gives null, which getBookmarks in turn reports as -1.
    return BookmarkIndex < kgBookmarkCount ? fBookmarkList[BookmarkIndex] : nullptr;
}

bool TKestoGutter::AskBookmark(const TkgBookmarkEvent& Event, TBookmarkRange Index, TKestoNavigator* Nav) {
    // Accept starts as true, so a missing handler, or one that leaves it untouched, means consent.
    bool Accept = true;
    if (Event) Event(this, Index, Nav, Accept);
    return Accept;
}

bool TKestoGutter::BookmarkLine(int32_t ALine, TBookmarkRange n) {
    if (n >= kgBookmarkCount || !fKestoMemo) return false;
    const int16_t b = GetBookmarkFromLine(ALine);
    if (b == n) {
        if (!AskBookmark(OnClearBookmark, n, fBookmarkList[n])) return false;
        ReleaseBookmark(n);
        Invalidate();
        return true;
    }
    // A line that shows a different bookmark is refused rather than given a second one.
    // BookmarkPos makes no such check.
    if (b >= 0) return false;
    // The event is asked before the slot changes, so a refusal keeps the bookmark it had.
    auto Nav = std::make_unique<TKestoNavigator>(fKestoMemo);
    Nav->SetTrueLineNumber(ALine);
    if (!AskBookmark(OnSetBookmark, n, Nav.get())) return false;
    ReleaseBookmark(n);
    Nav->SetAdjustRight(Nav->ParOffset() == 0);
    Nav->SetFreeOnDelete(!fKeepBookmarks);
    WatchForFree(Nav.get());
    // Ownership passes to the slot only here; on a refusal above, the unique_ptr deletes the new
    // navigator.
    fBookmarkList[n] = Nav.release();
    Invalidate();
    return true;
}

void TKestoGutter::BookmarkPos(int32_t Pos, TBookmarkRange n) {
    if (n >= kgBookmarkCount || !fKestoMemo) return;
    TKestoNavigator* Nav = fBookmarkList[n];
    // OnSetBookmark is asked only when the slot is empty; moving an existing bookmark goes ahead
    // without asking.
    if (!Nav) {
        auto New = std::make_unique<TKestoNavigator>(fKestoMemo);
        // Positioned before the event, so the handler sees where the bookmark would go.
        New->SetPos(Pos);
        if (!AskBookmark(OnSetBookmark, n, New.get())) return;
        New->SetFreeOnDelete(!fKeepBookmarks);
        WatchForFree(New.get());
        Nav = fBookmarkList[n] = New.release();
    }
    Nav->SetPos(Pos);
    if (!fKeepBookmarks) Nav->SetCol(0);
    // Comes after SetCol(0), which may itself have moved the bookmark to a paragraph start.
    Nav->SetAdjustRight(Nav->ParOffset() == 0);
    Invalidate();
}

void TKestoGutter::ClearBookmarks() {
    // Each removal asks OnClearBookmark, which may keep its bookmark; the navigators go at
    // once, whatever is collapsed, so none survives new content.
    for (int i = 0; i < kgBookmarkCount; ++i) {
        if (!fBookmarkList[i]) continue;
        if (!AskBookmark(OnClearBookmark, TBookmarkRange(i), fBookmarkList[i])) continue;
        ReleaseBookmark(i);
    }
    Invalidate();
}

void TKestoGutter::JumpToBookmark(TBookmarkRange n) {
    // An unset bookmark or an index out of range is ignored, leaving caret and view as they are.
    if (!fKestoMemo || n >= kgBookmarkCount || !fBookmarkList[n]) return;
    fKestoMemo->SetSelStart(fBookmarkList[n]->Pos());
    fKestoMemo->ScrollInView();
}

}  // namespace kesto
