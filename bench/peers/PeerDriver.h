// The cases of the side-by-side comparison, run through one peer editor component. Each
// peer program wraps its component in a TPeerEditor and calls RunPeer; the cases, timings
// and figure lines are the same for every peer. Builds against Qt 5 and Qt 6.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "bench/harness/Figures.h"

namespace kbench {

class TPeerEditor {
public:
    virtual ~TPeerEditor() = default;
    // The top-level widget; repainting it repaints the text.
    virtual QWidget* Widget() = 0;
    // The widget the text is drawn in, when the component has one (to size it exactly).
    virtual QWidget* TextArea() { return nullptr; }
    virtual void SetWordWrap(bool On) = 0;
    // Replaces the text by UTF-8 bytes, the way an application loads a file into it.
    virtual void SetText(const QByteArray& Utf8) = 0;
    // Untimed set-up of the C-like highlighting before the text is set.
    virtual void PrepareHighlighting() = 0;
    // Installs a highlighter of the ten patterns of RegexPatterns(); false when the peer has
    // none (the case is then not available for it). HighlightToEnd runs it.
    virtual bool PrepareRegexHighlighting() { return false; }
    // The component's own highlighting of the language of files with this extension
    // (".pas", ".sql", ".html"); false when it has none.
    virtual bool PrepareLanguage(const std::string& Extension) {
        (void)Extension;
        return false;
    }
    // Highlights the whole text, to its last line; returns false when that cannot be
    // confirmed afterwards.
    virtual bool HighlightToEnd() = 0;
    // Places the caret at Percent of the text and scrolls it into view.
    virtual void PlaceCaret(int Percent) = 0;
    // Inserts one character at the caret.
    virtual void Type(const QString& Character) = 0;
    // Deletes the character before the caret, as the Backspace key does (at the start of a
    // line: the line break, joining two lines).
    virtual void Backspace() = 0;
    virtual int64_t LineCount() = 0;
    // B5, through the component's own undo. Finds the whole words Word (untimed) and returns
    // their count, or -1 when the peer does not take part in this case.
    virtual int64_t PrepareReplace(const char* /*Word*/) { return -1; }
    // Replaces every word found by To as one undoable step.
    virtual void ReplacePrepared(const char* /*To*/) {}
    virtual void UndoStep() {}
    virtual void RedoStep() {}
    // Characters in the text, in the component's own units.
    virtual int64_t TextLength() { return -1; }
    // Counts the occurrences of Word from the start of the text, one search call each;
    // -1 when the component cannot search.
    virtual int64_t FindAll(const QString& /*Word*/, bool /*MatchCase*/, bool /*WholeWords*/) { return -1; }
    // Replaces every occurrence of Word (case-insensitive, whole words) as one undo step.
    virtual int64_t ReplaceAll(const QString& /*Word*/, const QString& /*By*/) { return -1; }
    // B10: untimed set-up of C-like highlighting with folding before the text is set; false
    // when the component cannot fold. FoldsReady works out the folds of the whole text
    // (untimed); FoldAll and UnfoldAll are the component's own commands.
    virtual bool PrepareFolding() { return false; }
    virtual void FoldsReady() {}
    virtual void FoldAll() {}
    virtual void UnfoldAll() {}
    // Lines shown, or -1 when the component does not tell.
    virtual int64_t VisibleLines() { return -1; }
    // Places the caret inside the first word of the first line of a folded block near
    // Percent of the text; false when the component cannot find one.
    virtual bool PlaceCaretInFold(int /*Percent*/) { return false; }
};

inline QFont BenchFont() {
    QFont F(QString::fromLatin1(kFontFamily));
    F.setPixelSize(kFontPixels);
    F.setStyleHint(QFont::SansSerif);
    return F;
}

inline void Drain() { QCoreApplication::processEvents(); }

// Counts the paint events any widget receives, to confirm that a repaint really drew.
class TPaintCounter : public QObject {
public:
    TPaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(Watched, Event);
    }
    int64_t Count = 0;
    bool Missed = false;
};
inline TPaintCounter* Paints = nullptr;

// A synchronous repaint of the whole window; a repaint that delivered no paint event is noted.
inline void Repaint(TPeerEditor& E) {
    const int64_t Before = Paints->Count;
    E.Widget()->repaint();
    if (Paints->Count == Before && !Paints->Missed) {
        Paints->Missed = true;
        Note("a repaint of the window delivered no paint event");
    }
}

// Shows the editor with a text area of kTextAreaWidth pixels.
inline void ShowWindow(TPeerEditor& E) {
    QWidget* W = E.Widget();
    W->resize(kTextAreaWidth + 40, kWindowHeight);
    W->show();
    Drain();
    if (QWidget* Area = E.TextArea()) {
        W->resize(W->width() + (kTextAreaWidth - Area->width()), kWindowHeight);
        Drain();
    }
}

inline QByteArray ReadInput(const std::string& Path) {
    QFile F(QString::fromStdString(Path));
    if (!F.open(QIODevice::ReadOnly)) return QByteArray();
    return F.readAll();
}

// B1: from reading the file to the end of the first synchronous paint; peak memory above
// what the shown, empty window used.
inline void LoadToFirstPaint(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    const int64_t Base = CurrentRss();
    ResetPeak();
    Stopwatch T;
    {
        QByteArray Bytes = ReadInput(Path);
        E.SetText(Bytes);
    }
    Repaint(E);
    const double Ms = T.Ms();
    const int64_t Peak = PeakRss();
    Figure("time_ms", Ms, "ms");
    Figure("peak_mb", double(Peak - Base) / 1e6, "MB");
    Figure("peak_per_file_byte", double(Peak - Base) / double(FileBytes(Path)), "x");
    Figure("lines", double(E.LineCount()), "lines");
}

// Highlights the loaded text to its end and reports the time and the rate.
inline void TimeHighlightToEnd(TPeerEditor& E, const std::string& Path) {
    Stopwatch T;
    const bool Whole = E.HighlightToEnd();
    const double Ms = T.Ms();
    Figure("time_ms", Ms, "ms");
    Figure("mb_per_s", double(FileBytes(Path)) / 1e6 / (Ms / 1000), "MB/s");
    if (!Whole) Note("the end of the text was not confirmed as highlighted");
}

// B2: highlighting the whole text from scratch, to its last line.
inline void HighlightThroughput(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    E.PrepareHighlighting();
    E.SetText(ReadInput(Path));
    Drain();
    TimeHighlightToEnd(E, Path);
}

// B8: the ten patterns of RegexPatterns() over the whole text, from scratch.
inline void RegexThroughput(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    if (!E.PrepareRegexHighlighting()) {
        NotAvailable("mb_per_s", "no highlighter of its own regular expressions");
        return;
    }
    E.SetText(ReadInput(Path));
    Drain();
    TimeHighlightToEnd(E, Path);
}

// B2L: the same for a text of another language, with the component's highlighting of it.
inline void LanguageThroughput(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    const size_t Dot = Path.find_last_of('.');
    if (!E.PrepareLanguage(Dot == std::string::npos ? std::string() : Path.substr(Dot))) {
        NotAvailable("mb_per_s", "no highlighting of this language");
        return;
    }
    E.SetText(ReadInput(Path));
    Drain();
    TimeHighlightToEnd(E, Path);
}

template <class TEdit>
double TimedEdit(TPeerEditor& E, TEdit Edit) {
    Stopwatch T;
    Edit();
    Repaint(E);
    const double Ms = T.Ms();
    Drain();  // whatever the component queued runs before the next keystroke, untimed
    return Ms;
}

inline double TimedKeystroke(TPeerEditor& E) {
    return TimedEdit(E, [&] { E.Type(QStringLiteral("x")); });
}

// B3: at 0 %, 50 % and 100 % of the text, each with a synchronous repaint: one character,
// then Return (a line more), then Backspace at the start of a line (two lines joined),
// which takes back the breaks the Returns made.
inline void TypeAtEachPosition(TPeerEditor& E) {
    for (int Pct : kPositions) {
        E.PlaceCaret(Pct);
        Repaint(E);
        Drain();
        const std::string Prefix = std::to_string(Pct) + ".";
        KeystrokeSeries(Prefix, [&] { return TimedKeystroke(E); });
        const int64_t Lines = E.LineCount();
        KeystrokeSeries(Prefix + "return.", [&] { return TimedEdit(E, [&] { E.Type(QStringLiteral("\n")); }); });
        const int64_t Made = E.LineCount() - Lines;
        const int64_t BeforeJoins = E.LineCount();
        KeystrokeSeries(Prefix + "backspace.", [&] { return TimedEdit(E, [&] { E.Backspace(); }); });
        if (Made <= 0 || E.LineCount() >= BeforeJoins) Note("Return or Backspace at " + Prefix + " changed no line count");
    }
}

inline void KeystrokeRepaint(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    E.SetText(ReadInput(Path));
    Repaint(E);
    Drain();
    TypeAtEachPosition(E);
}

// B9: B1's load to first paint, then B3's keystrokes, on the 1 GB text.
inline void LargeText(TPeerEditor& E, const std::string& Path) {
    LoadToFirstPaint(E, Path);
    Drain();
    TypeAtEachPosition(E);
}

// B4: one long paragraph wrapped at 1,000 pixels: load to first paint, then typing at its end.
inline void WrappedParagraph(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(true);
    ShowWindow(E);
    Stopwatch T;
    E.SetText(ReadInput(Path));
    Repaint(E);
    Figure("first_ms", T.Ms(), "ms");
    Drain();
    E.PlaceCaret(100);
    Repaint(E);
    Drain();
    KeystrokeSeries("type_", [&] { return TimedKeystroke(E); });
    Figure("lines", double(E.LineCount()), "lines");
}

// B5: every whole word kReplaceFrom becomes kReplaceTo in one undoable step, then one undo
// and one redo of that step, each with a synchronous repaint.
inline void ReplaceUndoRedo(TPeerEditor& E, const std::string& Path, const std::string& Name) {
    E.SetWordWrap(false);
    ShowWindow(E);
    E.SetText(ReadInput(Path));
    Repaint(E);
    Drain();
    const int64_t N = E.PrepareReplace(kReplaceFrom);
    if (N < 0) {
        for (const char* Step : {"replace", "undo", "redo"}) {
            NotAvailable(std::string(Step) + "_ms", "not driven");
            NotAvailable(std::string(Step) + "_peak_mb", "not driven");
        }
        return;
    }
    Figure("count", double(N), "words");
    const int64_t Before = E.TextLength();
    TimedStep("replace", [&] {
        E.ReplacePrepared(kReplaceTo);
        Repaint(E);
    });
    Drain();
    const int64_t After = E.TextLength();
    if (After - Before != N * int64_t(std::strlen(kReplaceTo) - std::strlen(kReplaceFrom)))
        Note(Name + ": B5 replacement changed the length by an unexpected amount");
    TimedStep("undo", [&] {
        E.UndoStep();
        Repaint(E);
    });
    Drain();
    if (E.TextLength() != Before) Note(Name + ": B5 undo did not give back the text's length");
    TimedStep("redo", [&] {
        E.RedoStep();
        Repaint(E);
    });
    Drain();
    if (E.TextLength() != After) Note(Name + ": B5 redo did not give back the replaced text's length");
}

// B6: finding every occurrence of a word through the text, case-insensitive whole words and
// plain case-sensitive. B7: Replace All of that word (case-insensitive, whole words).
inline const char* kFindWord = "const";
inline const char* kReplaceBy = "CONSTANT";
inline const char* kAbsentWord = "kestoabsent";

inline void FindThroughput(TPeerEditor& E, const std::string& Path) {
    E.SetText(ReadInput(Path));
    Drain();
    const double MB = double(FileBytes(Path)) / 1e6;
    const QString Word = QString::fromLatin1(kFindWord);
    Stopwatch T;
    const int64_t N = E.FindAll(Word, false, true);
    const double Ms = T.Ms();
    if (N < 0) return;
    Figure("find_ci_mb_per_s", MB / (Ms / 1000), "MB/s");
    Figure("find_ci_count", double(N), "matches");
    Stopwatch C;
    const int64_t NC = E.FindAll(Word, true, false);
    Figure("find_cs_mb_per_s", MB / (C.Ms() / 1000), "MB/s");
    Figure("find_cs_count", double(NC), "matches");
    Stopwatch S;
    const int64_t NA = E.FindAll(QString::fromLatin1(kAbsentWord), true, false);
    Figure("scan_cs_mb_per_s", MB / (S.Ms() / 1000), "MB/s");
    if (NA != 0) Note("the absent word was found");
}

inline void ReplaceThroughput(TPeerEditor& E, const std::string& Path) {
    E.SetText(ReadInput(Path));
    Drain();
    Stopwatch T;
    const int64_t N = E.ReplaceAll(QString::fromLatin1(kFindWord), QString::fromLatin1(kReplaceBy));
    const double Ms = T.Ms();
    if (N < 0) return;
    Figure("replace_mb_per_s", double(FileBytes(Path)) / 1e6 / (Ms / 1000), "MB/s");
    Figure("replace_count", double(N), "replacements");
}

// B10: fold all and unfold all, each with a synchronous repaint, then keystrokes in the first
// line of a folded block at 0 %, 50 % and 100 % of the text, folded.
inline void FoldAllCase(TPeerEditor& E, const std::string& Path) {
    E.SetWordWrap(false);
    ShowWindow(E);
    if (!E.PrepareFolding()) {
        for (const char* Key : {"fold_ms", "unfold_ms", "fold0.median_ms", "fold50.median_ms", "fold100.median_ms"})
            NotAvailable(Key, "no folding");
        return;
    }
    E.SetText(ReadInput(Path));
    E.FoldsReady();
    Repaint(E);
    Drain();
    const int64_t All = E.VisibleLines();
    TimedStep("fold", [&] {
        E.FoldAll();
        Repaint(E);
    });
    Drain();
    const int64_t Folded = E.VisibleLines();
    if (Folded >= 0) Figure("fold_visible_lines", double(Folded), "lines");
    if (Folded >= 0 && Folded == All) Note("B10 fold all hid no line");
    TimedStep("unfold", [&] {
        E.UnfoldAll();
        Repaint(E);
    });
    Drain();
    if (All >= 0 && E.VisibleLines() != All) Note("B10 unfold all left lines hidden");
    E.FoldAll();
    Drain();
    for (int Pct : kPositions) {
        const std::string Prefix = "fold" + std::to_string(Pct) + ".";
        if (!E.PlaceCaretInFold(Pct)) {
            NotAvailable(Prefix + "median_ms", "no folded block found through its interface");
            continue;
        }
        Repaint(E);
        Drain();
        const int64_t Before = E.VisibleLines();
        KeystrokeSeries(Prefix, [&] { return TimedKeystroke(E); });
        if (E.VisibleLines() != Before) Note("B10 a keystroke unfolded text");
    }
}

inline int RunPeer(int argc, char** argv, const std::function<std::unique_ptr<TPeerEditor>()>& Make) {
    if (argc != 3) return Usage(argv[0]);
    QApplication App(argc, argv);
    QApplication::setFont(BenchFont());
    const std::string Case = argv[1], Path = argv[2];
    if (FileBytes(Path) <= 0) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], Path.c_str());
        return 1;
    }
    TPaintCounter Counter;
    Paints = &Counter;
    std::unique_ptr<TPeerEditor> E = Make();
    if (Case == "B1")
        LoadToFirstPaint(*E, Path);
    else if (Case == "B2")
        HighlightThroughput(*E, Path);
    else if (Case == "B2L")
        LanguageThroughput(*E, Path);
    else if (Case == "B3")
        KeystrokeRepaint(*E, Path);
    else if (Case == "B4")
        WrappedParagraph(*E, Path);
    else if (Case == "B5")
        ReplaceUndoRedo(*E, Path, QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString());
    else if (Case == "B6")
        FindThroughput(*E, Path);
    else if (Case == "B7")
        ReplaceThroughput(*E, Path);
    else if (Case == "B8")
        RegexThroughput(*E, Path);
    else if (Case == "B9")
        LargeText(*E, Path);
    else if (Case == "B10")
        FoldAllCase(*E, Path);
    else
        return Usage(argv[0]);
    return 0;
}

}  // namespace kbench
