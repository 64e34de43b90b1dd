// IksEditAction: how generic edit actions query and drive an editor without knowing its
// class. The interface does not keep the control alive.
#pragma once

#include "platform/rtl/Component.h"

namespace kesto {

class IksEditAction {
public:
    virtual bool CanCut() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanSelectAll() = 0;
    virtual bool CanDelete() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual void CutToClipboard() = 0;
    virtual void CopyToClipboard() = 0;
    virtual void PasteFromClipboard() = 0;
    virtual void SelectAll() = 0;
    virtual void ClearSelection() = 0;
    virtual void ScrollInView() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;

protected:
    ~IksEditAction() = default;
};

class TKestoMemo;

// The control's side of the interface. It refuses what would change a ReadOnly or
// DisplayOnly control, undo and redo included, so that actions never edit such a control.
class TksMemoEditAction final : public IksEditAction {
public:
    explicit TksMemoEditAction(TKestoMemo* Memo) : fMemo(Memo) {}
    bool CanCut() override;
    bool CanCopy() override;
    bool CanPaste() override;
    bool CanSelectAll() override;
    bool CanDelete() override;
    bool CanRedo() override;
    bool CanUndo() override;
    void CutToClipboard() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void SelectAll() override;
    void ClearSelection() override;
    void ScrollInView() override;
    void Undo() override;
    void Redo() override;

private:
    TKestoMemo* fMemo;
};

// The edit-action interface Target offers, or null (the platform's interface query).
IksEditAction* ksEditActionOf(TObject* Target);

// Tags of the built-in popup menu's items.
enum : int32_t {
    ksPopupUndo = 100,
    ksPopupRedo = 101,
    ksPopupCut = 102,
    ksPopupCopy = 103,
    ksPopupPaste = 104,
    ksPopupSelectAll = 105
};

}  // namespace kesto
