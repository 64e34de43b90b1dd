// System colours from the Qt palette, colour conversions and cursors.
#include <QBitmap>
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <mutex>
#include <optional>

#include "platform/qt/QtApp.h"
#include "platform/qt/QtGraphicsInterop.h"

namespace kesto {

namespace {

// Values caches the palette and counts only while Loaded is set. An entry in Overrides wins over
// it. Lock guards all of them. The arrays have one element more than COLOR_ENDCOLORS because that
// index is itself valid.
struct TSysColors {
    std::mutex Lock;
    bool Loaded = false;
    std::array<COLORREF, COLOR_ENDCOLORS + 1> Values{};
    std::array<std::optional<COLORREF>, COLOR_ENDCOLORS + 1> Overrides;
};

TSysColors& SysColors() {
    static TSysColors s;
    return s;
}

COLORREF FromQRgb(const QColor& C) {
    return RGB(static_cast<uint8_t>(C.red()), static_cast<uint8_t>(C.green()), static_cast<uint8_t>(C.blue()));
}

// Colours without a palette role keep the platform's classic values.
void LoadPalette(std::array<COLORREF, COLOR_ENDCOLORS + 1>& V) {
    // An index that gets no colour below reads as black.
    V.fill(0);
    V[COLOR_SCROLLBAR] = RGB(200, 200, 200);
    V[COLOR_BACKGROUND] = RGB(0, 0, 0);
    V[COLOR_ACTIVECAPTION] = RGB(153, 180, 209);
    V[COLOR_INACTIVECAPTION] = RGB(191, 205, 219);
    V[COLOR_WINDOWFRAME] = RGB(100, 100, 100);
    V[COLOR_CAPTIONTEXT] = RGB(0, 0, 0);
    V[COLOR_ACTIVEBORDER] = RGB(180, 180, 180);
    V[COLOR_INACTIVEBORDER] = RGB(244, 247, 252);
    V[COLOR_APPWORKSPACE] = RGB(171, 171, 171);
    V[COLOR_INACTIVECAPTIONTEXT] = RGB(0, 0, 0);
    V[COLOR_GRADIENTACTIVECAPTION] = RGB(185, 209, 234);
    V[COLOR_GRADIENTINACTIVECAPTION] = RGB(215, 228, 242);
    // The palette can only be asked for once the application exists. GetSysColor holds the lock
    // during this call and the mutex is not recursive, so nothing reached from here may ask for a
    // system colour.
    qt::EnsureGuiApplication();
    const QPalette p = QGuiApplication::palette();
    // Roles are read from the active group unless stated otherwise. Grey text is the one that
    // takes the disabled group.
    auto role = [&](int Index, QPalette::ColorRole Role, QPalette::ColorGroup Group = QPalette::Active) {
        V[static_cast<size_t>(Index)] = FromQRgb(p.color(Group, Role));
    };
    role(COLOR_MENU, QPalette::Window);
    role(COLOR_WINDOW, QPalette::Base);
    role(COLOR_MENUTEXT, QPalette::WindowText);
    role(COLOR_WINDOWTEXT, QPalette::Text);
    role(COLOR_HIGHLIGHT, QPalette::Highlight);
    role(COLOR_HIGHLIGHTTEXT, QPalette::HighlightedText);
    role(COLOR_BTNFACE, QPalette::Button);
    role(COLOR_BTNSHADOW, QPalette::Dark);
    role(COLOR_GRAYTEXT, QPalette::Text, QPalette::Disabled);
    role(COLOR_BTNTEXT, QPalette::ButtonText);
    role(COLOR_BTNHIGHLIGHT, QPalette::Light);
    role(COLOR_3DDKSHADOW, QPalette::Shadow);
    role(COLOR_3DLIGHT, QPalette::Midlight);
    role(COLOR_INFOTEXT, QPalette::ToolTipText);
    role(COLOR_INFOBK, QPalette::ToolTipBase);
    role(COLOR_HOTLIGHT, QPalette::Link);
    role(COLOR_MENUHILIGHT, QPalette::Highlight);
    role(COLOR_MENUBAR, QPalette::Window);
}

}  // namespace

COLORREF GetSysColor(int32_t Index) {
    if (Index < 0 || Index > COLOR_ENDCOLORS) return 0;
    TSysColors& s = SysColors();
    std::lock_guard<std::mutex> lock(s.Lock);
    // Looked up before the palette is loaded, so an overridden colour does not need the palette at
    // all.
    if (s.Overrides[static_cast<size_t>(Index)]) return *s.Overrides[static_cast<size_t>(Index)];
    if (!s.Loaded) {
        LoadPalette(s.Values);
        s.Loaded = true;
    }
    return s.Values[static_cast<size_t>(Index)];
}

void SetSysColor(int32_t Index, COLORREF Value) {
    if (Index < 0 || Index > COLOR_ENDCOLORS) return;
    TSysColors& s = SysColors();
    std::lock_guard<std::mutex> lock(s.Lock);
    // Only the three colour bytes are kept: 0xFF123456 is stored as 0x123456. The value goes into
    // Overrides, not Values, so loading the palette does not overwrite it.
    s.Overrides[static_cast<size_t>(Index)] = Value & 0xFFFFFF;
}

void ResetSysColors() {
    TSysColors& s = SysColors();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Overrides.fill(std::nullopt);
    // The next GetSysColor reads the palette again, which also picks up a palette that has changed
    // since.
    s.Loaded = false;
}

namespace qt {

QColor ToQColor(TColor Color) {
    // clNone and clDefault are handled before ColorToRGB because they get fixed results here:
    // fully transparent and black.
    if (Color == clNone) return QColor(Qt::transparent);
    if (Color == clDefault) return QColor(Qt::black);
    const TColor c = ColorToRGB(Color);
    // Red is in the lowest byte: 0xFF8040 becomes red 0x40, green 0x80 and blue 0xFF.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color) { return static_cast<TColor>(FromQRgb(Color)); }

QCursor ToQCursor(TCursor Cursor) {
    switch (Cursor) {
        case crDefault:
        case crArrow: return QCursor(Qt::ArrowCursor);
        case crNone: return QCursor(Qt::BlankCursor);
        case crCross: return QCursor(Qt::CrossCursor);
        case crIBeam: return QCursor(Qt::IBeamCursor);
        case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS: return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE: return QCursor(Qt::SizeHorCursor);
        case crUpArrow: return QCursor(Qt::UpArrowCursor);
        case crHourGlass:
        case crSQLWait: return QCursor(Qt::WaitCursor);
        case crDrag: return QCursor(Qt::DragMoveCursor);
        case crMultiDrag: return QCursor(Qt::DragCopyCursor);
        case crNoDrop:
        case crNo: return QCursor(Qt::ForbiddenCursor);
        case crHSplit: return QCursor(Qt::SplitHCursor);
        case crVSplit: return QCursor(Qt::SplitVCursor);
        case crAppStart: return QCursor(Qt::BusyCursor);
        case crHelp: return QCursor(Qt::WhatsThisCursor);
        case crHandPoint: return QCursor(Qt::PointingHandCursor);
        case crSizeAll: return QCursor(Qt::SizeAllCursor);
        default: break;
    }
    // Only positive numbers can have a registered picture. Other unknown numbers, and positive
    // ones without a picture, end at the arrow below.
    if (Cursor > 0) {
        const TCursorImage img = RegisteredCursorImage(Cursor);
        if (!img.Empty()) {
            // Pixels holds the rows one after the other from the top: in a picture 32 wide, x = 3
            // and y = 2 is element 67. The alpha byte is taken as not premultiplied.
            QImage q(img.Width, img.Height, QImage::Format_ARGB32);
            for (int y = 0; y < img.Height; ++y)
                for (int x = 0; x < img.Width; ++x)
                    q.setPixel(x, y, img.Pixels[static_cast<size_t>(y) * img.Width + x]);
            // The hot spot is passed on in pixels of the picture.
            return QCursor(QPixmap::fromImage(q), img.HotX, img.HotY);
        }
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace qt

}  // namespace kesto
