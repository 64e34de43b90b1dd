// TClipboard on QClipboard: one QMimeData per opening, so that every format written
// between Open and Close belongs to the same clipboard content.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>
#include <cstring>

#include "platform/controls/Application.h"
#include "platform/controls/Clipboard.h"
#include "platform/qt/QtApp.h"
#include "platform/rtl/Encoding.h"
#include "platform/qt/QtStrings.h"

namespace kesto {

namespace {

bool IsText(TClipFormat F) { return F == CF_UNICODETEXT || F == CF_TEXT || F == CF_OEMTEXT; }

// Strips every zero byte at the end, not just one, so data made up only of zeros comes back empty.
QByteArray WithoutTrailingZero(QByteArray B) {
    while (!B.isEmpty() && B.back() == '\0') B.chop(1);
    return B;
}

// The number after "Name:" in the header of the HTML clipboard format, or -1.
int64_t HeaderNumber(const QByteArray& Data, const char* Name) {
    // The first occurrence of the name counts. For "StartHTML:0000000105" the digits after the
    // colon give 105; leading zeros do no harm.
    const int At = Data.indexOf(Name);
    if (At < 0) return -1;
    int I = At + static_cast<int>(std::strlen(Name));
    int64_t V = 0;
    bool Any = false;
    // The limit is tested before each multiplication, so V stays far below the int64_t range
    // however many digits follow.
    while (I < Data.size() && Data[I] >= '0' && Data[I] <= '9' && V < (int64_t(1) << 40)) {
        V = V * 10 + (Data[I] - '0');
        ++I;
        Any = true;
    }
    // Any tells a real 0 from a missing number: "StartHTML:-1" has no digit after the colon and
    // gives -1.
    return Any ? V : -1;
}

// HTML for other programs: the document part of the header form, or the bytes as they are.
QByteArray PlainHtml(const QByteArray& Data) {
    if (!Data.startsWith("Version:")) return WithoutTrailingZero(Data);
    // Both offsets count from the start of Data, header included, so they can be used on Data as
    // they are.
    const int64_t Start = HeaderNumber(Data, "StartHTML:");
    const int64_t End = HeaderNumber(Data, "EndHTML:");
    // A missing EndHTML is -1 and so less than any valid Start. With missing, reversed or too
    // large offsets the whole data is passed on, header included.
    if (Start < 0 || End < Start || End > Data.size()) return WithoutTrailingZero(Data);
    return WithoutTrailingZero(Data.mid(static_cast<qsizetype>(Start), static_cast<qsizetype>(End - Start)));
}

// The header form for HTML that another program put on the clipboard.
QByteArray HeaderHtml(const QByteArray& Html) {
    auto Header = [](int StartHtml, int EndHtml, int StartFragment, int EndFragment) {
        char Buf[160];
        const int N = std::snprintf(Buf, sizeof Buf,
                                    "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\n"
                                    "EndFragment:%010d\r\n",
                                    StartHtml, EndHtml, StartFragment, EndFragment);
        return QByteArray(Buf, N);
    };
    // Every number is padded to ten digits, which holds any non-negative int, so a header of zeros
    // is as long as the final one: 105 bytes.
    const int HeaderLen = static_cast<int>(Header(0, 0, 0, 0).size());
    int FragStart = static_cast<int>(Html.indexOf("<!--StartFragment-->"));
    int FragEnd = static_cast<int>(Html.indexOf("<!--EndFragment-->"));
    if (FragStart >= 0 && FragEnd > FragStart) {
        // 20 is the length of the start marker. The fragment runs from just after it to just
        // before the end marker; without a proper pair it is the whole HTML.
        FragStart += 20;
    } else {
        FragStart = 0;
        FragEnd = static_cast<int>(Html.size());
    }
    // Offsets into Html move by the header's length: 50 bytes without markers give StartHTML and
    // StartFragment 105, EndHTML and EndFragment 155.
    QByteArray R = Header(HeaderLen, HeaderLen + static_cast<int>(Html.size()), HeaderLen + FragStart, HeaderLen + FragEnd);
    R += Html;
    return R;
}

// The result belongs to Qt and may become invalid once the clipboard changes, so callers use it at
// once and don't keep it.
const QMimeData* SystemData() {
    Application->Initialize();
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

}  // namespace

// Owns the data being collected until Close takes the pointer out and leaves null, which the
// destructor may delete.
struct TClipboard::TPending {
    QMimeData* Data = new QMimeData;
    ~TPending() { delete Data; }
};

TClipboard::TClipboard() = default;
TClipboard::~TClipboard() = default;

TClipboard* Clipboard() {
    static TClipboard Instance;
    return &Instance;
}

// Openings nest, and only the outermost resets fEmptied. The check comes before the count goes up,
// so a failed Open needs no Close.
void TClipboard::Open() {
    Application->Initialize();
    if (!QGuiApplication::clipboard()) throw EClipboardException(clipmsg::CannotOpenClipboard);
    if (fOpenCount++ == 0) fEmptied = false;
}

void TClipboard::Close() {
    if (fOpenCount == 0) return;
    if (--fOpenCount > 0) return;
    // An opening that wrote nothing leaves the system clipboard as it was.
    if (fEmptied && fPending) {
        QMimeData* D = fPending->Data;
        // setMimeData takes ownership, so the pointer is cleared first; otherwise the data would
        // be deleted twice.
        fPending->Data = nullptr;
        fPending.reset();
        QGuiApplication::clipboard()->setMimeData(D, QClipboard::Clipboard);
    }
    fEmptied = false;
}

// The first write of an opening starts an empty set and later writes add to it. Without an opening
// this does nothing, so writers call Open before they use fPending.
void TClipboard::Adding() {
    if (fOpenCount > 0 && !fEmptied) {
        fPending = std::make_unique<TPending>();
        // Set only after the allocation has succeeded: if that throws, the Close in the caller's
        // handler publishes nothing.
        fEmptied = true;
    }
}

void TClipboard::Clear() {
    Open();
    try {
        Adding();
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

String TClipboard::AsText() {
    // Between the first write and the outermost Close, readers see the pending data rather than
    // the system clipboard.
    const QMimeData* D = fEmptied && fPending ? fPending->Data : SystemData();
    if (!D || !D->hasText()) return String();
    return FromQString(D->text());
}

void TClipboard::SetAsText(const String& Value) {
    Open();
    try {
        Adding();
        fPending->Data->setText(ToQString(Value));
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

bool TClipboard::HasFormat(TClipFormat Format) {
    const QMimeData* D = fEmptied && fPending ? fPending->Data : SystemData();
    if (!D) return false;
    if (IsText(Format)) return D->hasText();
    for (const String& M : ClipboardFormatMimeTypes(Format))
        if (D->hasFormat(ToQString(M))) return true;
    return false;
}

std::vector<TClipFormat> TClipboard::Formats() {
    std::vector<TClipFormat> R;
    const QMimeData* D = fEmptied && fPending ? fPending->Data : SystemData();
    if (!D) return R;
    // Any text is offered in all three formats, since GetBuffer converts it to the one asked for.
    if (D->hasText()) R.insert(R.end(), {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT});
    // Registered formats are taken to be numbered without gaps; the first number without a name
    // ends the loop.
    for (TClipFormat F = CF_REGISTEREDFIRST;; ++F) {
        if (GetClipboardFormatName(F).empty()) break;
        if (HasFormat(F)) R.push_back(F);
    }
    return R;
}

std::vector<uint8_t> TClipboard::GetBuffer(TClipFormat Format) {
    const QMimeData* D = fEmptied && fPending ? fPending->Data : SystemData();
    std::vector<uint8_t> R;
    if (!D) return R;
    if (IsText(Format)) {
        if (!D->hasText()) return R;
        const String T = FromQString(D->text());
        if (Format == CF_UNICODETEXT) {
            // Low byte first, with a two-byte zero at the end left by resize: "Hi" becomes 48 00
            // 69 00 00 00 in hex.
            R.resize((T.size() + 1) * 2);
            for (size_t i = 0; i < T.size(); ++i) {
                R[2 * i] = static_cast<uint8_t>(T[i] & 0xFF);
                R[2 * i + 1] = static_cast<uint8_t>(T[i] >> 8);
            }
        } else {
            R = TEncoding::Default()->GetBytes(T);
            R.push_back(0);
        }
        return R;
    }
    const std::vector<String> Types = ClipboardFormatMimeTypes(Format);
    // The first type present wins, so the exact bytes are preferred to the public forms that
    // follow them.
    for (size_t i = 0; i < Types.size(); ++i) {
        const QString M = ToQString(Types[i]);
        if (!D->hasFormat(M)) continue;
        QByteArray B = D->data(M);
        // Another program's HTML comes without the header the format carries.
        if (i >= ksExactClipboardTypes && SameText(GetClipboardFormatName(Format), u"HTML Format")) B = HeaderHtml(B);
        R.assign(B.begin(), B.end());
        return R;
    }
    return R;
}

void TClipboard::SetBuffer(TClipFormat Format, const void* Data, size_t Size) {
    const auto* P = static_cast<const uint8_t*>(Data);
    if (IsText(Format)) {
        String T;
        if (Format == CF_UNICODETEXT) {
            // Stops at the first zero unit or at the end of the data, so a terminator is optional;
            // an odd last byte is ignored.
            for (size_t i = 0; i + 1 < Size; i += 2) {
                const Char C = static_cast<Char>(P[i] | (P[i + 1] << 8));
                if (C == 0) break;
                T += C;
            }
        } else {
            size_t N = 0;
            while (N < Size && P[N] != 0) ++N;
            T = TEncoding::Default()->GetString(P, N);
        }
        Open();
        try {
            Adding();
            fPending->Data->setText(ToQString(T));
        } catch (...) {
            Close();
            throw;
        }
        Close();
        return;
    }
    const std::vector<String> Types = ClipboardFormatMimeTypes(Format);
    // Thrown before Open, so there is nothing to close and the clipboard stays unchanged.
    if (Types.empty()) throw EClipboardException(clipmsg::UnknownClipboardFormat);
    // Copies the caller's bytes, so the buffer need not outlive the call.
    const QByteArray Bytes(reinterpret_cast<const char*>(P), static_cast<qsizetype>(Size));
    const bool Html = SameText(GetClipboardFormatName(Format), u"HTML Format");
    Open();
    try {
        Adding();
        for (size_t i = 0; i < Types.size(); ++i) {
            // The first types keep the bytes exactly; the public ones carry what other
            // programs expect (no terminating zero, HTML without the header).
            QByteArray B = i < ksExactClipboardTypes ? Bytes : (Html ? PlainHtml(Bytes) : WithoutTrailingZero(Bytes));
            // All types go into the same pending set, so one call offers the exact and the public
            // forms together.
            fPending->Data->setData(ToQString(Types[i]), B);
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

}  // namespace kesto
