// Popup menus, shortcuts, the clipboard in one process and between two processes.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "ControlsTestSupport.h"
#include "tests/common/VirtualDisplay.h"
#include "platform/controls/Clipboard.h"
#include "platform/controls/Menus.h"

namespace kesto::test {
namespace {

// ---- Shortcuts and menus ------------------------------------------------------------------

TEST(ShortCuts, TextRoundTrips) {
    // Each text is checked in both directions, so it has to be the exact spelling the formatter
    // produces, such as "Del" and "Ins", and not merely something the parser accepts.
    struct Case {
        TShortCut SC;
        const char16_t* Text;
    };
    for (const Case& C : {Case{ShortCut('Z', {ssCtrl, ssShift}), u"Ctrl+Shift+Z"}, Case{VK_F3, u"F3"},
                          Case{ShortCut(VK_DELETE, {ssShift}), u"Shift+Del"}, Case{ShortCut('X', {ssAlt}), u"Alt+X"},
                          Case{ShortCut(VK_INSERT, {ssCtrl}), u"Ctrl+Ins"}}) {
        EXPECT_EQ(ShortCutToText(C.SC), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.SC);
    }
    // A modifier with no key after it is not a shortcut and parses to scNone, which in turn
    // formats as empty text.
    EXPECT_EQ(TextToShortCut(u"Ctrl+"), scNone);
    EXPECT_EQ(ShortCutToText(scNone), u"");
}

TEST(Menus, ItemTreeOwnsItsItems) {
    TPopupMenu Menu(nullptr);
    auto* A = new TMenuItem(nullptr);
    A->SetCaption(u"&Undo");
    auto* B = new TMenuItem(nullptr);
    B->SetCaption(u"-");
    Menu.Items()->Add(A);
    // Inserting at 0 pushes A from index 0 to 1, which is what MenuIndex reports below.
    Menu.Items()->Insert(0, B);
    EXPECT_EQ(Menu.Items()->Count(), 2);
    EXPECT_EQ(A->MenuIndex(), 1);
    EXPECT_TRUE(B->IsLine());
    // Find matches without regard to case or to the ampersand that marks the access key, so "undo"
    // finds "&Undo".
    EXPECT_EQ(Menu.Items()->Find(u"undo"), A);
    // A already has a parent. The failed Add must leave no second entry behind: the count drops
    // from 2 to 1 when A is deleted below.
    EXPECT_THROW(Menu.Items()->Add(A), EMenuError);
    EXPECT_THROW(Menu.Items()->Items(5), EMenuError);
    delete A;  // leaves its parent's list
    EXPECT_EQ(Menu.Items()->Count(), 1);
    Menu.Items()->Delete(0);
    EXPECT_EQ(Menu.Items()->Count(), 0);
}

TEST(Menus, PopupShowsVisibleItemsAndClicksAfterClosing) {
    Application->Initialize();
    TPopupMenu Menu(nullptr);
    std::vector<std::string> Log;
    // Caption is captured as a pointer, which works because the callers pass string literals. A
    // click logs two entries, the second telling whether the popup was still up when OnClick ran.
    auto Item = [&](const char16_t* Caption, bool Visible) {
        auto* I = new TMenuItem(nullptr);
        I->SetCaption(Caption);
        I->SetVisible(Visible);
        I->OnClick = [&Log, Caption](TObject*) {
            Log.push_back("click " + StringToUtf8(Caption));
            Log.push_back(TPopupMenu::PopupShowing() ? "showing" : "closed");
        };
        Menu.Items()->Add(I);
        return I;
    };
    Item(u"&Hidden", false);
    // The hidden item before this one shifts the numbering: Copy is index 1 in Menu.Items() but
    // index 0 among the actions of the QMenu, where index 1 is Paste.
    Item(u"&Copy", true)->SetShortCut(ShortCut('C', {ssCtrl}));
    Item(u"&Paste", true);
    Menu.OnPopup = [&](TObject*) { Log.push_back("popup"); };
    QStringList Shown;
    // The timer has to be queued before Popup, because Popup returns only once the menu has
    // closed. The lambda runs inside that call and plays the user: it records the visible entries,
    // picks one and closes the menu.
    QTimer::singleShot(0, [&] {
        auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(M, nullptr);
        for (QAction* A : M->actions()) Shown << A->text();
        M->actions().at(1)->trigger();
        M->close();
    });
    Menu.Popup(10, 10);
    // The shortcut is appended to the caption after a tab, and the hidden item yields no action.
    EXPECT_EQ(Shown, (QStringList{"&Copy\tCtrl+C", "&Paste"}));
    // OnPopup runs first. The click was triggered while the QMenu was open, yet its handler is
    // expected to see "closed", so the choice is delivered after the popup has ended.
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "click &Paste", "closed"}));
    // Nobody can pick from a menu without a screen: it closes by itself, choosing nothing.
    Log.clear();
    Menu.Popup(10, 10);
    EXPECT_EQ(Log, (std::vector<std::string>{"popup"}));
    EXPECT_FALSE(TPopupMenu::PopupShowing());
    // A chooser stands in for the user.
    Log.clear();
    // The chooser returns the item to be clicked. It indexes the menu's own list, hidden items
    // included, so 1 means Copy here, unlike the action index used above.
    TPopupMenu::SetPopupChooser([](TPopupMenu* M) { return M->Items()->Items(1); });
    Menu.Popup(0, 0);
    // The chooser is static and serves whichever menu pops up, so it is reset before another test
    // could run into it.
    TPopupMenu::SetPopupChooser(nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"popup", "click &Copy", "closed"}));
}

// The tests send Qt events to Client and then check what reached Control, either as counted
// messages or as a popup.
class MenuShortCuts : public ControlFixture {};

TEST_F(MenuShortCuts, PopupMenuShortcutsComeBeforeTheKeyMessages) {
    TPopupMenu Menu(nullptr);
    auto* I = new TMenuItem(nullptr);
    I->SetShortCut(ShortCut('B', {ssCtrl}));
    int Clicks = 0;
    I->OnClick = [&](TObject*) { ++Clicks; };
    Menu.Items()->Add(I);
    Control->SetPopupMenu(&Menu);
    // The text "\x02" is the character Ctrl+B produces, so the event carries what is needed for a
    // WM_CHAR as well as a WM_KEYDOWN.
    QKeyEvent Down(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, "\x02");
    QApplication::sendEvent(Client, &Down);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Control->Count(WM_KEYDOWN), 0);
    EXPECT_EQ(Control->Count(WM_CHAR), 0);
    // A disabled item does not claim its shortcut: the click count stays at 1 and the same key
    // press now goes on to the control as WM_KEYDOWN.
    I->SetEnabled(false);
    QApplication::sendEvent(Client, &Down);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Control->Count(WM_KEYDOWN), 1);
    Control->SetPopupMenu(nullptr);
}

TEST_F(MenuShortCuts, AssignedPopupMenuShowsOnARightClick) {
    TPopupMenu Menu(nullptr);
    Menu.Items()->Add(new TMenuItem(nullptr));
    int Shown = 0;
    TComponent* For = nullptr;
    // Returning null picks no item, so the chooser just counts the popups and notes which
    // component the menu was opened for.
    TPopupMenu::SetPopupChooser([&](TPopupMenu* M) -> TMenuItem* {
        ++Shown;
        For = M->PopupComponent();
        return nullptr;
    });
    Control->SetPopupMenu(&Menu);
    // Bs is the set of buttons still held after the event, so it contains the right button for the
    // press and is empty for the release. The local and global positions describe the same point.
    auto Send = [&](QEvent::Type T, Qt::MouseButtons Bs) {
        const QPoint P(4, 4);
        QMouseEvent E(T, QPointF(P), QPointF(Client->mapToGlobal(P)), Qt::RightButton, Bs, Qt::NoModifier);
        QApplication::sendEvent(Client, &E);
    };
    Send(QEvent::MouseButtonPress, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Press and release together open the menu once, not once per event.
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(For, Control);
    EXPECT_EQ(Menu.PopupPoint(), Control->ClientToScreen(TPoint{4, 4}));
    // A menu that goes away is forgotten by the control.
    TPopupMenu::SetPopupChooser(nullptr);
    // This menu is on the heap so that it can be destroyed while still assigned to the control.
    auto* Gone = new TPopupMenu(nullptr);
    Control->SetPopupMenu(Gone);
    delete Gone;
    EXPECT_EQ(Control->PopupMenu(), nullptr);
}

// ---- Clipboard in one process ---------------------------------------------------------------

TEST(ClipboardFormats, RegisteredByNameFrom0xC000) {
    const TClipFormat Block = RegisterClipboardFormat(u"Kesto Test Block");
    EXPECT_GE(Block, 0xC000u);
    // Names are compared without regard to case, so the second spelling gives the same number,
    // while the name read back keeps the first spelling.
    EXPECT_EQ(RegisterClipboardFormat(u"kesto test BLOCK"), Block);
    EXPECT_NE(RegisterClipboardFormat(u"Another Kesto Format"), Block);
    EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
    EXPECT_EQ(GetClipboardFormatName(Block), u"Kesto Test Block");
    // The first type carries the percent-encoded name; the second is the form Qt uses for Windows
    // formats, with the name in quotes. Well-known formats append their standard types after these
    // two.
    EXPECT_EQ(ClipboardFormatMimeTypes(Block),
              (std::vector<String>{u"application/x-kesto-Kesto%20Test%20Block",
                                   u"application/x-qt-windows-mime;value=\"Kesto Test Block\""}));
    EXPECT_EQ(ClipboardFormatMimeTypes(RegisterClipboardFormat(u"Rich Text Format")),
              (std::vector<String>{u"application/x-kesto-Rich%20Text%20Format",
                                   u"application/x-qt-windows-mime;value=\"Rich Text Format\"", u"text/rtf",
                                   u"application/rtf"}));
    EXPECT_EQ(ClipboardFormatMimeTypes(RegisterClipboardFormat(u"HTML Format")),
              (std::vector<String>{u"application/x-kesto-HTML%20Format",
                                   u"application/x-qt-windows-mime;value=\"HTML Format\"", u"text/html"}));
    EXPECT_EQ(ClipboardFormatMimeTypes(CF_UNICODETEXT), (std::vector<String>{u"text/plain"}));
}

TEST(ClipboardLocal, FormatsWrittenInOneOpeningBelongTogether) {
    const TClipFormat Block = RegisterClipboardFormat(u"Kesto Test Block");
    TClipboard* C = Clipboard();
    // Between Open and Close, writes add to one content. Without that bracket the next write
    // replaces what is there, as the later SetAsText shows.
    C->Open();
    C->SetAsText(u"col\r\nblock\r\n");
    const uint8_t Two = 2;
    C->SetBuffer(Block, &Two, 1);
    EXPECT_EQ(C->AsText(), u"col\r\nblock\r\n");  // visible while open
    C->Close();
    // One SetAsText offers the text under both CF_TEXT and CF_UNICODETEXT.
    EXPECT_TRUE(C->HasFormat(CF_TEXT));
    EXPECT_TRUE(C->HasFormat(CF_UNICODETEXT));
    EXPECT_TRUE(C->HasFormat(Block));
    EXPECT_EQ(C->GetBuffer(Block), (std::vector<uint8_t>{2}));
    // A later text alone replaces the whole content.
    C->SetAsText(u"plain");
    EXPECT_FALSE(C->HasFormat(Block));
    EXPECT_EQ(C->AsText(), u"plain");
    // The buffer holds UTF-16 units, low byte first, with a terminating zero unit: five letters
    // plus the terminator make 12 bytes.
    EXPECT_EQ(C->GetBuffer(CF_UNICODETEXT), (std::vector<uint8_t>{'p', 0, 'l', 0, 'a', 0, 'i', 0, 'n', 0, 0, 0}));
    C->Clear();
    EXPECT_FALSE(C->HasFormat(CF_TEXT));
    EXPECT_EQ(C->AsText(), u"");
}

TEST(ClipboardLocal, HtmlAndRtfAreUnderstoodByOtherPrograms) {
    TClipboard* C = Clipboard();
    const TClipFormat Html = RegisterClipboardFormat(u"HTML Format");
    const std::string Doc = "<html><body><!--StartFragment-->x<!--EndFragment--></body></html>";
    char Header[200];
    // The first pass only measures the header. %010d prints these offsets as ten digits, so the
    // second pass, with the real numbers, has the same length HL.
    const int HL = std::snprintf(Header, sizeof Header,
                                 "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n",
                                 0, 0, 0, 0);
    // Offsets count from the start of the header. HL is 105 and the text up to the end of the
    // StartFragment mark is 32 characters, so the one-letter fragment runs from 137 to 138.
    std::snprintf(Header, sizeof Header,
                  "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n", HL,
                  HL + static_cast<int>(Doc.size()), HL + 32, HL + 33);
    std::string Full = std::string(Header) + Doc;
    std::vector<uint8_t> Bytes(Full.begin(), Full.end());
    Bytes.push_back(0);
    C->SetBuffer(Html, Bytes);
    const QMimeData* D = QGuiApplication::clipboard()->mimeData();
    // Other programs get the bare document, without the offset header and the closing zero byte.
    EXPECT_EQ(D->data("text/html").toStdString(), Doc);
    EXPECT_EQ(C->GetBuffer(Html), Bytes);  // our own copy is exact
    // HTML from another program gets the header form when read as the format.
    auto* Foreign = new QMimeData;
    Foreign->setData("text/html", QByteArray::fromStdString(Doc));
    // The clipboard takes ownership of Foreign, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(Foreign);
    const std::vector<uint8_t> Got = C->GetBuffer(Html);
    const std::string GotS(Got.begin(), Got.end());
    EXPECT_EQ(GotS.substr(0, 12), "Version:0.9\r");
    EXPECT_EQ(GotS.substr(GotS.size() - Doc.size()), Doc);
    // The offset is padded to ten digits as in the header: 137 becomes seven zeros followed by
    // 137.
    EXPECT_NE(GotS.find("StartFragment:" + std::string(10 - std::to_string(HL + 32).size(), '0') +
                        std::to_string(HL + 32)),
              std::string::npos);
    const TClipFormat Rtf = RegisterClipboardFormat(u"Rich Text Format");
    const std::vector<uint8_t> R{'{', '\\', 'r', 't', 'f', '1', '}', 0};
    C->SetBuffer(Rtf, R);
    // The closing zero is dropped for text/rtf but kept when the registered format is read back.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/rtf"), QByteArray("{\\rtf1}"));
    EXPECT_EQ(C->GetBuffer(Rtf), R);
}

// ---- Clipboard between two processes ----------------------------------------------------------
//
// The writer and the reader are this test program started again under a virtual X server,
// each running one role chosen by KESTO_CLIPBOARD_ROLE.

const char* Role() { return std::getenv("KESTO_CLIPBOARD_ROLE"); }

TEST(ClipboardProcess, Role) {
    if (!Role()) GTEST_SKIP() << "runs only as a helper process";
    Application->Initialize();
    // The two processes exchange the content through the X server, so another Qt platform would
    // not exercise the transfer.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const TClipFormat Block = RegisterClipboardFormat(u"Kesto Test Block");
    const QString Out = QString::fromLocal8Bit(std::getenv("KESTO_CLIPBOARD_OUT"));
    // The reader writes the text, a bar and the bytes as decimal numbers, each followed by a
    // comma. It returns before the writer's part, so it does not start a further process.
    if (std::string(Role()) == "reader") {
        // Text and the custom format another process put there.
        QFile F(Out);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        const String T = Clipboard()->AsText();
        const std::vector<uint8_t> B = Clipboard()->GetBuffer(Block);
        F.write(QByteArray::fromStdString(StringToUtf8(T)));
        F.write("|");
        for (uint8_t X : B) F.write(QByteArray::number(X) + ",");
        return;
    }
    // Writer: put both formats on the clipboard, start the reader, and keep serving the
    // clipboard (its owner must be alive) until the reader is done.
    Clipboard()->Open();
    Clipboard()->SetAsText(u"K\u00e9sto \u4f60\u597d");
    // The zero in the middle shows that the data is carried by length and not cut at a zero byte.
    const std::vector<uint8_t> Marker{2, 0, 7};
    Clipboard()->SetBuffer(Block, Marker);
    Clipboard()->Close();
    QProcess Reader;
    // The reader inherits the display and the output path from the writer's environment; just the
    // role is changed.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("KESTO_CLIPBOARD_ROLE", "reader");
    Reader.setProcessEnvironment(Env);
    Reader.setProcessChannelMode(QProcess::ForwardedChannels);
    bool Finished = false;
    // The signal sets the flag that ends the message loop below. That loop also answers the
    // reader's clipboard requests, so a blocking wait for the process would leave them unanswered.
    QObject::connect(&Reader, &QProcess::finished, [&] { Finished = true; });
    Reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipboardProcess.Role"});
    ASSERT_TRUE(Reader.waitForStarted(30000));
    while (!Finished) Application->HandleMessage();
    EXPECT_EQ(Reader.exitCode(), 0);
}

TEST(ClipboardProcess, TextAndCustomFormatTravelBetweenProcesses) {
    // A helper process must not start helpers of its own.
    if (Role()) GTEST_SKIP() << "helper process";
    if (!testing_support::HaveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    // The directory is removed when Dir goes out of scope, so it has to outlive the reading of the
    // file.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Out = Dir.filePath("read.txt");
    EXPECT_EQ(testing_support::RunSelfOnVirtualDisplay("ClipboardProcess.Role", "KESTO_CLIPBOARD_ROLE", "writer",
                                                       "KESTO_CLIPBOARD_OUT", Out),
              0);
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly)) << "the reader wrote nothing";
    // The expected bytes are the UTF-8 form of the writer's text, then the bar and the marker 2,
    // 0, 7.
    EXPECT_EQ(F.readAll().toStdString(), "K\xC3\xA9sto \xE4\xBD\xA0\xE5\xA5\xBD|2,0,7,");
}

}  // namespace
}  // namespace kesto::test
