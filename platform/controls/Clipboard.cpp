// Clipboard format numbers, registered names and their MIME types.
#include "platform/controls/Clipboard.h"

#include <mutex>

namespace kesto {

namespace {

// Guards the name list; a std::mutex is not recursive, so a function holding it must not call
// another that locks it.
std::mutex gFormatLock;
// Entry i names format 0xC000 + i. Names are only appended, so a number once given out stays
// valid. Callers hold gFormatLock.
std::vector<String>& FormatNames() {
    static std::vector<String> Names;
    return Names;
}

// MIME subtypes are tokens: keep letters, digits and a few marks, escape the rest.
String MimeToken(StringView Name) {
    static const char16_t* const Hex = u"0123456789ABCDEF";
    String R;
    for (Char C : Name) {
        const bool Plain = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
                           C == u'-' || C == u'.' || C == u'_' || C == u'+';
        if (Plain) {
            R += C;
            continue;
        }
        // UTF-8 bytes of the character, each as %XX.
        const std::string Utf8 = StringToUtf8(StringView(&C, 1));
        // A space becomes %20, and U+00E9 becomes the two bytes %C3%A9.
        for (unsigned char B : Utf8) {
            R += u'%';
            R += Hex[B >> 4];
            R += Hex[B & 15];
        }
    }
    return R;
}

}  // namespace

String QtRegisteredFormatMime(StringView Name) {
    return u"application/x-qt-windows-mime;value=\"" + String(Name) + u"\"";
}

TClipFormat RegisterClipboardFormat(StringView Name) {
    if (Name.empty()) return 0;
    std::lock_guard<std::mutex> Guard(gFormatLock);
    auto& Names = FormatNames();
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameText(Names[i], Name)) return CF_REGISTEREDFIRST + static_cast<TClipFormat>(i);
    // Checked after the search, so known names still resolve when the list is full. The highest
    // number given out is 0xC000 + 0x3FFE = 0xFFFE.
    if (Names.size() >= 0x3FFF) throw EClipboardException(clipmsg::UnknownClipboardFormat);
    Names.emplace_back(Name);
    return CF_REGISTEREDFIRST + static_cast<TClipFormat>(Names.size() - 1);
}

String GetClipboardFormatName(TClipFormat Format) {
    std::lock_guard<std::mutex> Guard(gFormatLock);
    auto& Names = FormatNames();
    // With one name registered, 0xC000 passes, while 0xC001 gives 1 >= 1 and returns an empty
    // string.
    if (Format < CF_REGISTEREDFIRST || Format - CF_REGISTEREDFIRST >= Names.size()) return String();
    return Names[Format - CF_REGISTEREDFIRST];
}

std::vector<String> ClipboardFormatMimeTypes(TClipFormat Format) {
    if (Format == CF_UNICODETEXT || Format == CF_TEXT || Format == CF_OEMTEXT) return {u"text/plain"};
    const String Name = GetClipboardFormatName(Format);
    if (Name.empty()) return {};
    // Our own type first; then the type under which Qt programs exchange a format registered
    // by name, so that they can ask for it by the same name.
    std::vector<String> R{u"application/x-kesto-" + MimeToken(Name), QtRegisteredFormatMime(Name)};
    if (SameText(Name, u"Rich Text Format")) {
        R.push_back(u"text/rtf");
        R.push_back(u"application/rtf");
    } else if (SameText(Name, u"HTML Format")) {
        R.push_back(u"text/html");
    }
    return R;
}

}  // namespace kesto
