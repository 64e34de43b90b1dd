// Qt keys to virtual-key codes, scan codes and characters, and the keyboard state that
// GetKeyState reports while a message is handled.
#include <QKeyEvent>
#include <bitset>

#include "platform/qt/QtHost.h"

namespace kesto {

namespace {

// These three hold the input state that GetKeyState reads. NoteKeyboardState, NoteMouseButtons and
// NoteKeyDown overwrite them, so an answer is as fresh as the last note. A key press has to be
// noted before the message for it is handled, or the handler sees the state from before the press.
Qt::KeyboardModifiers gModifiers;
Qt::MouseButtons gButtons;
// One bit per virtual-key code, 0 to 255. Modifiers and mouse buttons are answered from the two
// flag sets above, even if a bit for them is set here.
std::bitset<256> gKeysDown;

}  // namespace

// Answers from the noted state and does not query the device. The result has just the top bit set
// when the key is down, which makes the int16_t negative, so both a test for less than 0 and a
// test with 0x8000 work.
int16_t GetKeyState(int32_t VirtualKey) {
    bool Down = false;
    switch (VirtualKey) {
        // Qt's modifier flags do not tell left from right, so the general code and both sided
        // codes get the same answer: with either Shift held, VK_SHIFT, VK_LSHIFT and VK_RSHIFT all
        // read as down.
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: Down = gModifiers & Qt::ShiftModifier; break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: Down = gModifiers & Qt::ControlModifier; break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: Down = gModifiers & Qt::AltModifier; break;
        case VK_LBUTTON: Down = gButtons & Qt::LeftButton; break;
        case VK_RBUTTON: Down = gButtons & Qt::RightButton; break;
        case VK_MBUTTON: Down = gButtons & Qt::MiddleButton; break;
        case VK_XBUTTON1: Down = gButtons & Qt::XButton1; break;
        case VK_XBUTTON2: Down = gButtons & Qt::XButton2; break;
        default:
            // The range check comes first because bitset::test throws for a position of 256 or
            // more, and a negative code would turn into a huge one in the cast. Codes outside the
            // range read as up.
            if (VirtualKey >= 0 && VirtualKey < 256) Down = gKeysDown.test(static_cast<size_t>(VirtualKey));
            break;
    }
    return Down ? static_cast<int16_t>(0x8000) : 0;
}

}  // namespace kesto

namespace kesto::qt {

void NoteKeyboardState(Qt::KeyboardModifiers Modifiers) { gModifiers = Modifiers; }
void NoteMouseButtons(Qt::MouseButtons Buttons) { gButtons = Buttons; }
void NoteKeyDown(uint16_t VK, bool Down) {
    // Codes of 256 and above are dropped, since bitset::set would throw for them.
    if (VK < 256) gKeysDown.set(VK, Down);
}

namespace {

// Scan codes (set 1) of a US keyboard, used when the event carries none (synthetic
// events) and for keys whose native code does not follow the scan code.
uint8_t TableScanCode(uint16_t VK) {
    // The letter rows in their physical order. Scan codes run on from left to right within a row,
    // so the index in the string is the offset from the row's first code. The letters must stay
    // upper case, because virtual-key codes of letters are their upper-case ASCII values.
    static const char* const Row1 = "QWERTYUIOP";
    static const char* const Row2 = "ASDFGHJKL";
    static const char* const Row3 = "ZXCVBNM";
    // The digit 1 has code 0x02, so '5' gives 0x02 + 4 = 0x06. Zero stands to the right of 9 on
    // the keyboard and therefore needs its own line.
    if (VK >= '1' && VK <= '9') return static_cast<uint8_t>(0x02 + VK - '1');
    if (VK == '0') return 0x0B;
    // 'E' is at index 2 of the first row and gives 0x10 + 2 = 0x12.
    for (int i = 0; Row1[i]; ++i)
        if (VK == static_cast<uint16_t>(Row1[i])) return static_cast<uint8_t>(0x10 + i);
    for (int i = 0; Row2[i]; ++i)
        if (VK == static_cast<uint16_t>(Row2[i])) return static_cast<uint8_t>(0x1E + i);
    for (int i = 0; Row3[i]; ++i)
        if (VK == static_cast<uint16_t>(Row3[i])) return static_cast<uint8_t>(0x2C + i);
    // The run ends at F10, which gives 0x3B + 9 = 0x44. F11 and F12 do not follow on from it and
    // are listed in the switch below.
    if (VK >= VK_F1 && VK <= VK_F10) return static_cast<uint8_t>(0x3B + VK - VK_F1);
    switch (VK) {
        case VK_ESCAPE: return 0x01;
        case VK_OEM_MINUS: return 0x0C;
        case VK_OEM_PLUS: return 0x0D;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_OEM_4: return 0x1A;
        case VK_OEM_6: return 0x1B;
        case VK_RETURN: return 0x1C;
        case VK_CONTROL: return 0x1D;
        case VK_OEM_1: return 0x27;
        case VK_OEM_7: return 0x28;
        case VK_OEM_3: return 0x29;
        case VK_SHIFT: return 0x2A;
        case VK_OEM_5: return 0x2B;
        case VK_OEM_COMMA: return 0x33;
        case VK_OEM_PERIOD: return 0x34;
        case VK_OEM_2: return 0x35;
        case VK_MULTIPLY: return 0x37;
        case VK_MENU: return 0x38;
        case VK_SPACE: return 0x39;
        case VK_CAPITAL: return 0x3A;
        case VK_NUMLOCK: return 0x45;
        case VK_SCROLL: return 0x46;
        // A navigation key and the keypad digit on the same keycap share one code here.
        // ExtendedKey supplies the flag that keeps the separate Home key apart from the keypad's.
        case VK_HOME: case VK_NUMPAD7: return 0x47;
        case VK_UP: case VK_NUMPAD8: return 0x48;
        case VK_PRIOR: case VK_NUMPAD9: return 0x49;
        case VK_SUBTRACT: return 0x4A;
        case VK_LEFT: case VK_NUMPAD4: return 0x4B;
        case VK_CLEAR: case VK_NUMPAD5: return 0x4C;
        case VK_RIGHT: case VK_NUMPAD6: return 0x4D;
        case VK_ADD: return 0x4E;
        case VK_END: case VK_NUMPAD1: return 0x4F;
        case VK_DOWN: case VK_NUMPAD2: return 0x50;
        case VK_NEXT: case VK_NUMPAD3: return 0x51;
        case VK_INSERT: case VK_NUMPAD0: return 0x52;
        case VK_DELETE: case VK_DECIMAL: return 0x53;
        case VK_OEM_102: return 0x56;
        case VK_F11: return 0x57;
        case VK_F12: return 0x58;
        // The same code as VK_OEM_2, the main slash key. The keypad's slash is told apart by its
        // extended flag, as VK_SNAPSHOT is from VK_MULTIPLY at 0x37.
        case VK_DIVIDE: return 0x35;
        case VK_LWIN: return 0x5B;
        case VK_RWIN: return 0x5C;
        case VK_APPS: return 0x5D;
        case VK_SNAPSHOT: return 0x37;
        case VK_PAUSE: return 0x45;
        // Zero means that the table has no code for the key.
        default: return 0;
    }
}

// Symbols of the US layout's shifted digit row and punctuation keys, so that the key
// code names the physical key whatever Shift does to the symbol.
uint16_t SymbolKey(int Key) {
    // PlainKey comes here last, after letters, digits, named keys and dead keys. Both symbols of a
    // key give one code, so ';' and ':' are both VK_OEM_1. Zero means no match.
    switch (Key) {
        case Qt::Key_Exclam: return '1';
        case Qt::Key_At: return '2';
        case Qt::Key_NumberSign: return '3';
        case Qt::Key_Dollar: return '4';
        case Qt::Key_Percent: return '5';
        case Qt::Key_AsciiCircum: return '6';
        case Qt::Key_Ampersand: return '7';
        case Qt::Key_Asterisk: return '8';
        case Qt::Key_ParenLeft: return '9';
        case Qt::Key_ParenRight: return '0';
        case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
        case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
        case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
        case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
        case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
        case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
        case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
        case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
        case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
        case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
        case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
        default: return 0;
    }
}

// Dead keys: the key that makes them on a US international layout, and the spacing
// form of the accent that WM_DEADCHAR carries.
struct DeadKey {
    // The Qt key code that PlainKey and DeadKeyAccent search for.
    int Key;
    // Two accents may share a key, as grave and tilde share VK_OEM_3, so this value does not
    // identify the accent. Look entries up by Key.
    uint16_t VK;
    char16_t Accent;
};
// PlainKey takes the virtual key from this table and DeadKeyAccent takes the accent, so a new dead
// key needs just one entry to be known to both.
constexpr DeadKey kDeadKeys[] = {
    {Qt::Key_Dead_Grave, VK_OEM_3, u'`'},      {Qt::Key_Dead_Acute, VK_OEM_7, u'\u00B4'},
    {Qt::Key_Dead_Circumflex, '6', u'^'},      {Qt::Key_Dead_Tilde, VK_OEM_3, u'~'},
    {Qt::Key_Dead_Diaeresis, VK_OEM_7, u'\u00A8'}, {Qt::Key_Dead_Cedilla, VK_OEM_COMMA, u'\u00B8'},
    {Qt::Key_Dead_Caron, VK_OEM_PERIOD, u'\u02C7'}, {Qt::Key_Dead_Abovering, VK_OEM_PERIOD, u'\u02DA'},
};

// Used for events that carry the keypad modifier. Key_5 gives VK_NUMPAD0 + 5, which is VK_NUMPAD5.
// Keys such as Home, which the keypad sends with Num Lock off, give 0, and TranslateKey then asks
// PlainKey.
uint16_t KeypadKey(int Key) {
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (Key - Qt::Key_0));
    switch (Key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        // The keypad's decimal key types a point or a comma depending on the layout, and both mean
        // the same key.
        case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        default: return 0;
    }
}

// Maps a key without regard to the keypad. The three ranges rely on Qt and the virtual-key codes
// numbering letters, digits and function keys in the same order. Zero means that the key has no
// virtual-key code here.
uint16_t PlainKey(int Key) {
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (Key - Qt::Key_A));
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return static_cast<uint16_t>('0' + (Key - Qt::Key_0));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (Key - Qt::Key_F1));
    switch (Key) {
        case Qt::Key_Backspace: return VK_BACK;
        // Qt reports Shift+Tab as Key_Backtab. It is the same physical key, and Shift is known
        // from the modifiers.
        case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
        case Qt::Key_Pause: return VK_PAUSE;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Select: return VK_SELECT;
        case Qt::Key_Print: return VK_SNAPSHOT;
        case Qt::Key_Execute: return VK_EXECUTE;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Help: return VK_HELP;
        case Qt::Key_Meta: case Qt::Key_Super_L: return VK_LWIN;
        case Qt::Key_Super_R: return VK_RWIN;
        case Qt::Key_Menu: return VK_APPS;
        case Qt::Key_Sleep: return VK_SLEEP;
        case Qt::Key_NumLock: return VK_NUMLOCK;
        case Qt::Key_ScrollLock: return VK_SCROLL;
        case Qt::Key_Clear: return VK_CLEAR;
        case Qt::Key_Cancel: return VK_CANCEL;
        default:
            // Dead keys are tried before the symbols. The table is short, so a linear search will
            // do.
            for (const DeadKey& D : kDeadKeys)
                if (D.Key == Key) return D.VK;
            return SymbolKey(Key);
    }
}

// Works out the extended-key flag, which separates keys that share a scan code. Navigation keys
// are extended when they are not on the keypad, while Enter is extended when it is. For Alt, AltGr
// counts as the extended one.
bool ExtendedKey(uint16_t VK, bool Keypad, int Key) {
    switch (VK) {
        case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
            return !Keypad;
        case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT: case VK_APPS: case VK_LWIN: case VK_RWIN:
            return true;
        case VK_RETURN: return Keypad || Key == Qt::Key_Enter;
        case VK_MENU: return Key == Qt::Key_AltGr;
        default: return false;
    }
}

// The first range relies on the codes from VK_PRIOR to VK_DOWN being consecutive: page up, page
// down, end, home and the four arrows. Insert and Delete lie outside it.
bool IsNavigation(uint16_t VK) {
    return (VK >= VK_PRIOR && VK <= VK_DOWN) || VK == VK_INSERT || VK == VK_DELETE;
}

}  // namespace

// Settles the virtual key first, because the extended flag and the scan code are both derived from
// it. The order is keypad meaning, plain meaning, then the physical digit row, which overrides the
// other two.
QtKeyInfo TranslateKey(const QKeyEvent* E) {
    const int Key = E->key();
    const bool Keypad = E->modifiers() & Qt::KeypadModifier;
    QtKeyInfo R;
    R.VK = Keypad ? KeypadKey(Key) : 0;
    // Also reached for keypad events that KeypadKey does not know, such as the arrows with Num
    // Lock off.
    if (!R.VK) R.VK = PlainKey(Key);
    // Digits by physical key: X keycodes 10..19 are the digit row of every layout.
    const quint32 Native = E->nativeScanCode();
    // Keycode 14 gives '1' + 4 = '5', and 19 gives '0'. On a French layout the key at keycode 10
    // types '&' unshifted, which SymbolKey would call '7'. This line makes it '1'. A synthetic
    // event has a native code of 0 and keeps the value found above.
    if (!Keypad && Native >= 10 && Native <= 19) R.VK = static_cast<uint16_t>(Native == 19 ? '0' : '1' + (Native - 10));
    // An unknown key returns with VK 0, before the flag and the scan code are worked out.
    if (!R.VK) return R;
    R.Extended = ExtendedKey(R.VK, Keypad, Key);
    // Native keycodes of the main block are scan code + 8; the rest come from the table.
    if (Native >= 9 && Native <= 96 && !IsNavigation(R.VK) && R.VK != VK_DIVIDE)
        R.Scan = static_cast<uint8_t>(Native - 8);
    else
        R.Scan = TableScanCode(R.VK);
    return R;
}

// Returns the spacing accent for a dead key and 0 for other keys, so the result also tells whether
// the event is a dead key.
Char DeadKeyAccent(const QKeyEvent* E) {
    for (const DeadKey& D : kDeadKeys)
        if (D.Key == E->key()) return D.Accent;
    return 0;
}

// Gives the characters a key press types, or an empty string if it types none. VK should be the
// code TranslateKey found for the same event, since the control characters are chosen by key and
// not by the event's text.
String KeyCharacters(const QKeyEvent* E, uint16_t VK) {
    const Qt::KeyboardModifiers M = E->modifiers();
    const bool Ctrl = M & Qt::ControlModifier;
    const bool Alt = M & Qt::AltModifier;
    const bool Shift = M & Qt::ShiftModifier;
    // Ctrl together with Alt is left to the text path below, because that pair is how AltGr may be
    // reported, and AltGr types ordinary symbols.
    if (Ctrl && !Alt) {
        // Control characters, whatever text the toolkit made of the combination.
        if (VK >= 'A' && VK <= 'Z') return String(1, static_cast<Char>(VK - 'A' + 1));
        // Ctrl+C has already left above as 'C' - 'A' + 1 = 3. These are the keys that continue the
        // control range from 27 to 31, plus Backspace, Enter and Space. Other keys with Ctrl, Tab
        // and Escape among them, type nothing.
        switch (VK) {
            case VK_OEM_4: return String(1, Char(27));
            case VK_OEM_5: return String(1, Char(28));
            case VK_OEM_6: return String(1, Char(29));
            // The caret and the underscore need Shift on a US layout, so the bare key with Ctrl
            // gives no character.
            case '6': return Shift ? String(1, Char(30)) : String();
            case VK_OEM_MINUS: return Shift ? String(1, Char(31)) : String();
            case VK_BACK: return String(1, Char(127));
            case VK_RETURN: return String(1, Char(10));
            case VK_SPACE: return String(1, Char(' '));
            default: return String();
        }
    }
    // These four are given by key, since the loop below drops control codes from the event's text
    // and would lose them.
    switch (VK) {
        case VK_BACK: return String(1, Char(8));
        case VK_TAB: return String(1, Char(9));
        case VK_RETURN: return String(1, Char(13));
        case VK_ESCAPE: return String(1, Char(27));
        default: break;
    }
    String R;
    const QString T = E->text();
    // Goes by UTF-16 units. Both halves of a surrogate pair lie far above 0x20, so a character
    // outside the basic plane passes through whole.
    for (QChar C : T) {
        const char16_t U = C.unicode();
        if (U < 0x20 || U == 0x7F) continue;  // the toolkit's control codes (Delete gives 0x7F)
        R += U;
    }
    return R;
}

}  // namespace kesto::qt
