// Creates a control without a window, gives it text with a keyword rule, and reads back
// what the control made of it: proof that the installed headers and libraries are whole.
#include <cstdio>

#include "memo/KestoMemo.h"

int main() {
    using namespace kesto;
    TKestoMemo memo(nullptr);
    memo.Keywords()->AddKeyWord(u"int", {woMatchCase, woWholeWordsOnly}, {kfsBold}, 1, 0, clNone, clBlue);
    memo.SetText(u"int x;\r\nsecond line");
    if (memo.ParagraphCount() != 2 || memo.Text() != u"int x;\r\nsecond line") {
        std::puts("unexpected text");
        return 1;
    }
    std::printf("%d paragraphs, %d characters\n", memo.ParagraphCount(), memo.CharCount());
    return 0;
}
