// The comparison's cases through the KDE text editor part. Debian 12 builds it on Qt 5
// only, so this peer is its own program linked against Qt 5 (its own CMake project).
#include <KTextEditor/ConfigInterface>
#include <KTextEditor/Cursor>
#include <KTextEditor/Document>
#include <KTextEditor/Editor>
#include <KTextEditor/Range>
#include <KTextEditor/View>
#include <KActionCollection>
#include <QAction>

#include "bench/peers/PeerDriver.h"

namespace {

class TKatePeer : public kbench::TPeerEditor {
public:
    TKatePeer() {
        fDoc = KTextEditor::Editor::instance()->createDocument(nullptr);
        fView = fDoc->createView(nullptr);
        Config("font", kbench::BenchFont());
        Config("line-numbers", false);
        Config("icon-bar", false);
        Config("folding-bar", false);
        Config("scrollbar-minimap", false);
    }
    ~TKatePeer() override {
        delete fView;
        delete fDoc;
    }
    QWidget* Widget() override { return fView; }
    void SetWordWrap(bool On) override { Config("dynamic-word-wrap", On); }
    void SetText(const QByteArray& Utf8) override { fDoc->setText(QString::fromUtf8(Utf8)); }
    // The part highlights the whole text when its mode is set on a loaded document, so the
    // mode is set in the timed step.
    void PrepareHighlighting() override {}
    bool HighlightToEnd() override {
        fDoc->setHighlightingMode(QStringLiteral("C++"));
        const int Last = fDoc->lines() - 1;
        fView->lineAttributes(Last);
        // Confirmed when lines near the end carry highlighting.
        for (int L = Last; L >= 0 && L > Last - 200; --L)
            if (!fView->lineAttributes(L).isEmpty()) return true;
        return false;
    }
    void PlaceCaret(int Percent) override {
        if (Percent >= 100) {
            fView->setCursorPosition(fDoc->documentEnd());
            return;
        }
        fView->setCursorPosition(KTextEditor::Cursor(int(int64_t(fDoc->lines()) * Percent / 100), 0));
    }
    void Type(const QString& Character) override { fView->insertText(Character); }
    void Backspace() override {
        const KTextEditor::Cursor C = fView->cursorPosition();
        if (C.column() > 0)
            fDoc->removeText(KTextEditor::Range(KTextEditor::Cursor(C.line(), C.column() - 1), C));
        else if (C.line() > 0)
            fDoc->removeText(KTextEditor::Range(KTextEditor::Cursor(C.line() - 1, fDoc->lineLength(C.line() - 1)), C));
    }
    int64_t LineCount() override { return fDoc->lines(); }
    // The part has no folding interface: its view's actions "Fold Toplevel Nodes" and
    // "Unfold Toplevel Nodes" fold the highlighting's regions of the C++ mode.
    bool PrepareFolding() override {
        fFold = fView->actionCollection()->action(QStringLiteral("folding_toplevel"));
        fUnfold = fView->actionCollection()->action(QStringLiteral("folding_expandtoplevel"));
        return fFold && fUnfold;
    }
    void FoldsReady() override { HighlightToEnd(); }
    void FoldAll() override { fFold->trigger(); }
    void UnfoldAll() override { fUnfold->trigger(); }

private:
    void Config(const char* Key, const QVariant& Value) {
        if (auto* C = qobject_cast<KTextEditor::ConfigInterface*>(fView)) C->setConfigValue(QString::fromLatin1(Key), Value);
    }
    KTextEditor::Document* fDoc;
    KTextEditor::View* fView;
    QAction* fFold = nullptr;
    QAction* fUnfold = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    return kbench::RunPeer(argc, argv, [] { return std::make_unique<TKatePeer>(); });
}
