// The comparison's cases through QScintilla (Qt 6) with its C++ lexer, and its Pascal, SQL
// and HTML lexers for the texts of those languages.
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>


#include "bench/peers/PeerDriver.h"

namespace {

using Sci = QsciScintillaBase;

class TQsciPeer : public kbench::TPeerEditor {
public:
    TQsciPeer() {
        fEdit.setUtf8(true);
        fEdit.setFont(kbench::BenchFont());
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
        fEdit.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    }
    void PrepareHighlighting() override {
        fLexer = new QsciLexerCPP(&fEdit);
        fLexer->setDefaultFont(kbench::BenchFont());
        fEdit.setLexer(fLexer);
    }
    bool PrepareLanguage(const std::string& Extension) override {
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
        fEdit.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        return fEdit.SendScintilla(Sci::SCI_GETENDSTYLED) >= fEdit.SendScintilla(Sci::SCI_GETLENGTH);
    }
    void PlaceCaret(int Percent) override {
        const long Len = fEdit.SendScintilla(Sci::SCI_GETLENGTH);
        fEdit.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(Len / 100 * Percent + Len % 100 * Percent / 100));
    }
    void Type(const QString& Character) override {
        const QByteArray B = Character.toUtf8();
        fEdit.SendScintilla(Sci::SCI_ADDTEXT, static_cast<unsigned long>(B.size()), B.constData());
    }
    int64_t LineCount() override { return fEdit.SendScintilla(Sci::SCI_GETLINECOUNT); }

private:
    QsciScintilla fEdit;
    QsciLexer* fLexer = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    return kbench::RunPeer(argc, argv, [] { return std::make_unique<TQsciPeer>(); });
}
