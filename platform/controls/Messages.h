// Window messages, key codes and their parameter packing, with the well-known Win32
// numbers, so that listeners reading raw message numbers and packed parameters see
// exactly what they would see on the original platform.
#pragma once

#include <cstdint>

#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"

namespace kesto {

// ---- Window messages -------------------------------------------------------------

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_GETFONT = 0x0031;
inline constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_NCCALCSIZE = 0x0083;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_NCPAINT = 0x0085;
inline constexpr uint32_t WM_GETDLGCODE = 0x0087;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
// WM_KEYFIRST and WM_KEYLAST bound an inclusive range, so WM_KEYFIRST repeats the number of
// WM_KEYDOWN. The input-method messages from 0x010D on lie outside it and need a test of their
// own.
inline constexpr uint32_t WM_KEYFIRST = 0x0100;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_DEADCHAR = 0x0103;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSDEADCHAR = 0x0107;
inline constexpr uint32_t WM_UNICHAR = 0x0109;
inline constexpr uint32_t WM_KEYLAST = 0x0109;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
// Inclusive range of the client mouse messages, wheels included; WM_CAPTURECHANGED, WM_MOUSEHOVER
// and WM_MOUSELEAVE are outside it. Down, up and double-click are consecutive for each button, and
// the left, right and middle groups are 3 apart. WM_MOUSEWHEEL breaks that step, so the X buttons
// start at 0x020B, not 0x020A.
inline constexpr uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
inline constexpr uint32_t WM_MOUSELAST = 0x020E;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_IME_CHAR = 0x0286;
inline constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;
inline constexpr uint32_t WM_UNDO = 0x0304;
// Private messages of a control count up from here and must stay below CM_BASE, which leaves
// 0xB000 - 0x0400 = 0xAC00 numbers. One that reached CM_BASE would be taken for a notification.
inline constexpr uint32_t WM_USER = 0x0400;

// Standard edit-control messages, for controls that answer them.
inline constexpr uint32_t EM_GETSEL = 0x00B0;
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_SCROLLCARET = 0x00B7;
inline constexpr uint32_t EM_GETMODIFY = 0x00B8;
inline constexpr uint32_t EM_SETMODIFY = 0x00B9;
inline constexpr uint32_t EM_GETLINECOUNT = 0x00BA;
inline constexpr uint32_t EM_REPLACESEL = 0x00C2;
inline constexpr uint32_t EM_CANUNDO = 0x00C6;
inline constexpr uint32_t EM_UNDO = 0x00C7;
inline constexpr uint32_t EM_SETREADONLY = 0x00CF;

// The platform's private notifications between controls. They live in a range of
// their own, above every WM_USER-based private message a control may define.
inline constexpr uint32_t CM_BASE = 0xB000;
inline constexpr uint32_t CM_ACTIVATE = CM_BASE + 0;
inline constexpr uint32_t CM_DEACTIVATE = CM_BASE + 1;
inline constexpr uint32_t CM_GOTFOCUS = CM_BASE + 2;
inline constexpr uint32_t CM_LOSTFOCUS = CM_BASE + 3;
// Some notifications share the rest of their name with a window message but not its number:
// CM_CANCELMODE is 0xB004, WM_CANCELMODE is 0x001F. Handling one does not handle the other.
inline constexpr uint32_t CM_CANCELMODE = CM_BASE + 4;
inline constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
inline constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr uint32_t CM_HITTEST = CM_BASE + 10;
inline constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr uint32_t CM_COLORCHANGED = CM_BASE + 13;
inline constexpr uint32_t CM_FONTCHANGED = CM_BASE + 14;
inline constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
inline constexpr uint32_t CM_PARENTCTL3DCHANGED = CM_BASE + 17;
inline constexpr uint32_t CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
inline constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr uint32_t CM_MENUCHANGED = CM_BASE + 21;
inline constexpr uint32_t CM_APPKEYDOWN = CM_BASE + 22;
inline constexpr uint32_t CM_APPSYSCOMMAND = CM_BASE + 23;
inline constexpr uint32_t CM_BUTTONPRESSED = CM_BASE + 24;
inline constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr uint32_t CM_ENTER = CM_BASE + 26;
inline constexpr uint32_t CM_EXIT = CM_BASE + 27;
inline constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr uint32_t CM_ICONCHANGED = CM_BASE + 29;
inline constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr uint32_t CM_INVOKEHELP = CM_BASE + 31;
inline constexpr uint32_t CM_WINDOWHOOK = CM_BASE + 32;
inline constexpr uint32_t CM_RELEASE = CM_BASE + 33;
inline constexpr uint32_t CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr uint32_t CM_SYSCOLORCHANGE = CM_BASE + 36;
inline constexpr uint32_t CM_WININICHANGE = CM_BASE + 37;
inline constexpr uint32_t CM_FONTCHANGE = CM_BASE + 38;
inline constexpr uint32_t CM_TIMECHANGE = CM_BASE + 39;
inline constexpr uint32_t CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr uint32_t CM_UIACTIVATE = CM_BASE + 41;
inline constexpr uint32_t CM_UIDEACTIVATE = CM_BASE + 42;
inline constexpr uint32_t CM_DOCWINDOWACTIVATE = CM_BASE + 43;
inline constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44;
inline constexpr uint32_t CM_GETDATALINK = CM_BASE + 45;
inline constexpr uint32_t CM_CHILDKEY = CM_BASE + 46;
inline constexpr uint32_t CM_DRAG = CM_BASE + 47;
inline constexpr uint32_t CM_HINTSHOW = CM_BASE + 48;
inline constexpr uint32_t CM_DIALOGHANDLE = CM_BASE + 49;
inline constexpr uint32_t CM_ISTOOLCONTROL = CM_BASE + 50;
inline constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;
inline constexpr uint32_t CM_INVALIDATE = CM_BASE + 52;
inline constexpr uint32_t CM_SYSFONTCHANGED = CM_BASE + 53;
inline constexpr uint32_t CM_CONTROLCHANGE = CM_BASE + 54;
inline constexpr uint32_t CM_CHANGED = CM_BASE + 55;
// The offsets stop being consecutive after CM_CHANGED: 56 to 58 are skipped here, and 61 to 66
// before CM_MOUSEWHEEL (0xB000 + 67 = 0xB043). Give a new message an explicit unused offset
// instead of counting the entries.
inline constexpr uint32_t CM_BORDERCHANGED = CM_BASE + 59;
inline constexpr uint32_t CM_BIDIMODECHANGED = CM_BASE + 60;
inline constexpr uint32_t CM_MOUSEWHEEL = CM_BASE + 67;

// ---- Virtual-key codes --------------------------------------------------------------

inline constexpr uint16_t VK_LBUTTON = 0x01;
inline constexpr uint16_t VK_RBUTTON = 0x02;
// Ctrl+Break, which sits among the mouse buttons, so a range test from VK_LBUTTON to VK_XBUTTON2
// would also accept this key.
inline constexpr uint16_t VK_CANCEL = 0x03;
inline constexpr uint16_t VK_MBUTTON = 0x04;
inline constexpr uint16_t VK_XBUTTON1 = 0x05;
inline constexpr uint16_t VK_XBUTTON2 = 0x06;
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_CLEAR = 0x0C;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
// The Alt key, either side.
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
// VK_PRIOR is Page Up and VK_NEXT is Page Down.
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
// Key codes are not characters, though the numbers overlap: 0x27 is VK_RIGHT here but an
// apostrophe as a character, and 0x2E is VK_DELETE but a full stop. Whether a value is one or the
// other depends on the message that carried it.
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_SELECT = 0x29;
inline constexpr uint16_t VK_PRINT = 0x2A;
inline constexpr uint16_t VK_EXECUTE = 0x2B;
// The Print Screen key; VK_PRINT is a different key.
inline constexpr uint16_t VK_SNAPSHOT = 0x2C;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.
inline constexpr uint16_t VK_LWIN = 0x5B;
inline constexpr uint16_t VK_RWIN = 0x5C;
inline constexpr uint16_t VK_APPS = 0x5D;
inline constexpr uint16_t VK_SLEEP = 0x5F;
// The keypad digits are consecutive, so the digit is the code minus VK_NUMPAD0: 0x67 - 0x60 = 7.
// They differ from the codes of the main digit row, 0x30 to 0x39.
inline constexpr uint16_t VK_NUMPAD0 = 0x60;
inline constexpr uint16_t VK_NUMPAD1 = 0x61;
inline constexpr uint16_t VK_NUMPAD2 = 0x62;
inline constexpr uint16_t VK_NUMPAD3 = 0x63;
inline constexpr uint16_t VK_NUMPAD4 = 0x64;
inline constexpr uint16_t VK_NUMPAD5 = 0x65;
inline constexpr uint16_t VK_NUMPAD6 = 0x66;
inline constexpr uint16_t VK_NUMPAD7 = 0x67;
inline constexpr uint16_t VK_NUMPAD8 = 0x68;
inline constexpr uint16_t VK_NUMPAD9 = 0x69;
inline constexpr uint16_t VK_MULTIPLY = 0x6A;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SEPARATOR = 0x6C;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_DECIMAL = 0x6E;
inline constexpr uint16_t VK_DIVIDE = 0x6F;
inline constexpr uint16_t VK_F1 = 0x70;
inline constexpr uint16_t VK_F2 = 0x71;
inline constexpr uint16_t VK_F3 = 0x72;
inline constexpr uint16_t VK_F4 = 0x73;
inline constexpr uint16_t VK_F5 = 0x74;
inline constexpr uint16_t VK_F6 = 0x75;
inline constexpr uint16_t VK_F7 = 0x76;
inline constexpr uint16_t VK_F8 = 0x77;
inline constexpr uint16_t VK_F9 = 0x78;
inline constexpr uint16_t VK_F10 = 0x79;
inline constexpr uint16_t VK_F11 = 0x7A;
inline constexpr uint16_t VK_F12 = 0x7B;
// Function keys are consecutive, so Fn is VK_F1 + n - 1: for F24, 0x70 + 23 = 0x87. F13 to F23
// have no constant here but occupy 0x7C to 0x86.
inline constexpr uint16_t VK_F24 = 0x87;
inline constexpr uint16_t VK_NUMLOCK = 0x90;
inline constexpr uint16_t VK_SCROLL = 0x91;
// Codes that tell the two sides apart, in left and right pairs following the order of VK_SHIFT,
// VK_CONTROL and VK_MENU. The left code is 0xA0 + 2 * (code - 0x10): VK_MENU, 0x12, gives 0xA4,
// and the right one is 1 more.
inline constexpr uint16_t VK_LSHIFT = 0xA0;
inline constexpr uint16_t VK_RSHIFT = 0xA1;
inline constexpr uint16_t VK_LCONTROL = 0xA2;
inline constexpr uint16_t VK_RCONTROL = 0xA3;
inline constexpr uint16_t VK_LMENU = 0xA4;
inline constexpr uint16_t VK_RMENU = 0xA5;
inline constexpr uint16_t VK_OEM_1 = 0xBA;       // ';:' on a US keyboard
inline constexpr uint16_t VK_OEM_PLUS = 0xBB;    // '=+'
inline constexpr uint16_t VK_OEM_COMMA = 0xBC;   // ',<'
inline constexpr uint16_t VK_OEM_MINUS = 0xBD;   // '-_'
inline constexpr uint16_t VK_OEM_PERIOD = 0xBE;  // '.>'
inline constexpr uint16_t VK_OEM_2 = 0xBF;       // '/?'
inline constexpr uint16_t VK_OEM_3 = 0xC0;       // '`~'
inline constexpr uint16_t VK_OEM_4 = 0xDB;       // '[{'
inline constexpr uint16_t VK_OEM_5 = 0xDC;       // '\|'
inline constexpr uint16_t VK_OEM_6 = 0xDD;       // ']}'
inline constexpr uint16_t VK_OEM_7 = 0xDE;       // ''"'
inline constexpr uint16_t VK_OEM_102 = 0xE2;     // '<>' of ISO keyboards
inline constexpr uint16_t VK_PROCESSKEY = 0xE5;  // the key went to the input method

// ---- Mouse-key flags (wParam of mouse messages) ---------------------------------------

inline constexpr uint16_t MK_LBUTTON = 0x0001;
// These flags are bits and combine: left button with Ctrl is 0x0001 | 0x0008 = 0x0009. They are
// not interchangeable with the VK_ codes, since 0x0004 is MK_SHIFT here but VK_MBUTTON there. Alt
// has no flag, so it cannot be read from these bits.
inline constexpr uint16_t MK_RBUTTON = 0x0002;
inline constexpr uint16_t MK_SHIFT = 0x0004;
inline constexpr uint16_t MK_CONTROL = 0x0008;
inline constexpr uint16_t MK_MBUTTON = 0x0010;
inline constexpr uint16_t MK_XBUTTON1 = 0x0020;
inline constexpr uint16_t MK_XBUTTON2 = 0x0040;

// The wheel distance of one notch. Finer wheels may report less at a time, so a handler that
// scrolls whole steps has to add up the deltas: three messages of 40 make one notch.
inline constexpr int32_t WHEEL_DELTA = 120;
// A special value of the wheel-scroll-lines setting that asks for a page per notch. Test for it
// before multiplying by the setting, or it acts as a huge line count.
inline constexpr uint32_t WHEEL_PAGESCROLL = 0xFFFFFFFFu;

// ---- Scroll bars --------------------------------------------------------------------

inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_CTL = 2;
inline constexpr int32_t SB_BOTH = 3;

// The vertical and horizontal names share values, and the message tells the direction: 0 is a line
// up in WM_VSCROLL and a line left in WM_HSCROLL. One switch cannot list both names of a pair,
// because the case labels would be duplicates.
inline constexpr uint16_t SB_LINEUP = 0;
inline constexpr uint16_t SB_LINELEFT = 0;
inline constexpr uint16_t SB_LINEDOWN = 1;
inline constexpr uint16_t SB_LINERIGHT = 1;
inline constexpr uint16_t SB_PAGEUP = 2;
inline constexpr uint16_t SB_PAGELEFT = 2;
inline constexpr uint16_t SB_PAGEDOWN = 3;
inline constexpr uint16_t SB_PAGERIGHT = 3;
inline constexpr uint16_t SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged; SB_THUMBPOSITION comes when it is let go. These two
// codes are the ones that carry a position in the high word of wParam.
inline constexpr uint16_t SB_THUMBTRACK = 5;
inline constexpr uint16_t SB_TOP = 6;
inline constexpr uint16_t SB_LEFT = 6;
inline constexpr uint16_t SB_BOTTOM = 7;
inline constexpr uint16_t SB_RIGHT = 7;
// Marks the end of a scroll action and asks for no movement.
inline constexpr uint16_t SB_ENDSCROLL = 8;

inline constexpr uint32_t SIF_RANGE = 0x0001;
inline constexpr uint32_t SIF_PAGE = 0x0002;
inline constexpr uint32_t SIF_POS = 0x0004;
inline constexpr uint32_t SIF_DISABLENOSCROLL = 0x0008;
inline constexpr uint32_t SIF_TRACKPOS = 0x0010;
// Covers the bits that select fields, 0x0001 | 0x0002 | 0x0004 | 0x0010 = 0x0017.
// SIF_DISABLENOSCROLL is left out because it selects a behaviour, so it must be added explicitly.
inline constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr uint32_t ESB_ENABLE_BOTH = 0x0000;
inline constexpr uint32_t ESB_DISABLE_BOTH = 0x0003;

// ---- Window styles -------------------------------------------------------------------

inline constexpr uint32_t WS_CHILD = 0x40000000u;
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_DISABLED = 0x08000000u;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr uint32_t WS_BORDER = 0x00800000u;
inline constexpr uint32_t WS_VSCROLL = 0x00200000u;
inline constexpr uint32_t WS_HSCROLL = 0x00100000u;
inline constexpr uint32_t WS_TABSTOP = 0x00010000u;
// Belongs to the extended style word, which SetWindowStyles takes as a separate parameter. It must
// not be combined into the ordinary style, where the same bit would mean something else.
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200u;

// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
// On Win32 a window class without this style gets the second press as another button-down message
// instead of a WM_LBUTTONDBLCLK or its like.
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

// ---- Answers and codes ------------------------------------------------------------------

// WM_GETDLGCODE results.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// The answers are bits to be combined: arrows and characters together are 0x0001 | 0x0080 =
// 0x0081.
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so the two answers cannot be told apart.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Hit-test codes (LOWORD of WM_SETCURSOR's lParam).
inline constexpr int16_t HTERROR = -2;
inline constexpr int16_t HTNOWHERE = 0;
inline constexpr int16_t HTCLIENT = 1;
inline constexpr int16_t HTHSCROLL = 6;
inline constexpr int16_t HTVSCROLL = 7;
inline constexpr int16_t HTBORDER = 18;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;

// WM_IME_COMPOSITION lParam flags.
inline constexpr LPARAM GCS_COMPSTR = 0x0008;
inline constexpr LPARAM GCS_CURSORPOS = 0x0080;
// One message can carry several flags, so test each with & and not by equality: 0x0808 announces a
// committed string and a new composition string together.
inline constexpr LPARAM GCS_RESULTSTR = 0x0800;

// ---- Packing ------------------------------------------------------------------------

constexpr uint16_t LOWORD(uintptr_t V) { return static_cast<uint16_t>(V & 0xFFFF); }
// Takes bits 16 to 31 and ignores anything above, so a sign-extended 64-bit parameter gives the
// same word as its 32-bit value.
constexpr uint16_t HIWORD(uintptr_t V) { return static_cast<uint16_t>((V >> 16) & 0xFFFF); }
// High is widened before the shift; as a uint16_t it would be promoted to int, and a value of
// 0x8000 or more would be shifted into the sign bit. Low 0x000A and High 0x0014 give 0x0014000A.
constexpr uint32_t MAKELONG(uint16_t Low, uint16_t High) {
    return static_cast<uint32_t>(Low) | (static_cast<uint32_t>(High) << 16);
}
// Message parameters carry 32-bit values, sign-extended into the pointer-sized
// parameter as the platform does for lParam.
constexpr LPARAM MAKELPARAM(uint16_t Low, uint16_t High) {
    // The step through int32_t does the sign extension. Two words of 0xFFFF give 0xFFFFFFFF and
    // then -1, which is what TWMContextMenu::FromKeyboard compares with; widened directly to 64
    // bits the result would be 4294967295.
    return static_cast<LPARAM>(static_cast<int32_t>(MAKELONG(Low, High)));
}
// No sign extension here, unlike MAKELPARAM: a high word of 0xFF88 gives 0xFF880000 with zeros
// above. Signed readers such as GET_WHEEL_DELTA_WPARAM restore the sign from the word itself.
constexpr WPARAM MAKEWPARAM(uint16_t Low, uint16_t High) { return static_cast<WPARAM>(MAKELONG(Low, High)); }
// Signed client coordinates of mouse messages (negative while the mouse is captured
// outside the window).
constexpr int32_t GET_X_LPARAM(LPARAM L) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(L))); }
// The cast to int16_t brings the sign back: -10 travels as 0xFFF6 and would otherwise read as
// 65526.
constexpr int32_t GET_Y_LPARAM(LPARAM L) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(L))); }
// Positive when the wheel turns away from the user, negative towards: a high word of 0xFF88 is
// -120, one notch back.
constexpr int32_t GET_WHEEL_DELTA_WPARAM(WPARAM W) { return static_cast<int16_t>(HIWORD(W)); }
constexpr uint16_t GET_KEYSTATE_WPARAM(WPARAM W) { return LOWORD(W); }
// Keeps the low 16 bits of each coordinate, so GET_X_LPARAM and GET_Y_LPARAM return the same point
// for values from -32768 to 32767. Beyond that they wrap: 40000 comes back as -25536.
constexpr LPARAM PointToLParam(int32_t X, int32_t Y) {
    return MAKELPARAM(static_cast<uint16_t>(X), static_cast<uint16_t>(Y));
}

// Key data (lParam of key and character messages):
// bits 0-15 repeat count, 16-23 scan code, 24 extended key, 29 context (Alt held),
// 30 previous key state (1 when the key was already down: auto-repeat, and every key
// up), 31 transition (0 pressing, 1 releasing).
inline constexpr uint32_t KF_EXTENDED = 0x0100;  // in HIWORD
inline constexpr uint32_t KF_ALTDOWN = 0x2000;
inline constexpr uint32_t KF_REPEAT = 0x4000;
inline constexpr uint32_t KF_UP = 0x8000;
// Applies to the whole lParam, whereas the KF_ flags apply to its high word. It is KF_ALTDOWN
// moved up 16 bits: 0x2000 << 16 = 0x20000000.
inline constexpr uint32_t AltMask = 0x20000000u;  // bit 29 of the key data

// The parts of a key message's lParam, filled by UnpackKeyData and joined by PackKeyData. The
// defaults describe a first press without Alt and with scan code 0, which packs to 1.
struct TKeyData {
    uint16_t RepeatCount = 1;
    uint8_t ScanCode = 0;
    bool Extended = false;
    bool Alt = false;           // context code
    bool PreviousDown = false;  // previous key state
    bool Released = false;      // transition state
};

// Builds the value in an unsigned 32-bit integer so that bit 31 can be set like the others.
// Releasing a key with scan code 0x1C, with PreviousDown and Released set, gives 0x0001 |
// 0x001C0000 | 0x40000000 | 0x80000000 = 0xC01C0001.
constexpr LPARAM PackKeyData(const TKeyData& D) {
    uint32_t V = D.RepeatCount;
    V |= static_cast<uint32_t>(D.ScanCode) << 16;
    if (D.Extended) V |= 1u << 24;
    if (D.Alt) V |= 1u << 29;
    if (D.PreviousDown) V |= 1u << 30;
    if (D.Released) V |= 1u << 31;
    // Sign-extended as in MAKELPARAM, so the key data of a release is negative.
    return static_cast<LPARAM>(static_cast<int32_t>(V));
}
// Reverses PackKeyData. Bits 25 to 28 have no field and are dropped, so unpacking and repacking an
// lParam that has them set does not reproduce it.
constexpr TKeyData UnpackKeyData(LPARAM L) {
    // Narrowing first discards the copies of the sign bit above bit 31, and the unsigned type
    // makes the shifts below bring in zeros.
    const uint32_t V = static_cast<uint32_t>(L);
    TKeyData D;
    D.RepeatCount = static_cast<uint16_t>(V & 0xFFFF);
    D.ScanCode = static_cast<uint8_t>((V >> 16) & 0xFF);
    D.Extended = (V >> 24) & 1;
    D.Alt = (V >> 29) & 1;
    D.PreviousDown = (V >> 30) & 1;
    D.Released = (V >> 31) & 1;
    return D;
}

// ---- Shift state -----------------------------------------------------------------------

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen };
using TShiftState = Set<TShiftStateItem, uint16_t>;

// Shift and Ctrl from the keyboard state at the time of the message being handled,
// Alt from the key data's context bit, as the platform reads them.
TShiftState KeyDataToShiftState(LPARAM KeyData);
// Keys and buttons from the MK_* flags of a mouse message.
TShiftState KeysToShiftState(uint16_t Keys);
// The state of a key while the current message is handled: negative (high bit set) when
// down, as GetKeyState reports it. Knows the modifiers and the mouse buttons.
int16_t GetKeyState(int32_t VirtualKey);

// ---- Messages ----------------------------------------------------------------------------

// A window message. Result is what the handler answers (the value SendMessage returns).
struct TMessage {
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // Stays 0 unless a handler writes it, and 0 can itself be an answer: to WM_ERASEBKGND it says
    // that the background still needs erasing.
    LRESULT Result = 0;

    // These four return unsigned words by value. A negative coordinate or wheel delta needs a cast
    // to int16_t, and changing a half means rebuilding the parameter with MAKEWPARAM or
    // MAKELPARAM.
    uint16_t WParamLo() const { return LOWORD(WParam); }
    uint16_t WParamHi() const { return HIWORD(WParam); }
    uint16_t LParamLo() const { return LOWORD(static_cast<uintptr_t>(LParam)); }
    uint16_t LParamHi() const { return HIWORD(static_cast<uintptr_t>(LParam)); }
};

// Typed views of a message's fields, as the platform's message records give them. Each
// refers to the message it was made from, so writing CharCode or Result writes there.
struct TWMKey {
    // A reference, not a copy: the view must not outlive the message, and a copy of the view still
    // refers to the same message.
    TMessage& M;
    // Does not look at Msg, so the caller must choose the view that fits the message; another one
    // would read the parameters with the wrong meaning.
    explicit TWMKey(TMessage& Message) : M(Message) {}
    // A virtual-key code in WM_KEYDOWN and WM_KEYUP but a character in WM_CHAR, so 0x2E is the
    // Delete key in the first two and a full stop in the last. Bits above 15 are cut off.
    uint16_t CharCode() const { return static_cast<uint16_t>(M.WParam); }
    // Replaces the whole WParam, not just its low word, so code that reads the message later sees
    // the new code with zeros above it.
    void SetCharCode(uint16_t V) { M.WParam = V; }
    // The packed form that UnpackKeyData and KeyDataToShiftState take.
    LPARAM KeyData() const { return M.LParam; }
    LRESULT& Result() { return M.Result; }
};
using TWMChar = TWMKey;
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;

struct TWMMouse {
    TMessage& M;
    explicit TWMMouse(TMessage& Message) : M(Message) {}
    // MK_ flags, in the form KeysToShiftState takes. The high word, which names the button in the
    // X-button messages, is left out.
    uint16_t Keys() const { return LOWORD(M.WParam); }
    int32_t XPos() const { return GET_X_LPARAM(M.LParam); }
    int32_t YPos() const { return GET_Y_LPARAM(M.LParam); }
    TPoint Pos() const { return TPoint{XPos(), YPos()}; }
    LRESULT& Result() { return M.Result; }
};

struct TWMMouseWheel {
    TMessage& M;
    explicit TWMMouseWheel(TMessage& Message) : M(Message) {}
    uint16_t Keys() const { return LOWORD(M.WParam); }
    // The wheel shares wParam with the key flags: 0x00780008 is one notch forward (0x0078 = 120)
    // with Ctrl held.
    int16_t WheelDelta() const { return static_cast<int16_t>(HIWORD(M.WParam)); }
    // Unlike in TWMMouse, the point must go through ScreenToClient before it is compared with
    // anything in the client area.
    int32_t XPos() const { return GET_X_LPARAM(M.LParam); }  // screen coordinates
    int32_t YPos() const { return GET_Y_LPARAM(M.LParam); }
    LRESULT& Result() { return M.Result; }
};

struct TWMScroll {
    TMessage& M;
    explicit TWMScroll(TMessage& Message) : M(Message) {}
    uint16_t ScrollCode() const { return LOWORD(M.WParam); }
    // Meaningful with SB_THUMBPOSITION and SB_THUMBTRACK. It holds 16 signed bits, so a position
    // of 40000 reads as -25536; the positions in TScrollInfo are 32 bits wide and suit longer
    // ranges.
    int16_t Pos() const { return static_cast<int16_t>(HIWORD(M.WParam)); }
    LRESULT& Result() { return M.Result; }
};

struct TWMSize {
    TMessage& M;
    explicit TWMSize(TMessage& Message) : M(Message) {}
    WPARAM SizeType() const { return M.WParam; }
    // Sizes are read unsigned, without the int16_t cast used for mouse coordinates: a width of
    // 40000 stays 40000, and the range is 0 to 65535.
    int32_t Width() const { return LOWORD(static_cast<uintptr_t>(M.LParam)); }
    int32_t Height() const { return HIWORD(static_cast<uintptr_t>(M.LParam)); }
};

struct TWMSetCursor {
    TMessage& M;
    explicit TWMSetCursor(TMessage& Message) : M(Message) {}
    // Signed so that it can be compared with the HT codes: HTERROR arrives as 0xFFFE and must read
    // as -2, not 65534.
    int16_t HitTest() const { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(M.LParam))); }
    // The mouse message that led to this one. Moving over the client area gives an lParam of
    // 0x02000001: WM_MOUSEMOVE above, HTCLIENT below.
    uint16_t MouseMsg() const { return HIWORD(static_cast<uintptr_t>(M.LParam)); }
    LRESULT& Result() { return M.Result; }
};

struct TWMContextMenu {
    TMessage& M;
    explicit TWMContextMenu(TMessage& Message) : M(Message) {}
    // Screen coordinates; both -1 when the menu was asked for from the keyboard.
    int32_t XPos() const { return GET_X_LPARAM(M.LParam); }
    int32_t YPos() const { return GET_Y_LPARAM(M.LParam); }
    // Compares the whole parameter, which relies on the sign extension done by MAKELPARAM. Ask
    // this before using XPos and YPos as a place for the menu.
    bool FromKeyboard() const { return M.LParam == -1; }
    LRESULT& Result() { return M.Result; }
};

struct TWMTimer {
    TMessage& M;
    explicit TWMTimer(TMessage& Message) : M(Message) {}
    // The IDEvent given to SetTimer, at full pointer width, by which a window with several timers
    // tells them apart.
    uintptr_t TimerID() const { return M.WParam; }
};

}  // namespace kesto
