// The key table, driven through the Qt host by synthetic key events: each row gives the
// keys, the options and the state before and after (see Markup for the notation).
#include <vector>

#include "tests/memo/keys/KeysFixture.h"

namespace kesto::keystest {
namespace {

// Drives the control with key presses from a table and compares its state, written as markup,
// before and after. Rows holds the table; Cases turns a row into one or two cases, with and
// without word wrap, and KeyGivesState runs one case on the fresh control its fixture builds. The
// order inside a case matters: wrap, width, format and options come first, then the start markup,
// which is read back and checked, then read-only, then the keys. The table must outlive the cases,
// as they hold pointers into it.
struct KeyStroke {
    int Key;
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
    // UTF-8 text the key event carries. It stays empty for keys that type nothing themselves, such
    // as the arrows; a row that types gives it, for example "x" with Key_X. AltTabTypesNothing
    // passes "\t" on purpose, so that the text is there and still must not be inserted.
    const char* Text = "";
};

// Bits for KeyRow::Flags, tested one by one, so a new value must be the next free power of two.
// The two "only" flags each remove one of the two cases of a row; a row with both would give no
// case and would silently never run.
enum Setup : unsigned {
    kNone = 0,
    kStatic = 1,  // StaticFormat on (inline style codes are kept in the text)
    kReadOnly = 2,
    kWrapOnly = 4,      // only with word wrap, in a text area twelve columns wide
    kNoWrapOnly = 8,    // only without word wrap
    kNoWrapCaret = 16,  // ksoWrapCaret off
    kNoInsertKey = 32,  // ksoInsertKeyActive off
};

// Rows are filled by position, so the order of these fields is fixed by the table. To add a field
// without touching the rows, put it last and give it a default.
struct KeyRow {
    // Becomes part of the GoogleTest name, so it must be unique in the table and use only letters,
    // digits and underscores; otherwise registration fails.
    const char* Name;
    std::vector<KeyStroke> Keys;
    // Included on top of the control's own defaults. An option that has to be off needs a flag
    // instead, such as kNoWrapCaret.
    std::vector<TKestoMemoOption> Options;  // added to the defaults
    unsigned Flags;
    // Needs a '|', since SetMarkup leaves the caret at -1 without one. It must also be in the form
    // Markup writes, because it is read back and compared: the backquotes come straight after the
    // caret, and '^' is used only where it differs from the caret.
    std::u16string Before;
    // The side on which '^' stands gives the direction of the selection. In "a^b|c" the caret is
    // at 2 and the other end at 1, so SelLength is -1; in "foo |bar^" the caret is at 4 and
    // SelLength is 3.
    std::u16string After;
};

constexpr auto S = Qt::ShiftModifier;
constexpr auto C = Qt::ControlModifier;
constexpr auto A = Qt::AltModifier;
// Joining two Qt enumerators gives a Qt::KeyboardModifiers value, not an enumerator like the three
// above; both forms convert to KeyStroke::Mods.
const auto CS = Qt::ControlModifier | Qt::ShiftModifier;

// clang-format off
const std::vector<KeyRow>& Rows() {
    // Built once, on the first call, and kept to the end of the program. Codes are split off into
    // literals of their own because a hex escape takes in the hex digits that follow: u"\x02b"
    // would be the single character 0x2B, not a code and a 'b'. The tab rows count on stops eight
    // columns apart: Down from just behind a leading tab lands after eight letters,
    // "abcdefgh|ijkl". The Down rows also show that the wanted column outlives a short line: from
    // column 10 across "abc" the caret comes back to column 10.
    static const std::vector<KeyRow> R = {
        // Right
        {"RightOneCharacter", {{Qt::Key_Right}}, {}, kNone, u"a|bc", u"ab|c"},
        {"RightOverParagraphBreak", {{Qt::Key_Right}}, {}, kNone, u"ab|\ncd", u"ab\n|cd"},
        {"RightAtEndAddsVirtualColumn", {{Qt::Key_Right}}, {ksoKeepColumnPos}, kNoWrapCaret, u"ab|\ncd", u"ab|`\ncd"},
        {"RightWrapCaretGoesOn", {{Qt::Key_Right}}, {ksoKeepColumnPos, ksoWrapCaret}, kNone, u"ab|\ncd", u"ab\n|cd"},
        {"RightAtTextEndStays", {{Qt::Key_Right}}, {}, kNone, u"ab|", u"ab|"},
        {"RightOverSurrogatePair", {{Qt::Key_Right}}, {}, kNone, u"a|\U0001F600b", u"a\U0001F600|b"},
        {"RightIntoEmptyParagraph", {{Qt::Key_Right}}, {}, kNone, u"ab|\n\ncd", u"ab\n|\ncd"},
        {"RightCollapsesSelection", {{Qt::Key_Right}}, {}, kNone, u"a^b|cd", u"abc|d"},
        {"RightPassesOverCodes", {{Qt::Key_Right}}, {}, kStatic, u"a|\x02" u"b\x02" u"c", u"a\x02" u"b|\x02" u"c"},
        {"RightDiscardsTrailingBlanks", {{Qt::Key_Right}}, {ksoDiscardTrailingSpaces}, kNone, u"ab|\ncd",
         u"ab\n|cd"},
        {"ShiftRightSelects", {{Qt::Key_Right, S}}, {}, kNone, u"a|bc", u"a^b|c"},
        {"ShiftRightExtends", {{Qt::Key_Right, S}}, {}, kNone, u"a^b|c", u"a^bc|"},
        {"ShiftRightShrinks", {{Qt::Key_Right, S}}, {}, kNone, u"a|bc^d", u"ab|c^d"},
        {"ShiftRightSurrogatePair", {{Qt::Key_Right, S}}, {}, kNone, u"|\U0001F600b", u"^\U0001F600|b"},
        {"CtrlRightNextWord", {{Qt::Key_Right, C}}, {}, kNone, u"|foo bar", u"foo |bar"},
        {"CtrlRightNextParagraph", {{Qt::Key_Right, C}}, {}, kNone, u"foo|\nbar", u"foo\n|bar"},
        {"CtrlShiftRightWordEnd", {{Qt::Key_Right, CS}}, {}, kNone, u"|foo bar", u"^foo| bar"},
        {"CtrlShiftRightLargeWord", {{Qt::Key_Right, CS}}, {ksoLargeWordSelect}, kNone, u"|foo bar", u"^foo |bar"},
        {"CtrlShiftRightFromWordEnd", {{Qt::Key_Right, CS}}, {}, kNone, u"foo| bar", u"foo^ |bar"},
        {"CtrlShiftRightAtParagraphEnd", {{Qt::Key_Right, CS}}, {}, kNone, u"foo|\nbar", u"foo^\nbar|"},
        // Left
        {"LeftOneCharacter", {{Qt::Key_Left}}, {}, kNone, u"ab|c", u"a|bc"},
        {"LeftOverParagraphBreak", {{Qt::Key_Left}}, {}, kNone, u"ab\n|cd", u"ab|\ncd"},
        {"LeftAtTextStartStays", {{Qt::Key_Left}}, {}, kNone, u"|ab", u"|ab"},
        {"LeftOverSurrogatePair", {{Qt::Key_Left}}, {}, kNone, u"a\U0001F600|b", u"a|\U0001F600b"},
        {"LeftRemovesVirtualColumn", {{Qt::Key_Left}}, {ksoKeepColumnPos}, kNoWrapCaret, u"ab|``\ncd", u"ab|`\ncd"},
        {"LeftPassesOverCodes", {{Qt::Key_Left}}, {}, kStatic, u"a\x02" u"b|\x02" u"c", u"a|\x02" u"b\x02" u"c"},
        {"LeftFromBetweenCodeAndChar", {{Qt::Key_Left}}, {}, kStatic, u"a\x02|b\x02" u"c", u"|a\x02" u"b\x02" u"c"},
        {"LeftToTrimmedEnd", {{Qt::Key_Left}}, {ksoDiscardTrailingSpaces}, kNone, u"ab\n|cd", u"ab|\ncd"},
        {"ShiftLeftSelects", {{Qt::Key_Left, S}}, {}, kNone, u"ab|c", u"a|b^c"},
        {"ShiftLeftOverBreak", {{Qt::Key_Left, S}}, {}, kNone, u"ab\n|cd", u"ab|\n^cd"},
        {"CtrlLeftPreviousWord", {{Qt::Key_Left, C}}, {}, kNone, u"foo bar|", u"foo |bar"},
        {"CtrlShiftLeftSelectsWord", {{Qt::Key_Left, CS}}, {}, kNone, u"foo bar|", u"foo |bar^"},
        // Home and End
        {"Home", {{Qt::Key_Home}}, {}, kNone, u"ab|c", u"|abc"},
        {"End", {{Qt::Key_End}}, {}, kNone, u"a|bc\nd", u"abc|\nd"},
        {"CtrlHome", {{Qt::Key_Home, C}}, {}, kNone, u"ab\ncd|", u"|ab\ncd"},
        {"CtrlEnd", {{Qt::Key_End, C}}, {}, kNone, u"a|b\ncd", u"ab\ncd|"},
        {"ShiftEnd", {{Qt::Key_End, S}}, {}, kNone, u"a|bc", u"a^bc|"},
        {"ShiftHome", {{Qt::Key_Home, S}}, {}, kNone, u"ab|c", u"|ab^c"},
        {"CtrlShiftEnd", {{Qt::Key_End, CS}}, {}, kNone, u"a|b\ncd", u"a^b\ncd|"},
        {"EndClearsVirtualColumns", {{Qt::Key_End}}, {ksoKeepColumnPos}, kNoWrapCaret, u"ab|``", u"ab|"},
        // Up and Down
        {"Down", {{Qt::Key_Down}}, {}, kNone, u"ab|c\nxyz", u"abc\nxy|z"},
        {"DownToShortLine", {{Qt::Key_Down}}, {}, kNone, u"abcd|ef\nab", u"abcdef\nab|"},
        {"DownToShortLineKeepsColumn", {{Qt::Key_Down}}, {ksoKeepColumnPos}, kNone, u"abcd|ef\nab",
         u"abcdef\nab|``"},
        {"DownThenUpReturnsToColumn", {{Qt::Key_Down}, {Qt::Key_Down}}, {}, kNone, u"abcdefghij|k\nabc\nabcdefghijk",
         u"abcdefghijk\nabc\nabcdefghij|k"},
        {"DownUpOverShortLine", {{Qt::Key_Down}, {Qt::Key_Up}}, {}, kNone, u"abcdefghij|k\nabc",
         u"abcdefghij|k\nabc"},
        {"DownOverEmptyParagraph", {{Qt::Key_Down}, {Qt::Key_Down}}, {}, kNone, u"a|b\n\ncd", u"ab\n\nc|d"},
        {"DownOntoTab", {{Qt::Key_Down}}, {}, kNone, u"abc|defghij\n\txyz", u"abcdefghij\n|\txyz"},
        {"DownOntoTabKeepsColumn", {{Qt::Key_Down}}, {ksoKeepColumnPos}, kNone, u"abc|defghij\n\txyz",
         u"abcdefghij\n|```\txyz"},
        {"DownFromAfterTab", {{Qt::Key_Down}}, {}, kNone, u"\t|a\nabcdefghijkl", u"\ta\nabcdefgh|ijkl"},
        {"DownOverSurrogates", {{Qt::Key_Down}}, {}, kNone, u"abcdefghij|\n\U0001F600", u"abcdefghij\n\U0001F600|"},
        {"DownOnLastLineStays", {{Qt::Key_Down}}, {}, kNone, u"a|bc", u"a|bc"},
        {"Up", {{Qt::Key_Up}}, {}, kNone, u"abc\nx|yz", u"a|bc\nxyz"},
        {"UpOnFirstLineStays", {{Qt::Key_Up}}, {}, kNone, u"a|bc", u"a|bc"},
        {"ShiftDownSelects", {{Qt::Key_Down, S}}, {}, kNone, u"a|bc\nxyz", u"a^bc\nx|yz"},
        {"ShiftUpSelects", {{Qt::Key_Up, S}}, {}, kNone, u"abc\nx|yz", u"a|bc\nx^yz"},
        {"DownCollapsesSelection", {{Qt::Key_Down}}, {}, kNone, u"a^b|c\nxyz", u"abc\nxy|z"},
        // Backspace
        {"Backspace", {{Qt::Key_Backspace}}, {}, kNone, u"ab|c", u"a|c"},
        {"BackspaceJoinsParagraphs", {{Qt::Key_Backspace}}, {}, kNone, u"ab\n|cd", u"ab|cd"},
        {"BackspaceAtStartDoesNothing", {{Qt::Key_Backspace}}, {}, kNone, u"|ab", u"|ab"},
        {"BackspaceSurrogatePair", {{Qt::Key_Backspace}}, {}, kNone, u"a\U0001F600|b", u"a|b"},
        {"BackspaceSelection", {{Qt::Key_Backspace}}, {}, kNone, u"a^bc|d", u"a|d"},
        {"BackspaceVirtualColumn", {{Qt::Key_Backspace}}, {ksoKeepColumnPos}, kNoWrapCaret, u"ab|``", u"ab|`"},
        {"BackspaceCodeAndCharacter", {{Qt::Key_Backspace}}, {}, kStatic, u"a\x02" u"b\x02|" u"c", u"a|c"},
        {"CtrlBackspaceWord", {{Qt::Key_Backspace, C}}, {}, kNone, u"foo bar|", u"foo |"},
        {"BackspaceBackIndent", {{Qt::Key_Backspace}}, {ksoBackIndent}, kNone, u"  a\n    |b", u"  a\n  |b"},
        {"BackspaceBackIndentToZero", {{Qt::Key_Backspace}}, {ksoBackIndent}, kNone, u"a\n  |b", u"a\n|b"},
        {"BackspaceReadOnly", {{Qt::Key_Backspace}}, {}, kReadOnly, u"ab|c", u"ab|c"},
        // Delete
        {"Delete", {{Qt::Key_Delete}}, {}, kNone, u"a|bc", u"a|c"},
        {"DeleteJoinsParagraphs", {{Qt::Key_Delete}}, {}, kNone, u"ab|\ncd", u"ab|cd"},
        {"DeleteAtEndDoesNothing", {{Qt::Key_Delete}}, {}, kNone, u"ab|", u"ab|"},
        {"DeleteSurrogatePair", {{Qt::Key_Delete}}, {}, kNone, u"a|\U0001F600b", u"a|b"},
        {"DeleteSelection", {{Qt::Key_Delete}}, {}, kNone, u"a^bc|d", u"a|d"},
        {"DeleteCodesAndCharacter", {{Qt::Key_Delete}}, {}, kStatic, u"a|\x02" u"b\x02" u"c", u"a|c"},
        {"CtrlDeleteToLineEnd", {{Qt::Key_Delete, C}}, {}, kNone, u"ab|cd\nef", u"ab|\nef"},
        {"ShiftDeleteSelectsBefore", {{Qt::Key_Delete, S}}, {}, kNone, u"ab|c", u"a^b|c"},
        {"DeleteReadOnly", {{Qt::Key_Delete}}, {}, kReadOnly, u"a|bc", u"a|bc"},
        {"DeleteKeepsColumn", {{Qt::Key_Delete}}, {ksoKeepColumnPos}, kNoWrapOnly, u"ab|\ncd", u"ab|cd"},
        // Tab, Insert, hot keys that type
        {"TabTypesTab", {{Qt::Key_Tab, Qt::NoModifier, "\t"}}, {}, kNone, u"a|b", u"a\t|b"},
        {"InsertTogglesOverwrite", {{Qt::Key_Insert}, {Qt::Key_X, Qt::NoModifier, "x"}}, {ksoInsertKeyActive}, kNone,
         u"a|bc", u"ax|c"},
        {"InsertInactive", {{Qt::Key_Insert}, {Qt::Key_X, Qt::NoModifier, "x"}}, {}, kNoInsertKey, u"a|bc", u"ax|bc"},
        {"CtrlTTypesTab", {{Qt::Key_T, C}}, {}, kNone, u"a|b", u"a\t|b"},
        {"CtrlPPageBreak", {{Qt::Key_P, C}}, {}, kNone, u"a|b", u"a\n\f|b"},
        {"CtrlTReadOnly", {{Qt::Key_T, C}}, {}, kReadOnly, u"a|b", u"a|b"},
        {"EnterBreaksParagraph", {{Qt::Key_Return, Qt::NoModifier, "\r"}}, {}, kNone, u"a|b", u"a\n|b"},
        // Alt: only column-block keys act
        {"AltPageDownDoesNothing", {{Qt::Key_PageDown, A}}, {}, kNone, u"a|b\ncd", u"a|b\ncd"},
        {"AltEndDoesNothing", {{Qt::Key_End, A}}, {}, kNone, u"a|bc", u"a|bc"},
        {"AltLeftWithoutBlockDoesNothing", {{Qt::Key_Left, A}}, {}, kNone, u"ab|c", u"ab|c"},
        {"AltTabTypesNothing", {{Qt::Key_Tab, A, "\t"}}, {}, kNone, u"a|b", u"a|b"},
        {"EscapeDoesNothing", {{Qt::Key_Escape}}, {}, kNone, u"a^b|c", u"a^b|c"},
        // Undo, redo and the clipboard keys
        {"CtrlZUndoes", {{Qt::Key_X, Qt::NoModifier, "x"}, {Qt::Key_Z, C}}, {}, kNone, u"a|b", u"a|b"},
        {"CtrlShiftZRedoes", {{Qt::Key_X, Qt::NoModifier, "x"}, {Qt::Key_Z, C}, {Qt::Key_Z, CS}}, {}, kNone, u"a|b",
         u"ax|b"},
        {"CtrlZUndoesBackspace", {{Qt::Key_Backspace}, {Qt::Key_Z, C}}, {}, kNone, u"ab|c", u"ab|c"},
        {"ShiftDeleteCutsShiftInsertPastes", {{Qt::Key_Delete, S}, {Qt::Key_End}, {Qt::Key_Insert, S}}, {}, kNone,
         u"a^bc|d", u"adbc|"},
        {"CtrlInsertCopies", {{Qt::Key_Insert, C}, {Qt::Key_End}, {Qt::Key_Insert, S}}, {}, kNone, u"a^bc|d",
         u"abcdbc|"},
        // Persistent blocks: the block stays, the caret moves alone
        {"PersistentShiftRightExtends", {{Qt::Key_Right, S}}, {ksoPersistentBlocks}, kNone, u"a^b|cd", u"a^bc|d"},
        // Word wrap: the display line is the unit of Home, End, Up and Down
        {"WrapEndOfDisplayLine", {{Qt::Key_End}}, {}, kWrapOnly, u"aa|aa bbbb cccc dddd", u"aaaa bbbb |cccc dddd"},
        {"WrapDownToNextDisplayLine", {{Qt::Key_Down}}, {}, kWrapOnly, u"aa|aa bbbb cccc dddd",
         u"aaaa bbbb cc|cc dddd"},
        {"WrapUpToPreviousDisplayLine", {{Qt::Key_Up}}, {}, kWrapOnly, u"aaaa bbbb cc|cc dddd",
         u"aa|aa bbbb cccc dddd"},
        {"WrapHomeOfDisplayLine", {{Qt::Key_Home}}, {}, kWrapOnly, u"aaaa bbbb cc|cc dddd", u"aaaa bbbb |cccc dddd"},
    };
    // Returned by reference, since Cases stores the addresses of the elements; a copy would leave
    // those pointers dangling.
    return R;
}
// clang-format on

struct Case {
    // Points into the static table and owns nothing, so a Case is cheap to copy into GoogleTest's
    // parameter list.
    const KeyRow* Row;
    bool Wrap;
};

// A row with neither "only" flag gives two cases, first without wrap and then with it, both
// expecting the same result. WrapHomeOfDisplayLine has kWrapOnly and gives one case, {&Row, true};
// DeleteKeepsColumn has kNoWrapOnly and gives just {&Row, false}.
std::vector<Case> Cases() {
    std::vector<Case> R;
    // The loop variable has to be a reference: with a copy, &Row would be the address of a local
    // that is gone after the pass.
    for (const KeyRow& Row : Rows()) {
        if (!(Row.Flags & kWrapOnly)) R.push_back({&Row, false});
        if (!(Row.Flags & kNoWrapOnly)) R.push_back({&Row, true});
    }
    return R;
}

// The fixture brings the control and the key helpers, WithParamInterface brings GetParam. SetUp
// runs anew for each case, so options and text from one row can't leak into the next.
class KeyTable : public KeysFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(KeyTable, KeyGivesState) {
    const KeyRow& Row = *GetParam().Row;
    Memo->SetWordWrap(GetParam().Wrap);
    // With twelve columns "aaaa bbbb cccc dddd" breaks after "aaaa bbbb ", which is ten columns,
    // because "cccc" would reach column 14. Down from offset 2 therefore lands at 12, two columns
    // into the second display line. Other rows keep the fixture's wide control, where their short
    // lines fit.
    if (Row.Flags & kWrapOnly) SetColumns(12);
    // Switched on before the text is set, so that the codes in the markup go into a control that
    // keeps them.
    if (Row.Flags & kStatic) Memo->SetStaticFormat(true);
    // Works on a copy of the defaults and hands it back in one call. The exclusions come after the
    // inclusions, so a flag wins if a row both adds an option and switches it off.
    TKestoMemoOptions O = Memo->Options();
    for (TKestoMemoOption Opt : Row.Options) O.Include(Opt);
    if (Row.Flags & kNoWrapCaret) O.Exclude(ksoWrapCaret);
    if (Row.Flags & kNoInsertKey) O.Exclude(ksoInsertKeyActive);
    Memo->SetOptions(O);
    SetMarkup(*Memo, Row.Before);
    // Reads the start state back before a key is sent. The assertion ends the case here, so a
    // state the control refuses isn't mistaken for a wrong key result. The UTF-8 form keeps
    // failure messages readable.
    ASSERT_EQ(Utf8(Markup(*Memo)), Utf8(Row.Before)) << "the row's start state could not be set";
    // Comes after the markup, so that the start text is put into a control that is still writable.
    // The read-only rows then expect the same state before and after.
    Memo->SetReadOnly(Row.Flags & kReadOnly);
    // The strokes run in order on the same control, and only the state after the last one is
    // compared. CtrlShiftZRedoes goes from "a|b" to "ax|b", back to "a|b" and again to "ax|b".
    for (const KeyStroke& K : Row.Keys) Key(K.Key, K.Mods, QString::fromUtf8(K.Text));
    // One string covers text, caret, selection and virtual columns, so correct text with a
    // misplaced caret still fails. A caret between CR and LF would fail too: Markup steps over
    // that position and writes no '|'.
    EXPECT_EQ(Utf8(Markup(*Memo)), Utf8(Row.After));
}

// ValuesIn copies the cases, while the rows they point to stay in the static table. The suffix
// keeps the two cases of a row apart, as in RightOneCharacter_NoWrap and RightOneCharacter_Wrap.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(Cases()), [](const auto& I) {
    return std::string(I.param.Row->Name) + (I.param.Wrap ? "_Wrap" : "_NoWrap");
});

}  // namespace
}  // namespace kesto::keystest
