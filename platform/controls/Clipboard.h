// The system clipboard, with formats numbered as on the platform: the predefined text
// formats, and formats registered by name (numbers from 0xC000). Each format travels
// as MIME data so that other programs understand it: text as text/plain; a registered
// name as application/x-kesto-<name> (name escaped as a MIME token) and as
// application/x-qt-windows-mime;value="<name>", the type Qt programs use for a format
// registered by name; "Rich Text Format" also as text/rtf, "HTML Format" also as text/html.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/Component.h"

namespace kesto {

using TClipFormat = uint32_t;
inline constexpr TClipFormat CF_TEXT = 1;
inline constexpr TClipFormat CF_BITMAP = 2;
inline constexpr TClipFormat CF_OEMTEXT = 7;
inline constexpr TClipFormat CF_UNICODETEXT = 13;
inline constexpr TClipFormat CF_LOCALE = 16;
inline constexpr TClipFormat CF_PRIVATEFIRST = 0x0200;
inline constexpr TClipFormat CF_REGISTEREDFIRST = 0xC000;

namespace clipmsg {
inline constexpr const char16_t* CannotOpenClipboard = u"Cannot open clipboard";
inline constexpr const char16_t* UnknownClipboardFormat = u"Unsupported clipboard format";
}  // namespace clipmsg
KESTO_DECLARE_EXCEPTION(EClipboardException, Exception)

// The number of the format with this name (case-insensitive, as the platform compares
// names), registering it on first use. An empty name gives 0.
TClipFormat RegisterClipboardFormat(StringView Name);
// The registered name of a format number ("" for predefined or unknown numbers).
String GetClipboardFormatName(TClipFormat Format);
// The MIME types a format is published under, the first being the one read first. The
// first two carry the bytes exactly; further ones carry what other programs expect.
std::vector<String> ClipboardFormatMimeTypes(TClipFormat Format);
// The MIME type Qt programs exchange a format registered by Name under.
String QtRegisteredFormatMime(StringView Name);
inline constexpr size_t ksExactClipboardTypes = 2;

class TClipboard : public TPersistent {
public:
    TClipboard();
    ~TClipboard() override;

    // Open and Close nest. While open, the first write empties the clipboard and every
    // write adds a format; the formats are published together when the outermost Close
    // runs, so that they make one clipboard content. Reading while open sees what was
    // written during this opening.
    void Open();
    void Close();
    bool IsOpen() const { return fOpenCount > 0; }
    void Clear();

    // Replaces the clipboard's contents with Unicode text (CF_UNICODETEXT; CF_TEXT and
    // CF_OEMTEXT are read from it too).
    String AsText();
    void SetAsText(const String& Value);

    bool HasFormat(TClipFormat Format);
    // The formats on the clipboard, predefined ones first.
    std::vector<TClipFormat> Formats();

    // Bytes of one format; empty when absent.
    std::vector<uint8_t> GetBuffer(TClipFormat Format);
    void SetBuffer(TClipFormat Format, const void* Data, size_t Size);
    void SetBuffer(TClipFormat Format, const std::vector<uint8_t>& Data) { SetBuffer(Format, Data.data(), Data.size()); }

private:
    struct TPending;
    void Adding();
    int32_t fOpenCount = 0;
    bool fEmptied = false;
    std::unique_ptr<TPending> fPending;
};

// The process's clipboard object.
TClipboard* Clipboard();

}  // namespace kesto
