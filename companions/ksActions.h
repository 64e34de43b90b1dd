// Edit actions for menus and toolbars: each works on the focused TKestoMemo through its
// edit-action interface, and on the toolkit's own text fields as the standard action does.
#pragma once

#include "memo/EditAction.h"
#include "platform/controls/Actions.h"

namespace kesto {

#define KESTO_KS_EDIT_ACTION(Name, Base)                     \
    class Name : public Base {                               \
    public:                                                  \
        explicit Name(TComponent* AOwner);                   \
        bool HandlesTarget(TObject* Target) override;        \
        void UpdateTarget(TObject* Target) override;         \
        void ExecuteTarget(TObject* Target) override;        \
    };
KESTO_KS_EDIT_ACTION(TksEditCut, TEditCut)
KESTO_KS_EDIT_ACTION(TksEditCopy, TEditCopy)
KESTO_KS_EDIT_ACTION(TksEditPaste, TEditPaste)
KESTO_KS_EDIT_ACTION(TksEditSelectAll, TEditSelectAll)
KESTO_KS_EDIT_ACTION(TksEditDelete, TEditDelete)
KESTO_KS_EDIT_ACTION(TksEditUndo, TEditUndo)
KESTO_KS_EDIT_ACTION(TksEditRedo, TEditAction)
#undef KESTO_KS_EDIT_ACTION

}  // namespace kesto
