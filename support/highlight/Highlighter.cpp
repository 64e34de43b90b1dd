#include "support/highlight/Highlighter.h"

namespace kesto {

// ---------------------------------------------------------------------------------------
// TksNotifyList

int TksNotifyList::Register(IkssNotify* Listener) {
    if (!Listener) return -1;
    int i = IndexOf(Listener);
    return i >= 0 ? i : Add(Listener);
}

void TksNotifyList::Unregister(IkssNotify* Listener) {
    if (!Listener) return;
    int i = IndexOf(Listener);
    if (i < 0) return;
    SetItems(i, nullptr);
    if (fDepth > 0)
        fHasHoles = true;
    else
        Pack();
}

void TksNotifyList::Deliver(TComponent* Sender, TksEvents Events) {
    ++fDepth;
    try {
        // The count is read again on every step: listeners may register during delivery,
        // and slots only empty (never move) until the outermost delivery ends.
        for (int i = 0; i < Count(); ++i) {
            auto* l = static_cast<IkssNotify*>(List()[static_cast<size_t>(i)]);
            if (!l) {
                fHasHoles = true;
                continue;
            }
            l->Notify(Sender, Events);
        }
    } catch (...) {
        if (--fDepth == 0 && fHasHoles) {
            fHasHoles = false;
            Pack();
        }
        throw;
    }
    if (--fDepth == 0 && fHasHoles) {
        fHasHoles = false;
        Pack();
    }
}

// ---------------------------------------------------------------------------------------
// TKestoHighlighter

TKestoHighlighter::TKestoHighlighter(TComponent* AOwner) : TComponent(AOwner) {}

TKestoHighlighter::~TKestoHighlighter() {
    // Each control is taken out of the list before it is told, so a control that removes
    // itself while detaching (or one that does not) can neither make us skip another
    // control nor leave one pointing at us.
    while (fMemoList.Count() > 0) {
        const int i = fMemoList.Count() - 1;
        auto* host = static_cast<IksHighlightHost*>(fMemoList.Items(i));
        fMemoList.Delete(i);
        if (host && host->Highlighter() == this) host->SetHighlighter(nullptr);
    }
}

void TKestoHighlighter::ApplyKeywordsList(TKestoNavigator*, TKestoNavigator*, int32_t) {}

bool TKestoHighlighter::FindStart(TKestoNavigator*, TKestoNavigator*, int32_t) { return false; }

bool TKestoHighlighter::FindStop(TKestoNavigator*, TKestoNavigator*, int32_t) { return false; }

void TKestoHighlighter::Notify(TComponent*, TksEvents) {}

bool TKestoHighlighter::FixRange(TKestoNavigator*, TKestoNavigator*, int32_t, int32_t) { return false; }

// A class that finds sections of its own answers for itself.
bool TKestoHighlighter::PassesParagraph(const DynInfoRec&, PCChar, int32_t, int32_t) { return false; }

bool TKestoHighlighter::ApplyKeywordsToParagraph(TKestoMemoBase*, int32_t, int32_t) { return false; }

bool TKestoHighlighter::ParseParagraph(TKestoMemoBase*, int32_t, int32_t, std::vector<DynInfoRec>&) {
    return false;
}

}  // namespace kesto
