// Copy, cut and paste: plain text, style codes with and without ksoPlainClipboard, column
// blocks with their marker, between two controls in this process and, under a virtual X
// display, with another program (xclip) on the other side.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "memo/Clipboard.h"
#include "memo/KestoMemo.h"
#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Messages.h"
#include "support/format/Formatter.h"

namespace kesto {
namespace {

// Sends text from a control through the clipboard and compares both what arrives there and what a
// paste makes of it. TClipMemo opens the selection methods to the tests and can set up a column
// block directly. The first group stays in this process. The second exchanges data with xclip:
// MemoClipboardProcess starts this same program again on a virtual display, where the
// MemoClipboardX11 cases run, and RunServing keeps messages flowing while xclip asks for the
// contents.
class TClipMemo : public TKestoMemo {
  public:
    // In a fixed-width font, equal column numbers line up from row to row.
    TClipMemo() : TKestoMemo(nullptr) { Font()->SetName(u"Courier New"); }
    // Selects the text between the two corners in the ordinary way and then turns it into a block.
    // ColToOffset is needed because a column is not always a character offset: tabs and style
    // codes make the two differ.
    void SelectColumnBlock(int32_t StartPar, int32_t StartCol, int32_t StopPar, int32_t StopCol) {
        pParInfo a = IParList()->getParPointers(StartPar);
        pParInfo b = IParList()->getParPointers(StopPar);
        SetSelStart(a->StartOffset + ColToOffset(a, StartCol, TabStops(), PassCodes()));
        SetSelLength(b->StartOffset + ColToOffset(b, StopCol, TabStops(), PassCodes()) -
                     SelStart());
        // The block fields are set after SetSelStart and SetSelLength, so nothing those calls do
        // to the block state can override them.
        fBlockStartCol = StartCol;
        fBlockStopCol = StopCol;
        fBlockSelection = true;
    }
    using TKestoMemo::SelectedBlockText;
    using TKestoMemo::SelectRange;
};

// Extra is added to the control's default options. The history is cleared after SetText, so
// UndoCount starts from 0 for the cases that check it.
std::unique_ptr<TClipMemo> NewMemo(const String& Text, TKestoMemoOptions Extra = {}) {
    auto m = std::make_unique<TClipMemo>();
    m->SetOptions(m->Options() + Extra);
    m->SetText(Text);
    m->ClearUndo();
    m->SetSelStart(0);
    return m;
}

// The middle row is shorter than the others, so a block over columns 2 to 5 runs past its end.
const String ThreeRows = u"abcdefg\r\nxyz\r\n1234567";

bool ClipboardHoldsBlock() {
    return ksIsColumnBlockMarker(Clipboard()->GetBuffer(ksBlockTypeFormat()));
}

// ---- In one process -------------------------------------------------------------------------

TEST(MemoClipboard, EmptySelectionLeavesTheClipboard) {
    Clipboard()->SetAsText(u"before");
    auto m = NewMemo(u"text");
    m->CopyToClipboard();
    m->CutToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), u"before");
    EXPECT_EQ(m->Text(), u"text");
}

TEST(MemoClipboard, PlainTextBetweenTwoControls) {
    auto a = NewMemo(u"one\r\ntwo three");
    auto b = NewMemo(u"[]");
    // A line break counts as two characters: 2 to 8 is "e", CR, LF and "two", 6 in all. Pasted at
    // 1, they leave the caret at 7.
    a->SelectRange(2, 8);
    a->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), u"e\r\ntwo");
    EXPECT_FALSE(ClipboardHoldsBlock());
    b->SetSelStart(1);
    b->PasteFromClipboard();
    EXPECT_EQ(b->Text(), u"[e\r\ntwo]");
    EXPECT_EQ(b->SelStart(), 7);
    // The range is still selected after the copy, so the cut takes the same 6 characters, and one
    // Undo brings them all back.
    a->CutToClipboard();
    EXPECT_EQ(a->Text(), u"on three");
    a->Undo();
    EXPECT_EQ(a->Text(), u"one\r\ntwo three");
}

TEST(MemoClipboard, StyleCodesTravelUnlessPlain) {
    struct TCase {
        bool Plain;
        const char16_t* Expected;
    };
    // The literals are split after \x02 because "b" is a hex digit and would otherwise be read as
    // part of the escape.
    for (const TCase& C : {TCase{false,
                                 u"a\x02"
                                 u"bold\x02 b"},
                           TCase{true, u"abold b"}}) {
        SCOPED_TRACE(C.Plain ? "plain" : "with codes");
        auto m = NewMemo(
            u"xa\x02"
            u"bold\x02 by",
            C.Plain ? TKestoMemoOptions{ksoPlainClipboard} : TKestoMemoOptions{});
        m->SetStaticFormat(true);
        // Characters 1 to 9 include both codes, at 2 and 7. With ksoPlainClipboard the 9 selected
        // characters become 7 on the clipboard.
        m->SelectRange(1, 10);
        m->CopyToClipboard();
        EXPECT_EQ(Clipboard()->AsText(), C.Expected);
        // Cut takes the codes out of the control too.
        m->CutToClipboard();
        EXPECT_EQ(m->Text(), u"xy");
    }
}

// "xyz" reaches only column 3, so it gives "z" with no spaces added. Each row ends with CR LF, the
// last one too. The marker is a single byte with the value 2.
TEST(MemoClipboard, ColumnBlockCopiesRowsAndTheMarker) {
    auto m = NewMemo(ThreeRows);
    m->SelectColumnBlock(0, 2, 2, 5);
    EXPECT_EQ(m->SelectedBlockText(), u"cde\r\nz\r\n345\r\n");
    m->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), u"cde\r\nz\r\n345\r\n");
    EXPECT_EQ(Clipboard()->GetBuffer(ksBlockTypeFormat()), (std::vector<uint8_t>{2}));
    EXPECT_FALSE(Clipboard()->IsOpen());
}

TEST(MemoClipboard, PlainClipboardStripsColumnBlocksToo) {
    auto m = NewMemo(
        u"a\x02"
        u"bc\x02"
        u"d\r\nefgh",
        {ksoPlainClipboard});
    m->SetStaticFormat(true);
    // Columns count shown characters only: columns 0 to 3 of the first row give "abc" although a
    // code stands between "a" and "b". Dropping the codes does not drop the marker.
    m->SelectColumnBlock(0, 0, 1, 3);
    m->CopyToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), u"abc\r\nefg\r\n");
    EXPECT_TRUE(ClipboardHoldsBlock());
}

TEST(MemoClipboard, BlockPastesAsBlockOnlyWithBlockSelection) {
    auto Source = NewMemo(ThreeRows);
    Source->SelectColumnBlock(0, 2, 2, 5);
    Source->CopyToClipboard();

    // The caret is at column 4, so "ab" gets two spaces before its "z". The CR LF that ends the
    // block adds no further row.
    auto On = NewMemo(u"0123456\r\nab\r\n", {ksoBlockSelection});
    On->SetSelStart(4);
    On->PasteFromClipboard();
    // Rows at the caret's column on consecutive paragraphs; short ones filled with spaces,
    // a missing one added.
    EXPECT_EQ(On->Text(), u"0123cde456\r\nab  z\r\n    345");
    // All the rows come back out with one Undo, together with the spaces that were filled in.
    On->Undo();
    EXPECT_EQ(On->Text(), u"0123456\r\nab\r\n");

    // Without ksoBlockSelection the marker is ignored and the same contents go in as running text,
    // with the final CR LF.
    auto Off = NewMemo(u"0123456");
    Off->SetSelStart(4);
    Off->PasteFromClipboard();
    EXPECT_EQ(Off->Text(), u"0123cde\r\nz\r\n345\r\n456");
}

TEST(MemoClipboard, MarkerValuesOtherThanTwoAreOrdinaryText) {
    for (const std::vector<uint8_t>& Marker : {std::vector<uint8_t>{1}, std::vector<uint8_t>{}}) {
        TClipboard* C = Clipboard();
        // Text and marker are stored within one Open and Close, so that they are on the clipboard
        // together when the paste looks.
        C->Open();
        C->SetAsText(u"p\r\nq\r\n");
        C->SetBuffer(ksBlockTypeFormat(), Marker);
        C->Close();
        auto m = NewMemo(u"xy", {ksoBlockSelection});
        m->SetSelStart(1);
        m->PasteFromClipboard();
        EXPECT_EQ(m->Text(), u"xp\r\nq\r\ny");
    }
}

// The typed characters on either side do not merge with the paste: "a", "PASTE" and "b" make three
// steps, and each Undo takes back one.
TEST(MemoClipboard, PasteIsAnUndoStepOfItsOwn) {
    Clipboard()->SetAsText(u"PASTE");
    auto m = NewMemo(u"");
    m->Perform(WM_CHAR, WPARAM(u'a'), 0);
    m->PasteFromClipboard();
    m->Perform(WM_CHAR, WPARAM(u'b'), 0);
    EXPECT_EQ(m->Text(), u"aPASTEb");
    EXPECT_EQ(m->UndoCount(), 3);
    m->Undo();
    EXPECT_EQ(m->Text(), u"aPASTE");
    m->Undo();
    EXPECT_EQ(m->Text(), u"a");
}

TEST(MemoClipboard, ReadOnlyAndDisplayOnlyTakeNothingAndGiveUpNothing) {
    for (int Which = 0; Which < 2; ++Which) {
        SCOPED_TRACE(Which == 0 ? "ReadOnly" : "DisplayOnly");
        Clipboard()->SetAsText(u"new");
        auto m = NewMemo(u"keep me");
        if (Which == 0)
            m->SetReadOnly(true);
        else
            m->SetDisplayOnly(true);
        // With a selection present, the cut would have something to take and the paste something
        // to replace, so unchanged text shows that both were refused.
        m->SelectRange(0, 4);
        m->PasteFromClipboard();
        m->CutToClipboard();
        EXPECT_EQ(m->Text(), u"keep me");
        EXPECT_EQ(Clipboard()->AsText(), u"new");
        EXPECT_EQ(m->UndoCount(), 0);
    }
}

TEST(MemoClipboard, WithoutTextPasteChangesNothing) {
    Clipboard()->Clear();
    auto m = NewMemo(u"abc", {ksoBlockSelection});
    // A paste without text must not delete the selection it would have replaced, nor leave an
    // empty undo step.
    m->SelectRange(0, 2);
    m->PasteFromClipboard();
    EXPECT_EQ(m->Text(), u"abc");
    EXPECT_EQ(m->UndoCount(), 0);
}

TEST(MemoClipboard, ForeignTextEndsAtItsTerminator) {
    // The string carries a null in its middle; the paste stops there and takes only "ok".
    Clipboard()->SetAsText(String(u"ok") + Char(0) + u"hidden");
    auto m = NewMemo(u"[]");
    m->SetSelStart(1);
    m->PasteFromClipboard();
    EXPECT_EQ(m->Text(), u"[ok]");
}

TEST(MemoClipboard, ClipboardIsClosedWhenTheEditFails) {
    struct TRefused {};
    Clipboard()->SetAsText(u"text");
    auto m = NewMemo(u"abc\r\ndef", {ksoNoOverwriteBlocks, ksoPersistentBlocks, ksoBlockSelection});
    // The handler throws a type known only in this test, so EXPECT_THROW cannot be satisfied by
    // some other exception.
    m->OnBeforeChange = [](TObject*, PCChar&) { throw TRefused{}; };
    m->SelectRange(0, 2);
    EXPECT_THROW(m->PasteFromClipboard(), TRefused);
    // The exception passes through the paste, which must close the clipboard and release its lock
    // on the way out. A clipboard left open could not be used normally by other code.
    EXPECT_FALSE(Clipboard()->IsOpen());
    EXPECT_EQ(m->LockedCount(), 0);
    m->SelectRange(0, 2);
    EXPECT_THROW(m->CutToClipboard(), TRefused);
    EXPECT_FALSE(Clipboard()->IsOpen());
    // The cut copies before it deletes, so "ab" is already on the clipboard when the refused
    // change leaves the text as it was.
    EXPECT_EQ(Clipboard()->AsText(), u"ab");
    EXPECT_EQ(m->Text(), u"abc\r\ndef");
}

// ---- With another program on a virtual X display --------------------------------------------
//
// This program runs itself again under xvfb-run with KESTO_MEMO_CLIPBOARD_X11 set; there the
// MemoClipboardX11 cases talk to xclip, which reads and writes the X clipboard as another
// program would.

const char* X11Role() {
    return std::getenv("KESTO_MEMO_CLIPBOARD_X11");
}

// Runs a shell command while this process keeps serving the clipboard it may own.
std::string RunServing(const std::string& Command) {
    // Under X the owner of the clipboard hands over its contents on request. If this thread waited
    // for xclip, xclip would wait for this thread; so the command runs on a thread of its own
    // while the loop below answers messages.
    std::atomic<bool> Done{false};
    std::string Out;
    std::thread T([&] {
        if (FILE* P = popen(Command.c_str(), "r")) {
            char Buf[4096];
            size_t n;
            while ((n = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, n);
            pclose(P);
        }
        // Set even when popen fails, or the loop below would never end.
        Done = true;
    });
    while (!Done) {
        Application->ProcessMessages();
        usleep(2000);
    }
    // Out is written by the thread alone and read only after the join, so it needs no lock.
    T.join();
    return Out;
}

std::string XclipOut(const std::string& Target) {
    // The time limit ends an xclip that gets no answer. Target stands in single quotes because the
    // marker's type name contains double quotes and a semicolon.
    return RunServing("timeout 20 xclip -o -selection clipboard -t '" + Target + "' 2>/dev/null");
}

class MemoClipboardX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!X11Role())
            GTEST_SKIP() << "runs on a virtual X display, started by MemoClipboardProcess";
        Application->Initialize();
        // The file tells the process outside that the display came up, so it can tell a missing X
        // server from a failed case.
        if (const char* Flag = std::getenv("KESTO_MEMO_CLIPBOARD_STARTED"))
            std::ofstream(Flag) << "started";
    }
};

TEST_F(MemoClipboardX11, PlainTextReachesAnotherProgram) {
    auto m = NewMemo(u"caf\u00e9 \u4f60\u597d\r\nend");
    // The 10 characters are 7 before the line break, CR, LF and the "e". In UTF-8 the accented
    // letter takes two bytes and each Chinese character three.
    m->SelectRange(0, 10);
    m->CopyToClipboard();
    EXPECT_EQ(XclipOut("UTF8_STRING"), "caf\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD\r\ne");
}

TEST_F(MemoClipboardX11, StyleCodesReachAnotherProgramUnlessPlain) {
    for (bool Plain : {false, true}) {
        auto m = NewMemo(
            u"\x02"
            u"bold\x02",
            Plain ? TKestoMemoOptions{ksoPlainClipboard} : TKestoMemoOptions{});
        m->SetStaticFormat(true);
        m->SelectAll();
        m->CopyToClipboard();
        EXPECT_EQ(XclipOut("UTF8_STRING"), Plain ? "bold"
                                                 : "\x02"
                                                   "bold\x02");
    }
}

TEST_F(MemoClipboardX11, ColumnBlockAndItsMarkerReachAnotherProgram) {
    auto m = NewMemo(ThreeRows);
    m->SelectColumnBlock(0, 2, 2, 5);
    m->CopyToClipboard();
    const std::string Targets = XclipOut("TARGETS");
    EXPECT_NE(Targets.find("application/x-qt-windows-mime;value=\"Borland IDE Block Type\""),
              std::string::npos)
        << Targets;
    EXPECT_EQ(XclipOut("application/x-qt-windows-mime;value=\"Borland IDE Block Type\""), "\x02");
    EXPECT_EQ(XclipOut("UTF8_STRING"), "cde\r\nz\r\n345\r\n");
    // And it pastes as a block here, read back through the X clipboard.
    auto Here = NewMemo(u"..\r\n..\r\n..", {ksoBlockSelection});
    // Pasted at column 1 of three rows, each piece goes in between the two dots.
    Here->SetSelStart(1);
    Here->PasteFromClipboard();
    EXPECT_EQ(Here->Text(), u".cde.\r\n.z.\r\n.345.");
}

TEST_F(MemoClipboardX11, TextFromAnotherProgramPastes) {
    // xclip leaves a process behind that serves the clipboard until another program takes it.
    ASSERT_EQ(std::system(
                  "printf 'from xclip\\nline two' | xclip -i -selection clipboard >/dev/null 2>&1"),
              0);
    auto m = NewMemo(u"<>");
    m->SetSelStart(1);
    // Wait until the other program owns the clipboard (the text of an earlier case may
    // still be there until then).
    for (int i = 0; i < 500 && Clipboard()->AsText() != u"from xclip\nline two"; ++i) {
        // Lets this process notice the new owner. At most 500 rounds of 10 ms keep the wait to
        // about 5 seconds; if the text never comes, the comparison below fails.
        Application->ProcessMessages();
        usleep(10000);
    }
    m->PasteFromClipboard();
    // The other program sent a bare LF, which becomes CR LF in the control.
    EXPECT_EQ(m->Text(), u"<from xclip\r\nline two>");
    // Taking the clipboard back lets xclip end.
    Clipboard()->SetAsText(u"done");
}

TEST(MemoClipboardProcess, RoundTripsWithAnotherProgram) {
    // The program started below has the variable set, so it cannot start itself yet again.
    if (X11Role()) GTEST_SKIP() << "inside the virtual display";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed";
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char Dir[] = "/tmp/kesto-clipXXXXXX";
    ASSERT_NE(mkdtemp(Dir), nullptr);
    const std::string Runtime = std::string(Dir) + "/runtime", Flag = std::string(Dir) + "/started";
    ASSERT_EQ(mkdir(Runtime.c_str(), 0700), 0);
    char Self[4096];
    // readlink adds no terminating null, so one byte is kept back and the null is set at n.
    const ssize_t n = readlink("/proc/self/exe", Self, sizeof Self - 1);
    ASSERT_GT(n, 0);
    Self[n] = 0;
    const std::string Command = "KESTO_MEMO_CLIPBOARD_X11=1 KESTO_MEMO_CLIPBOARD_STARTED='" + Flag +
                                "' QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR='" + Runtime +
                                "' xvfb-run -a '" + std::string(Self) +
                                "' --gtest_filter='MemoClipboardX11.*'";
    const int Status = std::system(Command.c_str());
    // Read before the directory is removed, as the flag file lies inside it.
    const bool Started = std::ifstream(Flag).good();
    std::system(("rm -rf '" + std::string(Dir) + "'").c_str());
    // Without the flag no case began, so the test is skipped. With it, a status other than 0
    // counts as a failure.
    if (!Started)
        GTEST_SKIP() << "no virtual X server could be started (xvfb-run status " << Status << ")";
    EXPECT_EQ(Status, 0) << "the cases on the virtual display failed (their output is above)";
}

}  // namespace
}  // namespace kesto
