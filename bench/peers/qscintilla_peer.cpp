// The comparison's cases through QScintilla (Qt 6) with its C++ lexer, and its Pascal, SQL
// and HTML lexers for the texts of those languages.
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <cstring>
#include <utility>
#include <vector>

#include "bench/peers/PeerDriver.h"

namespace {

using Sci = QsciScintillaBase;

// Drives one QsciScintilla widget for the benchmark, almost wholly through raw Scintilla messages,
// so that positions and lengths are bytes of UTF-8. Some calls work in pairs: PrepareReplace
// collects the positions that ReplacePrepared uses, and PrepareFolding attaches the lexer whose
// styling pass in FoldsReady produces the fold levels that FoldAll and PlaceCaretInFold need.
class TQsciPeer : public kbench::TPeerEditor {
public:
    TQsciPeer() {
        // With UTF-8 text the byte counts of toUtf8() and strlen() used below match Scintilla's
        // own positions.
        fEdit.setUtf8(true);
        fEdit.setFont(kbench::BenchFont());
        // Zero width hides margins 0 to 4, so only text takes up the widget's width.
        for (int M = 0; M < 5; ++M) fEdit.setMarginWidth(M, 0);
    }
    QWidget* Widget() override { return &fEdit; }
    QWidget* TextArea() override { return fEdit.viewport(); }
    void SetWordWrap(bool On) override { fEdit.setWrapMode(On ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); }
    void SetText(const QByteArray& Utf8) override {
        // As an application loads a file: no undo record of the loaded text.
        fEdit.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
        fEdit.SendScintilla(Sci::SCI_SETTEXT, 0UL, Utf8.constData());
        fEdit.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
        // Records kept from an earlier text would hold positions that no longer fit the new one,
        // so the buffer is emptied after the load.
        fEdit.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    void PrepareHighlighting() override {
        // The editor is the lexer's QObject parent and deletes it. A second call attaches a new
        // lexer, and the earlier one stays alive as a child until the editor goes.
        fLexer = new QsciLexerCPP(&fEdit);
        fLexer->setDefaultFont(kbench::BenchFont());
        fEdit.setLexer(fLexer);
    }
    bool PrepareLanguage(const std::string& Extension) override {
        // The match is exact, with the dot and in lower case. For another extension the result is
        // false and the current lexer stays attached.
        if (Extension == ".pas")
            fLexer = new QsciLexerPascal(&fEdit);
        else if (Extension == ".sql")
            fLexer = new QsciLexerSQL(&fEdit);
        else if (Extension == ".html")
            fLexer = new QsciLexerHTML(&fEdit);
        else
            return false;
        fLexer->setDefaultFont(kbench::BenchFont());
        fEdit.setLexer(fLexer);
        return true;
    }
    bool HighlightToEnd() override {
        // An end of -1 means the end of the document. Styling runs within this call, and the
        // comparison below confirms that it reached the last byte; an empty text gives 0 >= 0,
        // which is true.
        fEdit.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        return fEdit.SendScintilla(Sci::SCI_GETENDSTYLED) >= fEdit.SendScintilla(Sci::SCI_GETLENGTH);
    }
    void PlaceCaret(int Percent) override {
        const long Len = fEdit.SendScintilla(Sci::SCI_GETLENGTH);
        // Splitting the product gives the exact floor of Len * Percent / 100 without a large
        // intermediate value. For Len 1234567 and 50 percent: 12345 * 50 + 67 * 50 / 100 = 617250
        // + 33 = 617283.
        fEdit.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(Len / 100 * Percent + Len % 100 * Percent / 100));
    }
    void Type(const QString& Character) override {
        const QByteArray B = Character.toUtf8();
        // The text goes in at the caret, which ends up behind it, so repeated calls write on. The
        // length is in bytes: 2 for é.
        fEdit.SendScintilla(Sci::SCI_ADDTEXT, static_cast<unsigned long>(B.size()), B.constData());
    }
    void Backspace() override { fEdit.SendScintilla(Sci::SCI_DELETEBACK); }
    int64_t LineCount() override { return fEdit.SendScintilla(Sci::SCI_GETLINECOUNT); }
    int64_t PrepareReplace(const char* Word) override {
        // The pointer gives direct access to the document and holds only until the text changes,
        // so the positions are gathered at once. They too go stale if the text is edited before
        // ReplacePrepared.
        const auto* Text = reinterpret_cast<const char*>(fEdit.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        fPositions = kbench::WholeWordPositions(Text, TextLength(), Word);
        fWordLength = long(std::strlen(Word));
        return int64_t(fPositions.size());
    }
    void ReplacePrepared(const char* To) override {
        // From the end, so that the positions before each replacement stay where they were.
        fEdit.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        for (auto It = fPositions.rbegin(); It != fPositions.rend(); ++It) {
            // With 3-byte words at 10 and 50 and a 5-byte replacement, 50 is done first and 10
            // still holds; from the front, the second word would have moved to 52.
            fEdit.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(*It), long(*It + fWordLength));
            fEdit.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(std::strlen(To)), To);
        }
        fEdit.SendScintilla(Sci::SCI_ENDUNDOACTION);
    }
    // ReplacePrepared and ReplaceAll each wrap their changes in one undo action, so a single step
    // takes back the whole replacement.
    void UndoStep() override { fEdit.SendScintilla(Sci::SCI_UNDO); }
    void RedoStep() override { fEdit.SendScintilla(Sci::SCI_REDO); }
    int64_t TextLength() override { return fEdit.SendScintilla(Sci::SCI_GETLENGTH); }
    int64_t FindAll(const QString& Word, bool MatchCase, bool WholeWords) override {
        const QByteArray W = Word.toUtf8();
        SetFlags(MatchCase, WholeWords);
        // Searching leaves the text alone, so one reading of the length serves the whole loop.
        const long Len = fEdit.SendScintilla(Sci::SCI_GETLENGTH);
        int64_t N = 0;
        for (long Pos = 0;; ++N) {
            // A successful search moves the target onto the match, so the range must be set again
            // for each pass. Going on from the match's end counts matches without overlap: "aa"
            // occurs twice in "aaaa".
            fEdit.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(Pos), Len);
            if (fEdit.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(W.size()), W.constData()) < 0)
                break;
            Pos = fEdit.SendScintilla(Sci::SCI_GETTARGETEND);
        }
        return N;
    }
    int64_t ReplaceAll(const QString& Word, const QString& By) override {
        const QByteArray W = Word.toUtf8(), R = By.toUtf8();
        // Case is ignored and only whole words match.
        SetFlags(false, true);
        int64_t N = 0;
        fEdit.SendScintilla(Sci::SCI_BEGINUNDOACTION);
        for (long Pos = 0;; ++N) {
            // The end is read anew on each pass because the previous replacement may have changed
            // the length.
            fEdit.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(Pos),
                                fEdit.SendScintilla(Sci::SCI_GETLENGTH));
            if (fEdit.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(W.size()), W.constData()) < 0)
                break;
            fEdit.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(R.size()), R.constData());
            // After a replacement the target spans the inserted text. Continuing behind it keeps
            // the search from finding the word again inside its own replacement.
            Pos = fEdit.SendScintilla(Sci::SCI_GETTARGETEND);
        }
        fEdit.SendScintilla(Sci::SCI_ENDUNDOACTION);
        return N;
    }

    // The C++ lexer's folds of braces and block comments (fold=1, fold.comment=1), without
    // the blank lines after a block (fold.compact=0) and without preprocessor conditionals
    // (fold.preprocessor=0), as the library folds.
    bool PrepareFolding() override {
        // The properties below are meant for the C++ lexer, so it is attached first.
        PrepareHighlighting();
        for (const auto& [Key, Value] : {std::pair{"fold", "1"}, {"fold.comment", "1"}, {"fold.compact", "0"}, {"fold.preprocessor", "0"}})
            fEdit.SendScintilla(Sci::SCI_SETPROPERTY, Key, Value);
        return true;
    }
    // The lexer sets fold levels as it styles, so the whole text is styled here.
    void FoldsReady() override { fEdit.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L); }
    // Scintilla's fold all contracts the top-level folds.
    void FoldAll() override { fEdit.SendScintilla(Sci::SCI_FOLDALL, static_cast<unsigned long>(Sci::SC_FOLDACTION_CONTRACT)); }
    void UnfoldAll() override { fEdit.SendScintilla(Sci::SCI_FOLDALL, static_cast<unsigned long>(Sci::SC_FOLDACTION_EXPAND)); }
    int64_t VisibleLines() override {
        // The display row of the last line, counted from 0, plus one is the number of rows. If 20
        // of 100 lines are folded away above the last line, it is at row 79 and the result is 80.
        const long Last = fEdit.SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        return fEdit.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(Last)) + 1;
    }
    bool PlaceCaretInFold(int Percent) override {
        const long Lines = fEdit.SendScintilla(Sci::SCI_GETLINECOUNT);
        // Using Lines - 1 keeps 100 percent on the last line. The search then spreads outwards,
        // for example 50, 49, 51, 48, 52, and the nearest suitable header wins; FirstWordOfFold
        // rejects lines outside the text.
        const long From = (Lines - 1) * Percent / 100;
        for (long Step = 0; Step < Lines; ++Step)
            for (long Line : {From - Step, From + Step}) {
                const long At = FirstWordOfFold(Line, Lines);
                if (At < 0) continue;
                fEdit.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(At));
                return true;
            }
        return false;
    }

private:
    // The place after the first character of a folded header line that begins with a word of
    // two characters or more (-1: none).
    long FirstWordOfFold(long Line, long Lines) {
        if (Line < 0 || Line >= Lines) return -1;
        // The level value combines the depth with flag bits, hence the mask. A line qualifies if
        // it is a header, is contracted and is not itself hidden in an outer fold.
        const long Level = fEdit.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(Line));
        if (!(Level & Sci::SC_FOLDLEVELHEADERFLAG) || fEdit.SendScintilla(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(Line)) ||
            !fEdit.SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(Line)))
            return -1;
        const long Start = fEdit.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Line));
        const long Len = fEdit.SendScintilla(Sci::SCI_LINELENGTH, static_cast<unsigned long>(Line));
        const auto* Text = reinterpret_cast<const char*>(fEdit.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        const auto Letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
        long i = 0;
        while (i < Len && (Text[Start + i] == ' ' || Text[Start + i] == '\t')) ++i;
        // Two letters are required so that the caret stands inside a word. For "  void f() {"
        // starting at 100, i is 2 and the result is 103, between v and o.
        return i + 1 < Len && Letter(Text[Start + i]) && Letter(Text[Start + i + 1]) ? Start + i + 1 : -1;
    }
    // The flags stay set in the editor for later target searches, so FindAll and ReplaceAll each
    // set them before searching.
    void SetFlags(bool MatchCase, bool WholeWords) {
        unsigned long F = 0;
        if (MatchCase) F |= Sci::SCFIND_MATCHCASE;
        if (WholeWords) F |= Sci::SCFIND_WHOLEWORD;
        fEdit.SendScintilla(Sci::SCI_SETSEARCHFLAGS, F);
    }
    QsciScintilla fEdit;
    // Owned by the editor through its QObject parent; null until a lexer is prepared.
    QsciLexer* fLexer = nullptr;
    // Byte offsets of the matches and their common byte length, kept from PrepareReplace for
    // ReplacePrepared.
    std::vector<int64_t> fPositions;
    long fWordLength = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A widget cannot be built before the QApplication exists, and none exists here, so RunPeer
    // receives a factory instead of a finished peer.
    return kbench::RunPeer(argc, argv, [] { return std::make_unique<TQsciPeer>(); });
}
