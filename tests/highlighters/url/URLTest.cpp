// The URL highlighter: what it marks, what a click opens (with the desktop's opener
// replaced by a recorder) and its life among several controls.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "highlighters/UrlHighlight.h"
#include "platform/controls/Messages.h"
#include "platform/controls/OpenURL.h"
#include "tests/highlighters/HilitFixture.h"

namespace kesto {
namespace {

using namespace hilittest;

// Attaches a TURLHighlighter to memo controls and checks which runs of text get a context number,
// which addresses reach the opener, and that highlighter and control may go away in either order.
// Recognition cases build a control with NewMemo and compare Runs with the expected items. Launch
// cases build one with Windowed, send mouse messages through Do and read what a Recorder
// collected. One highlighter often serves several controls in turn, so these cases detach it with
// SetHighlighter(nullptr) before the next control takes it.
String U(const std::string& s) { return Utf8ToString(s); }
std::string A(const String& s) { return StringToUtf8(s); }

// The marked runs of paragraph Par as "text@context" items.
std::vector<std::string> Runs(TKestoMemo& M, int32_t Par = 0) {
    std::vector<std::string> out;
    pParInfo p = M.IParList()->getParPointers(Par);
    const auto attrs = Attributes(M, Par);
    // Each pass takes the longest stretch of characters with the same context: o is its start and
    // e the first character past it. Since e is at least o + 1, the loop always moves on.
    for (size_t o = 0; o < attrs.size();) {
        const int32_t c = DynToContext(attrs[o]);
        size_t e = o + 1;
        while (e < attrs.size() && DynToContext(attrs[e]) == c) ++e;
        if (c != 0) out.push_back(A(String(p->ParText + o, e - o)) + "@" + std::to_string(c));
        o = e;
    }
    return out;
}

TEST(URLRecognition, TableOfTexts) {
    struct Case {
        const char* Text;
        std::vector<std::string> Want;
    } cases[] = {
        {"see http://example.org/a?b=1 now", {"http://example.org/a?b=1@1024"}},
        {"see www.example.com.", {"www.example.com@1025"}},
        {"write to joe.doe@example.org, please", {"joe.doe@example.org@1027"}},
        {"MAILTO:joe@x.org", {"MAILTO:joe@x.org@1026"}},
        {"news:comp.lang.c; nntp://h/g", {"news:comp.lang.c@1028", "nntp://h/g@1029"}},
        {"ftp://ftp.x.org/pub ftp.gnu.org", {"ftp://ftp.x.org/pub@1030", "ftp.gnu.org@1031"}},
        {"gopher.x.org telnet://h", {"gopher.x.org@1033", "telnet://h@1034"}},
        {"HTTPS://X.ORG/A file:///etc/x", {"HTTPS://X.ORG/A@1038", "file:///etc/x@1039"}},
        {"(http://x.org/) <https://y.org>", {"http://x.org/@1024", "https://y.org@1038"}},
        {"xhttp://a.org @home a @ b mail@", {}},
        {"javascript:alert(1) hello world", {}},
        {"http:// alone", {}},
    };
    TURLHighlighter h(nullptr);
    for (const Case& c : cases) {
        auto m = NewMemo(&h, U(c.Text));
        EXPECT_EQ(Runs(*m), c.Want) << c.Text;
        m->SetHighlighter(nullptr);
    }
}

TEST(URLRecognition, AttributesAndScope) {
    TURLHighlighter h(nullptr);
    auto m = NewMemo(&h, u"go www.a.org now");
    // Character 3 is the first "w", because "go " takes 0 to 2.
    const DynInfoRec r = Attributes(*m, 0)[3];
    EXPECT_EQ(r.Foregnd, 0xFF0000);
    EXPECT_EQ(r.Backgnd, -1);
    EXPECT_EQ(r.Cursor, crHandPoint);
    // Only the low four bits are compared with the font style, so other bits in DynStyle do not
    // disturb the check.
    EXPECT_EQ(r.DynStyle & 0x0F, TFontStyles{fsUnderline}.Bits());
    EXPECT_TRUE(TURLHighlighter::IsURLRecord(r, 0));
    // Text that already carries another attribute is left alone unless Priority is set.
    m->SetHighlighter(nullptr);
    // The other attribute has to be in place before the highlighter is attached, so this control
    // is put together by hand instead of through NewMemo.
    auto m2 = std::make_unique<TKestoMemo>(nullptr);
    m2->SetText(u"go www.a.org now");
    m2->SetDynStyle(5, 8, TKestoFontStyles{kfsBold}, false, 7, 0, clNone, clNone, false);
    m2->SetHighlighter(&h);
    ParseAll(*m2);
    EXPECT_EQ(Runs(*m2), (std::vector<std::string>{"w.a@7"}));
    m2->SetHighlighter(nullptr);
    // Priority changes while the highlighter is detached; attaching it and parsing again then lets
    // the URL take over the three characters marked 7, and the run is whole.
    h.SetPriority(true);
    m2->SetHighlighter(&h);
    ParseAll(*m2);
    EXPECT_EQ(Runs(*m2), (std::vector<std::string>{"www.a.org@1025"}));
    m2->SetHighlighter(nullptr);
}

// A full stop that ends the word stays outside the run. Once "de" follows, the same full stop
// belongs to the address, so a character already left unmarked has to become marked.
TEST(URLRecognition, TypingAfterAFullStopGrowsTheURL) {
    TURLHighlighter h(nullptr);
    auto m = NewMemo(&h, u"see www.abc.");
    EXPECT_EQ(Runs(*m), (std::vector<std::string>{"www.abc@1025"}));
    m->SetSelStart(m->CharCount());
    for (Char c : String(u"de")) m->Perform(WM_CHAR, WPARAM(c), 0);
    EXPECT_EQ(Runs(*m), (std::vector<std::string>{"www.abc.de@1025"}));
    m->SetHighlighter(nullptr);
}

// An independent, plain recogniser of web links: a word that starts with one of the web
// prefixes, up to a blank, a quote, a bracket or an angle bracket, without final ".,;".
std::multiset<std::string> PlainWebLinks(const String& Text) {
    // A multiset, because an address may occur several times in a text and the number of
    // occurrences has to agree as well.
    std::multiset<std::string> out;
    auto delim = [](Char c) {
        return c == 9 || c == 32 || c == 34 || c == 39 || c == 40 || c == 41 || c == 60 || c == 62 || c == 10 ||
               c == 13;
    };
    auto upper = [](String s) {
        // Works on a copy and changes ASCII letters only, so the text that is cut out later keeps
        // its own case.
        for (Char& c : s)
            if (c >= u'a' && c <= u'z') c = Char(c - 32);
        return s;
    };
    for (size_t i = 0; i < Text.size(); ++i) {
        if (i > 0 && !delim(Text[i - 1])) continue;
        const String head = upper(Text.substr(i, 8));
        // key is the length of the prefix found, and 0 stands for no match.
        size_t key = head.starts_with(u"HTTPS://")  ? 8
                     : head.starts_with(u"HTTP://") ? 7
                     : head.starts_with(u"WWW.")    ? 4
                                                    : 0;
        if (!key || i + key >= Text.size() || delim(Text[i + key])) continue;
        size_t e = i + key;
        while (e < Text.size() && !delim(Text[e])) ++e;
        while (e > i + 1 && (Text[e - 1] == u'.' || Text[e - 1] == u',' || Text[e - 1] == u';')) --e;
        out.insert(A(Text.substr(i, e - i)));
        // The character at e is a delimiter or punctuation that was cut off, so no link starts
        // there and the loop's ++i may step over it.
        i = e;
    }
    return out;
}

// Compares the highlighter with PlainWebLinks on real documents. It needs both system directories,
// since directory_iterator throws when it cannot open one.
TEST(URLRecognition, RealTextsAgreeWithAPlainRecogniser) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
        if (e.is_regular_file()) files.push_back(e.path().string());
    // The Debian copyright files, in name order (a bounded number, to keep the test short).
    std::vector<std::string> docs;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/doc"))
        if (std::filesystem::is_regular_file(e.path() / "copyright")) docs.push_back((e.path() / "copyright").string());
    // The iterator returns entries in no defined order. Sorting before the cut to 150 keeps the
    // choice the same from run to run on one machine.
    std::sort(docs.begin(), docs.end());
    if (docs.size() > 150) docs.resize(150);
    files.insert(files.end(), docs.begin(), docs.end());
    ASSERT_FALSE(files.empty());
    TURLHighlighter h(nullptr);
    size_t total = 0;
    for (const std::string& f : files) {
        const String text = ReadFile(f);
        if (text.empty()) continue;
        auto m = NewMemo(&h, text);
        std::multiset<std::string> got;
        for (int32_t p = 0; p < m->ParagraphCount(); ++p)
            for (const std::string& r : Runs(*m, p)) {
                // A mail address contains an @ of its own, so the context number is what follows
                // the last one.
                const size_t at = r.rfind('@');
                const int ctx = std::stoi(r.substr(at + 1));
                if (ctx == 1024 || ctx == 1025 || ctx == 1038) got.insert(r.substr(0, at));
            }
        EXPECT_EQ(got, PlainWebLinks(text)) << f;
        total += got.size();
        m->SetHighlighter(nullptr);
    }
    // Keeps the test from passing merely because both sides found next to nothing.
    EXPECT_GT(total, 100u);
}

// ---------------------------------------------------------------------------------------
// Launching

struct Recorder {
    std::vector<std::string> Opened;
    TksURLOpener Previous;
    // ksSetURLOpener hands back the opener it replaces, which is kept for the destructor. The new
    // one captures this, so the Recorder has to stay where it is as long as it is installed.
    Recorder() {
        Previous = ksSetURLOpener([this](const String& u) {
            Opened.push_back(A(u));
            return true;
        });
    }
    // Puts the earlier opener back; otherwise later launches would call into a Recorder that no
    // longer exists.
    ~Recorder() { ksSetURLOpener(Previous); }
};

// Mouse messages carry pixel positions, so the control gets a window and a fixed size. ParseAll
// completes the marking before the caller sends the first click.
std::unique_ptr<TKestoMemo> Windowed(TKestoHighlighter* H, const String& Text) {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->SetTopLevel(true);
    m->SetBounds(0, 0, 400, 100);
    m->HandleNeeded();
    m->SetHighlighter(H);
    m->SetText(Text);
    ParseAll(*m);
    return m;
}

enum Gesture { Click, RightClick, DoubleClick };

// Sends the messages of one gesture at a single point, 6 pixels from the left and half a line
// down. The link to be hit must therefore stand at the very start of the text.
void Do(TKestoMemo& M, Gesture G) {
    const LPARAM at = PointToLParam(6, M.LineHeight() / 2);
    if (G == RightClick) {
        M.Perform(WM_RBUTTONDOWN, 0, at);
        M.Perform(WM_RBUTTONUP, 0, at);
        return;
    }
    M.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    M.Perform(WM_LBUTTONUP, 0, at);
    // A double click is a complete single click followed by a second press, which arrives as
    // WM_LBUTTONDBLCLK, and a second release.
    if (G == DoubleClick) {
        M.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        M.Perform(WM_LBUTTONUP, 0, at);
    }
}

TEST(URLLaunch, OnlyWhatTheRulesAllowIsOpened) {
    struct Case {
        const char* Text;
        Gesture G;
        bool Dbl;
        std::vector<std::string> Want;
    } cases[] = {
        {"http://a.org/x y", Click, false, {"http://a.org/x"}},
        {"https://a.org/", Click, false, {"https://a.org/"}},
        {"www.a.org.", Click, false, {"http://www.a.org"}},
        {"joe@a.org", Click, false, {"mailto:joe@a.org"}},
        {"mailto:joe@a.org", Click, false, {"mailto:joe@a.org"}},
        {"news:comp.lang.c", Click, false, {"news:comp.lang.c"}},
        {"ftp.a.org", Click, false, {"ftp://ftp.a.org"}},
        {"ftp://a.org/f", Click, false, {"ftp://a.org/f"}},
        {"file:///etc/passwd", Click, false, {}},
        {"telnet://host", Click, false, {}},
        {"gopher.a.org", Click, false, {}},
        {"nntp://h/g", Click, false, {}},
        {"javascript:alert(1)", Click, false, {}},
        {"hello world", Click, false, {}},
        {"http://a.org", RightClick, false, {}},
        {"http://a.org", DoubleClick, true, {"http://a.org"}},
        {"http://a.org", Click, true, {}},
    };
    TURLHighlighter h(nullptr);
    for (const Case& c : cases) {
        Recorder rec;
        h.SetDblClickLaunch(c.Dbl);
        auto m = Windowed(&h, U(c.Text));
        Do(*m, c.G);
        EXPECT_EQ(rec.Opened, c.Want) << c.Text;
        m->SetHighlighter(nullptr);
    }
}

// The number of openings is left open: there must be at least one, and each must be the same
// address.
TEST(URLLaunch, ADoubleClickWithoutDblClickLaunchOpensOnEachRelease) {
    TURLHighlighter h(nullptr);
    Recorder rec;
    auto m = Windowed(&h, u"http://a.org");
    Do(*m, DoubleClick);
    ASSERT_FALSE(rec.Opened.empty());
    for (const std::string& o : rec.Opened) EXPECT_EQ(o, "http://a.org");
    m->SetHighlighter(nullptr);
}

TEST(URLLaunch, AnotherAttributeInTheURLContextsIsNotOpened) {
    TURLHighlighter h(nullptr);
    Recorder rec;
    auto m = Windowed(&h, u"javascript:alert(1) and http://a.org");
    m->SetDynStyle(0, 19, TKestoFontStyles{kfsUnderline}, false, 1030, 0, clNone, clNone, false);
    Do(*m, Click);
    EXPECT_TRUE(rec.Opened.empty());
    m->SetHighlighter(nullptr);
}

TEST(URLLaunch, SettingsAndTheLaunchEvent) {
    TURLHighlighter h(nullptr);
    {
        Recorder rec;
        // Turning launching off stops the opening only; the run is still marked with 1024.
        h.SetLaunchURLs(false);
        auto m = Windowed(&h, u"http://a.org");
        Do(*m, Click);
        EXPECT_TRUE(rec.Opened.empty());
        EXPECT_EQ(Runs(*m), (std::vector<std::string>{"http://a.org@1024"}));
        m->SetHighlighter(nullptr);
        h.SetLaunchURLs(true);
    }
    {
        Recorder rec;
        // Naming file in the list makes a file link open, and the blank after the comma does no
        // harm.
        h.SetAllowedSchemes(u"http, file");
        auto m = Windowed(&h, u"file:///tmp/x");
        Do(*m, Click);
        EXPECT_EQ(rec.Opened, (std::vector<std::string>{"file:///tmp/x"}));
        m->SetHighlighter(nullptr);
        h.SetAllowedSchemes(u"http,https,ftp,mailto,news");
    }
    {
        Recorder rec;
        int asked = 0;
        // The handler receives the address by reference, so it can replace it as well as refuse
        // the launch.
        h.OnURLLaunch = [&](TObject*, String& u) {
            ++asked;
            u = u"javascript:alert(1)";  // what the handler gives back is checked too
            return true;
        };
        auto m = Windowed(&h, u"http://a.org");
        Do(*m, Click);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(rec.Opened.empty());
        // Here the address stays an allowed one, so only the false result can be what holds the
        // launch back.
        h.OnURLLaunch = [&](TObject*, String&) { return false; };
        Do(*m, Click);
        EXPECT_TRUE(rec.Opened.empty());
        h.OnURLLaunch = nullptr;
        m->SetHighlighter(nullptr);
    }
}

// Schemes match in either case. A blank, a backslash or a line feed refuses the address, and so
// does "http:" with nothing behind it. Text without a scheme passes only after
// SetAllowNoScheme(true).
TEST(URLLaunch, MayOpenChecksSchemeAndCharacters) {
    TURLHighlighter h(nullptr);
    struct Case {
        const char16_t* Url;
        bool Want;
    } cases[] = {
        {u"http://a.org", true}, {u"HTTPS://A.ORG", true}, {u"mailto:a@b", true},  {u"file:///etc", false},
        {u"www.a.org", false},   {u"javascript:x", false}, {u"http://a b", false}, {u"http://a\\b", false},
        {u"http://a\nb", false}, {u"http:", false},        {u"", false},           {u"data:text/html,x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(h.MayOpen(c.Url), c.Want) << A(c.Url);
    h.SetAllowNoScheme(true);
    EXPECT_TRUE(h.MayOpen(u"www.a.org"));
}

// ---------------------------------------------------------------------------------------
// Life among controls

TEST(URLLifecycle, DestroyedWhileControlsListItThenBothEdited) {
    auto h = std::make_unique<TURLHighlighter>(nullptr);
    auto a = NewMemo(h.get(), u"see http://a.org");
    auto b = NewMemo(h.get(), u"see www.b.org");
    EXPECT_GE(a->NotifyList()->IndexOfListener(h.get()), 0);
    EXPECT_GE(b->NotifyList()->IndexOfListener(h.get()), 0);
    // The highlighter goes while both controls still list it. It must leave both lists, or the key
    // presses below would notify a destroyed object.
    h.reset();
    EXPECT_EQ(a->NotifyList()->Count(), 0);
    EXPECT_EQ(b->NotifyList()->Count(), 0);
    for (TKestoMemo* m : {a.get(), b.get()}) {
        m->SetSelStart(0);
        m->Perform(WM_CHAR, WPARAM(u'x'), 0);
        EXPECT_TRUE(Runs(*m).empty());
    }
}

TEST(URLLifecycle, MovedBetweenControlsThenDestroyed) {
    auto h = std::make_unique<TURLHighlighter>(nullptr);
    auto a = NewMemo(h.get(), u"see http://a.org");
    a->SetHighlighter(nullptr);
    auto b = NewMemo(h.get(), u"see www.b.org");
    // The control that left is left at its next notification; the other keeps it.
    a->Perform(WM_CHAR, WPARAM(u'x'), 0);
    EXPECT_LT(a->NotifyList()->IndexOfListener(h.get()), 0);
    EXPECT_GE(b->NotifyList()->IndexOfListener(h.get()), 0);
    // Both controls are edited once more while the highlighter lives and again after it is gone,
    // so a stale entry in either list would be reached.
    for (TKestoMemo* m : {a.get(), b.get()}) m->Perform(WM_CHAR, WPARAM(u'y'), 0);
    h.reset();
    for (TKestoMemo* m : {a.get(), b.get()}) m->Perform(WM_CHAR, WPARAM(u'z'), 0);
    // A control destroyed first is forgotten by the highlighter.
    auto h2 = std::make_unique<TURLHighlighter>(nullptr);
    auto c = NewMemo(h2.get(), u"http://c.org");
    c.reset();
    h2.reset();
}

}  // namespace
}  // namespace kesto
