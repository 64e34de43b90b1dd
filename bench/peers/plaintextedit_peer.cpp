// The comparison's cases through Qt's QPlainTextEdit with a QSyntaxHighlighter carrying the
// C-like rule set (keywords, line and block comments, string and character literals).
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
#include <vector>

#include "bench/peers/PeerDriver.h"

namespace {

// Drives the comparison's cases through a QPlainTextEdit. Two highlighters, one for C-like rules
// and one for plain regular expressions, are built unattached by the Prepare methods, so loading
// the text costs no highlighting; HighlightToEnd then attaches one and runs it over the whole
// document. Replacing takes two calls: PrepareReplace stores word offsets, ReplacePrepared
// consumes them, so the text must not change in between.
class TCppRules : public QSyntaxHighlighter {
public:
    // The cast picks the QObject constructor, as a bare nullptr would also fit the QTextDocument
    // one. With no parent, the owning unique_ptr alone deletes the highlighter.
    TCppRules() : QSyntaxHighlighter(static_cast<QObject*>(nullptr)) {
        QStringList Words;
        for (const std::string& W : kbench::CppKeywords()) Words << QString::fromStdString(W);
        QStringList Directives;
        for (const std::string& W : kbench::CppDirectives()) Directives << QRegularExpression::escape(QString::fromStdString(W));
        fKeyword.setFontWeight(QFont::Bold);
        fKeyword.setForeground(QColor(0x00, 0x00, 0x80));
        fComment.setFontItalic(true);
        fComment.setForeground(QColor(0x00, 0x80, 0x00));
        fString.setForeground(QColor(0x80, 0x00, 0x00));
        // Rule order matters, since a later setFormat overwrites an earlier one. In return "if"
        // the word if is first formatted as a keyword at 8, then the string rule covers 7 to 10
        // and wins.
        fRules.push_back({QRegularExpression(QStringLiteral("\\b(?:") + Words.join(QLatin1Char('|')) + QStringLiteral(")\\b")), &fKeyword});
        fRules.push_back({QRegularExpression(QStringLiteral("(?:") + Directives.join(QLatin1Char('|')) + QStringLiteral(")\\b")), &fKeyword});
        // A backslash is consumed together with the character after it, so an escaped quote does
        // not end the literal. A literal left open in the block gets no match.
        fRules.push_back({QRegularExpression(QStringLiteral("\"(?:\\\\.|[^\"\\\\])*\"")), &fString});
        fRules.push_back({QRegularExpression(QStringLiteral("'(?:\\\\.|[^'\\\\])*'")), &fString});
        fRules.push_back({QRegularExpression(QStringLiteral("//[^\\n]*")), &fComment});
        for (auto& R : fRules) R.Pattern.optimize();
    }

protected:
    void highlightBlock(const QString& Text) override {
        for (const TRule& R : fRules) {
            auto It = R.Pattern.globalMatch(Text);
            while (It.hasNext()) {
                const QRegularExpressionMatch M = It.next();
                setFormat(int(M.capturedStart()), int(M.capturedLength()), *R.Format);
            }
        }
        // Block comments carry over from paragraph to paragraph through the block state.
        setCurrentBlockState(0);
        // State 1 means the previous block ended inside a comment, so this one starts in it at 0.
        // The first block sees -1 and searches for an opener instead.
        int Start = previousBlockState() == 1 ? 0 : int(Text.indexOf(fOpen));
        while (Start >= 0) {
            const QRegularExpressionMatch End = fClose.match(Text, Start);
            int Length;
            if (End.hasMatch()) {
                Length = int(End.capturedEnd()) - Start;
            } else {
                // A changed block state makes QSyntaxHighlighter go on to the next block, which is
                // how an edit here reaches the paragraphs below.
                setCurrentBlockState(1);
                Length = int(Text.length()) - Start;
            }
            setFormat(Start, Length, fComment);
            Start = int(Text.indexOf(fOpen, Start + Length));
        }
    }

private:
    struct TRule {
        QRegularExpression Pattern;
        // Points at a format member of the same highlighter, so it lives exactly as long as the
        // rules do.
        const QTextCharFormat* Format;
    };
    std::vector<TRule> fRules;
    QTextCharFormat fKeyword, fComment, fString;
    const QString fOpen = QStringLiteral("/*");
    const QRegularExpression fClose = QRegularExpression(QStringLiteral("\\*/"));
};

// The ten patterns of the regular-expression case, each match formatted on its own.
class TRegexRules : public QSyntaxHighlighter {
public:
    TRegexRules() : QSyntaxHighlighter(static_cast<QObject*>(nullptr)) {
        fFormat.setForeground(QColor(0x80, 0x00, 0x00));
        for (const std::string& P : kbench::RegexPatterns()) {
            fRules.emplace_back(QString::fromStdString(P));
            fRules.back().optimize();
        }
    }

protected:
    void highlightBlock(const QString& Text) override {
        for (const QRegularExpression& R : fRules) {
            auto It = R.globalMatch(Text);
            while (It.hasNext()) {
                const QRegularExpressionMatch M = It.next();
                // A pattern may match empty text, which leaves nothing to format.
                if (M.capturedLength() > 0) setFormat(int(M.capturedStart()), int(M.capturedLength()), fFormat);
            }
        }
    }

private:
    std::vector<QRegularExpression> fRules;
    QTextCharFormat fFormat;
};

class TPlainPeer : public kbench::TPeerEditor {
public:
    TPlainPeer() { fEdit.setFont(kbench::BenchFont()); }
    QWidget* Widget() override { return &fEdit; }
    QWidget* TextArea() override { return fEdit.viewport(); }
    void SetWordWrap(bool On) override {
        fEdit.setLineWrapMode(On ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
    void SetText(const QByteArray& Utf8) override { fEdit.setPlainText(QString::fromUtf8(Utf8)); }
    void PrepareHighlighting() override { fRules = std::make_unique<TCppRules>(); }
    bool PrepareRegexHighlighting() override {
        fRegex = std::make_unique<TRegexRules>();
        return true;
    }
    bool HighlightToEnd() override {
        // One of the Prepare methods must have run before; the regex highlighter takes precedence
        // when both exist.
        QSyntaxHighlighter* H = fRegex ? static_cast<QSyntaxHighlighter*>(fRegex.get()) : fRules.get();
        H->setDocument(fEdit.document());
        // setDocument alone leaves the work to the event loop; this call formats every block
        // before it returns, so the caller's timing covers it.
        H->rehighlight();
        return true;
    }
    void PlaceCaret(int Percent) override {
        // characterCount includes the final paragraph separator, so one less is the last valid
        // caret position. The 64-bit type keeps Len * Percent from overflowing: 100 million
        // characters times 100 is 10^10.
        const int64_t Len = fEdit.document()->characterCount() - 1;
        QTextCursor C(fEdit.document());
        C.setPosition(int(Len * Percent / 100));
        fEdit.setTextCursor(C);
        fEdit.ensureCursorVisible();
    }
    void Type(const QString& Character) override { fEdit.insertPlainText(Character); }
    void Backspace() override {
        QTextCursor C = fEdit.textCursor();
        C.deletePreviousChar();
        fEdit.setTextCursor(C);
    }
    // Counts paragraphs, so wrapping does not change the figure.
    int64_t LineCount() override { return fEdit.document()->blockCount(); }
    int64_t PrepareReplace(const char* Word) override {
        const QString Text = fEdit.document()->toPlainText();
        // toPlainText turns each paragraph separator into one line feed, so offsets in this string
        // are also cursor positions.
        fPositions = kbench::WholeWordPositions(Text.utf16(), Text.size(), Word);
        fWordLength = int(std::strlen(Word));
        return int64_t(fPositions.size());
    }
    void ReplacePrepared(const char* To) override {
        // One edit block is one step of the document's undo stack; from the end, so that
        // the positions before each replacement stay where they were.
        const QString Replacement = QString::fromLatin1(To);
        QTextCursor C(fEdit.document());
        C.beginEditBlock();
        for (auto It = fPositions.rbegin(); It != fPositions.rend(); ++It) {
            C.setPosition(int(*It));
            C.setPosition(int(*It) + fWordLength, QTextCursor::KeepAnchor);
            C.insertText(Replacement);
        }
        C.endEditBlock();
    }
    void UndoStep() override { fEdit.document()->undo(); }
    void RedoStep() override { fEdit.document()->redo(); }
    int64_t TextLength() override { return fEdit.document()->characterCount() - 1; }

    int64_t FindAll(const QString& Word, bool MatchCase, bool WholeWords) override {
        QTextDocument::FindFlags F;
        if (MatchCase) F |= QTextDocument::FindCaseSensitively;
        if (WholeWords) F |= QTextDocument::FindWholeWords;
        QTextDocument* D = fEdit.document();
        int64_t N = 0;
        // find starts behind the cursor's selection, so each match is counted once; a null cursor
        // ends the loop.
        for (QTextCursor C(D); !(C = D->find(Word, C, F)).isNull();) ++N;
        return N;
    }
    int64_t ReplaceAll(const QString& Word, const QString& By) override {
        QTextDocument* D = fEdit.document();
        QTextCursor Edit(D);
        // The edit block belongs to the document, so the insertions made through C join it as one
        // undo step.
        Edit.beginEditBlock();
        int64_t N = 0;
        for (QTextCursor C(D); !(C = D->find(Word, C, QTextDocument::FindWholeWords)).isNull(); ++N)
            C.insertText(By);
        Edit.endEditBlock();
        return N;
    }

private:
    // Declared before the highlighters and therefore destroyed after them, so they can still
    // detach from its document.
    QPlainTextEdit fEdit;
    std::unique_ptr<TCppRules> fRules;
    std::unique_ptr<TRegexRules> fRegex;
    std::vector<int64_t> fPositions;
    int fWordLength = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A factory is passed because a widget can only be constructed once RunPeer has created the
    // QApplication.
    return kbench::RunPeer(argc, argv, [] { return std::make_unique<TPlainPeer>(); });
}
