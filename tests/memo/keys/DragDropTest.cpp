// Dragging text between two controls, and between a control and a plain Qt text widget,
// through Qt's drag data and drop events. The user's drag loop is stood in for: the data the
// control hands to Qt is delivered as drag-enter, drag-move and drop events to the target.
#include <QMimeData>
#include <QTextEdit>

#include "tests/memo/keys/KeysFixture.h"

namespace kesto::keystest {
namespace {

// Delivers Data to Target at P as a drag would; the action the target took.
int DeliverDrop(QWidget* Target, QPoint P, const QMimeData* Data, Qt::DropActions Actions,
                Qt::KeyboardModifiers Mods = {}) {
    QDragEnterEvent Enter(P, Actions, Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &Enter);
    if (!Enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent Move(P, Actions, Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &Move);
    if (!Move.isAccepted()) return Qt::IgnoreAction;
    QDropEvent Drop(QPointF(P), Actions, Data, Qt::LeftButton, Mods);
    QApplication::sendEvent(Target, &Drop);
    return Drop.isAccepted() ? int(Drop.dropAction()) : int(Qt::IgnoreAction);
}

class DragDrop : public KeysFixture {
  protected:
    void SetUp() override {
        KeysFixture::SetUp();
        Memo->SetWordWrap(false);
        Other = std::make_unique<TKeyMemo>();
        Other->SetUpdateMode(umImmediate);
        Other->SetScrollBars(ssNone);
        Other->SetBorderStyle(bsNone);
        Other->Font()->SetName(u"DejaVu Sans Mono");
        Other->Font()->SetSize(12);
        Other->SetWordWrap(false);
        qt::SetParentWidget(Other.get(), Top.get());
        Other->HandleNeeded();
        Other->SetBounds(0, 310, 500, 80);
        Application->ProcessMessages();
    }
    void TearDown() override {
        qt::SetDragRunner(nullptr);
        Other.reset();
        KeysFixture::TearDown();
    }
    QPoint Cell(TKeyMemo& M, int Col, int Line) const {
        return QPoint(M.LeftMargin() + Col * M.SpaceWidth() + 1,
                      Line * M.LineHeightRT() + M.LineHeightRT() / 2);
    }
    // Presses inside the selection of Memo at P and drags far above the window, where the
    // drag leaves for other windows.
    void DragSelectionOut(QPoint P) {
        Mouse(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(Memo->DraggingSelection());
        Mouse(QEvent::MouseMove, QPoint(P.x(), -200), Qt::NoButton, Qt::LeftButton);
    }
    std::unique_ptr<TKeyMemo> Other;
};

TEST_F(DragDrop, MovesTextToAnotherControlAsOneUndoStepEach) {
    Memo->SetText(u"hello world");
    Memo->SetSelStart(0);
    Memo->SetSelLength(5);
    Other->SetText(u"abc def");
    Other->SetSelStart(0);
    QWidget* Target = qt::ClientWidget(Other.get());
    qt::SetDragRunner([&](QMimeData* D, int A) {
        return DeliverDrop(Target, Cell(*Other, 4, 0), D, Qt::DropActions(A));
    });
    DragSelectionOut(Cell(*Memo, 2, 0));
    EXPECT_FALSE(Memo->DraggingSelection());
    EXPECT_EQ(Memo->Text(), u" world");
    EXPECT_EQ(Utf8(Markup(*Other)), "abc ^hello|def");
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), u"hello world");
    Other->Undo();
    EXPECT_EQ(Other->Text(), u"abc def");
}

TEST_F(DragDrop, CtrlCopiesToAnotherControl) {
    Memo->SetText(u"hello world");
    Memo->SetSelStart(6);
    Memo->SetSelLength(5);
    Other->SetText(u"abc");
    QWidget* Target = qt::ClientWidget(Other.get());
    qt::SetDragRunner([&](QMimeData* D, int A) {
        return DeliverDrop(Target, Cell(*Other, 3, 0), D, Qt::DropActions(A), Qt::ControlModifier);
    });
    DragSelectionOut(Cell(*Memo, 8, 0));
    EXPECT_EQ(Memo->Text(), u"hello world");
    EXPECT_EQ(Other->Text(), u"abcworld");
}

TEST_F(DragDrop, ColumnBlockArrivesAsAColumnBlock) {
    for (TKeyMemo* M : {Memo.get(), Other.get()}) {
        TKestoMemoOptions O = M->Options();
        O.Include(ksoBlockSelection);
        M->SetOptions(O);
    }
    Memo->SetText(u"abcdef\r\nghijkl\r\nmnopqr");
    Memo->SelectBlock(1, 0, 3, 2);
    ASSERT_EQ(Memo->SelText(), u"bc\r\nhi\r\nno");
    Other->SetText(u"1234\r\n5678\r\n90ab");
    QWidget* Target = qt::ClientWidget(Other.get());
    qt::SetDragRunner([&](QMimeData* D, int A) {
        return DeliverDrop(Target, Cell(*Other, 2, 0), D, Qt::DropActions(A));
    });
    DragSelectionOut(Cell(*Memo, 2, 1));
    EXPECT_EQ(Other->Text(), u"12bc34\r\n56hi78\r\n90noab");
    EXPECT_EQ(Memo->Text(), u"adef\r\ngjkl\r\nmpqr");
}

// The text widget with its own drag data open to the test.
class TTextEdit : public QTextEdit {
  public:
    using QTextEdit::createMimeDataFromSelection;
};

TEST_F(DragDrop, ToAndFromAPlainQtTextWidget) {
    TTextEdit Edit;
    Edit.setParent(Top.get());
    Edit.setGeometry(0, 0, 200, 60);
    Edit.setPlainText("xy");
    Edit.show();
    Memo->SetText(u"hello world");
    Memo->SetSelStart(6);
    Memo->SetSelLength(5);
    qt::SetDragRunner([&](QMimeData* D, int A) {
        QTextCursor C = Edit.textCursor();
        C.setPosition(1);
        Edit.setTextCursor(C);
        // Without a running drag object Qt proposes a copy; Shift asks for the move that
        // the control's drag proposes by default.
        return DeliverDrop(Edit.viewport(), Edit.cursorRect(C).center(), D, Qt::DropActions(A),
                           Qt::ShiftModifier);
    });
    DragSelectionOut(Cell(*Memo, 8, 0));
    EXPECT_EQ(Edit.toPlainText().toStdString(), "xworldy");
    EXPECT_EQ(Memo->Text(), u"hello ");
    // And back: the widget's own drag data, dropped on the control.
    QTextCursor C = Edit.textCursor();
    C.setPosition(1);
    C.setPosition(6, QTextCursor::KeepAnchor);
    Edit.setTextCursor(C);
    std::unique_ptr<QMimeData> Data(Edit.createMimeDataFromSelection());
    const int Done = DeliverDrop(qt::ClientWidget(Memo.get()), Cell(*Memo, 0, 0), Data.get(),
                                 Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(Done, int(Qt::MoveAction));
    EXPECT_EQ(Utf8(Markup(*Memo)), "^world|hello ");
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), u"hello ");
}

TEST_F(DragDrop, ReadOnlyControlRefusesDrops) {
    Memo->SetText(u"abc");
    Memo->SetReadOnly(true);
    QMimeData Data;
    Data.setText("zzz");
    EXPECT_EQ(DeliverDrop(qt::ClientWidget(Memo.get()), Cell(*Memo, 1, 0), &Data,
                          Qt::CopyAction | Qt::MoveAction),
              int(Qt::IgnoreAction));
    EXPECT_EQ(Memo->Text(), u"abc");
}

TEST_F(DragDrop, DragThatComesBackMovesInsideTheControl) {
    Memo->SetText(u"hello world");
    Memo->SetSelStart(0);
    Memo->SetSelLength(5);
    qt::SetDragRunner([&](QMimeData* D, int A) {
        return DeliverDrop(qt::ClientWidget(Memo.get()), Cell(*Memo, 11, 0), D, Qt::DropActions(A));
    });
    DragSelectionOut(Cell(*Memo, 2, 0));
    EXPECT_EQ(Memo->Text(), u" worldhello");
    Memo->Undo();
    EXPECT_EQ(Memo->Text(), u"hello world");
}

}  // namespace
}  // namespace kesto::keystest
