// Text encodings (UTF-8, UTF-16 both byte orders, 7-bit ASCII, 8-bit code pages) and the
// string stream that uses them.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/Streams.h"

namespace kesto {

// Converts between UTF-16 text and bytes. Decoding never fails: invalid or truncated input
// becomes U+FFFD. Encoding never fails: a character the target cannot hold becomes '?'.
// The shared instances (UTF8(), Unicode(), ...) live as long as the program; an encoding
// made by GetEncoding belongs to the caller.
class TEncoding : public TObject {
  public:
    ~TEncoding() override = default;

    // Appends the converted form to Out. The hot paths: no virtual call per character.
    virtual void Encode(StringView Text, std::vector<uint8_t>& Out) const = 0;
    virtual void Decode(const uint8_t* Bytes, size_t Count, String& Out) const = 0;

    std::vector<uint8_t> GetBytes(StringView Text) const;
    String GetString(const std::vector<uint8_t>& Bytes) const;
    String GetString(const uint8_t* Bytes, size_t Count) const;

    // The byte-order mark written before text in this encoding (empty when it has none).
    virtual std::vector<uint8_t> GetPreamble() const = 0;
    // Windows code-page number (65001 UTF-8, 1200 UTF-16 LE, 1201 UTF-16 BE, 20127 ASCII,
    // 1252 Western, ...); 0 for an iconv code page without a known number.
    virtual int CodePage() const = 0;
    virtual String EncodingName() const = 0;
    // True when every character takes one byte.
    virtual bool IsSingleByte() const = 0;
    // An independent copy, for holders that must outlive the caller's object.
    virtual std::unique_ptr<TEncoding> Clone() const = 0;

    static TEncoding* UTF8();
    static TEncoding* Unicode();           // UTF-16 little-endian
    static TEncoding* BigEndianUnicode();  // UTF-16 big-endian
    static TEncoding* ASCII();             // 7 bits; other characters become '?'
    // The 8-bit code page: Windows-1252 unless SetDefaultCodePage chose another. An instance
    // returned earlier stays valid after the default changes.
    static TEncoding* Default();
    // True for the shared instances above (including every former Default()).
    static bool IsStandardEncoding(const TEncoding* Encoding);

    // A new encoding for a Windows code-page number or an iconv name ("CP1251",
    // "ISO-8859-2", "UTF-8", ...). Raises EEncodingError when the system does not know it.
    static std::unique_ptr<TEncoding> GetEncoding(int CodePage);
    static std::unique_ptr<TEncoding> GetEncoding(const String& Name);

    // Looks for a byte-order mark at the start of Buffer. With a null Encoding: EF BB BF
    // gives UTF8(), FF FE Unicode(), FE FF BigEndianUnicode(), and anything else
    // DefaultEncoding (Default() when null) with no mark. A given Encoding is kept and its
    // mark counted only when present. Returns the length of the mark found.
    static size_t GetBufferEncoding(const uint8_t* Buffer, size_t Count, TEncoding*& Encoding,
                                    TEncoding* DefaultEncoding = nullptr);
    static size_t GetBufferEncoding(const std::vector<uint8_t>& Buffer, TEncoding*& Encoding,
                                    TEncoding* DefaultEncoding = nullptr);

    static std::vector<uint8_t> Convert(const TEncoding* Source, const TEncoding* Destination,
                                        const std::vector<uint8_t>& Bytes);
};

// Chooses the 8-bit code page behind TEncoding::Default() by iconv name ("CP1251",
// "ISO-8859-15", ...). Raises EEncodingError for a name iconv does not know or for a
// code page that is not 8-bit.
void SetDefaultCodePage(const String& Name);
String DefaultCodePageName();

// True when Bytes is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF, nothing cut off at the end).
bool IsValidUtf8(const uint8_t* Bytes, size_t Count);

// A memory stream seen as text in one encoding (UTF-8 when none is given).
class TStringStream : public TMemoryStream {
  public:
    TStringStream();
    explicit TStringStream(const String& Text, TEncoding* Encoding = nullptr);
    explicit TStringStream(const std::vector<uint8_t>& Bytes, TEncoding* Encoding = nullptr);
    ~TStringStream() override;

    // All the bytes decoded with the stream's encoding, whatever the position.
    String DataString();
    TEncoding* Encoding() const { return fEncoding; }

    // Reads up to Count bytes from the position and decodes them.
    String ReadString(int64_t Count);
    // Encodes Text and writes it at the position.
    void WriteString(const String& Text);

  private:
    void SetEncoding(TEncoding* Encoding);
    TEncoding* fEncoding = nullptr;
    std::unique_ptr<TEncoding> fOwnedEncoding;
};

}  // namespace kesto
