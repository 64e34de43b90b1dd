/*
 * Converts between the program's UTF-16 text and bytes in UTF-8, UTF-16, 8-bit code pages and the
 * other character sets iconv knows. MakeEncoding turns a name into an encoding object: built-in
 * ones come first, then a lookup table drawn from iconv where one byte is one character, and
 * otherwise iconv itself. Encode and Decode append to their output, and input they cannot convert
 * is replaced there instead of raising an error. Shared instances live as long as the program, and
 * the default code page can be switched while other threads read it. The string stream at the end
 * stores its text through one of these encodings.
 */
#include "platform/rtl/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace kesto {

namespace {

constexpr Char kReplacement = 0xFFFD;
// Compared with an encoding's byte order to choose between a plain memory copy and byte-by-byte
// work.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

inline bool IsLead(Char c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsTrail(Char c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// The mask keeps the top five bits, which are the same for the whole range 0xD800 to 0xDFFF, so
// lead and trail units both match.
inline bool IsSurrogate(Char c) {
    return (c & 0xF800) == 0xD800;
}

[[noreturn]] void InvalidCodePage(const String& Name) {
    throw EEncodingError(FormatMsg(u"Invalid code page (%s)", {Name}));
}

// Upper-case ASCII letters and digits only, so "windows-1252", "CP_1252" and "Windows 1252"
// compare alike.
std::string NormalizeName(const String& Name) {
    std::string out;
    for (Char c : Name) {
        if (c >= u'a' && c <= u'z')
            out.push_back(static_cast<char>(c - 32));
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out.push_back(static_cast<char>(c));
    }
    return out;
}

struct TCodePageName {
    int CodePage;
    const char* IconvName;
};

// Windows code-page numbers of the common iconv code pages. The first entry of a number is
// the name used to open it.
constexpr TCodePageName kCodePages[] = {
    {1250, "CP1250"},       {1251, "CP1251"},       {1252, "CP1252"},       {1253, "CP1253"},
    {1254, "CP1254"},       {1255, "CP1255"},       {1256, "CP1256"},       {1257, "CP1257"},
    {1258, "CP1258"},       {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28600, "ISO-8859-10"}, {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"}, {28605, "ISO-8859-15"}, {28606, "ISO-8859-16"}, {437, "CP437"},
    {737, "CP737"},         {775, "CP775"},         {850, "CP850"},         {852, "CP852"},
    {855, "CP855"},         {857, "CP857"},         {860, "CP860"},         {861, "CP861"},
    {862, "CP862"},         {863, "CP863"},         {864, "CP864"},         {865, "CP865"},
    {866, "CP866"},         {869, "CP869"},         {874, "CP874"},         {932, "CP932"},
    {932, "SHIFT_JIS"},     {932, "SJIS"},          {936, "CP936"},         {936, "GBK"},
    {949, "CP949"},         {950, "CP950"},         {950, "BIG5"},          {20866, "KOI8-R"},
    {21866, "KOI8-U"},      {10000, "MACINTOSH"},   {51932, "EUC-JP"},      {51949, "EUC-KR"},
    {54936, "GB18030"},     {50220, "ISO-2022-JP"}, {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {1252, "WINDOWS-1252"}, {1250, "WINDOWS-1250"}, {1251, "WINDOWS-1251"}, {1253, "WINDOWS-1253"},
    {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"}, {1256, "WINDOWS-1256"}, {1257, "WINDOWS-1257"},
    {1258, "WINDOWS-1258"}, {28591, "LATIN1"},
};

// Both sides are normalised, so "iso_8859-1" and the table's "ISO-8859-1" meet as "ISO88591". The
// result is 0 for a name the table lacks, and an encoding built from such a name reports code page
// 0.
int CodePageOfName(const std::string& Normalized) {
    for (const auto& e : kCodePages)
        if (NormalizeName(Utf8ToString(e.IconvName)) == Normalized) return e.CodePage;
    return 0;
}

// ---------------------------------------------------------------------------------------
// UTF-8

class TUTF8Encoding final : public TEncoding {
  public:
    // The counting pass and the writing pass must sort units into the same cases. The second
    // writes through a bare pointer with no bounds check, so a length counted too small would
    // overrun the buffer.
    void Encode(StringView Text, std::vector<uint8_t>& Out) const override {
        const Char* s = Text.data();
        const size_t n = Text.size();
        // First pass: the exact size, so the output is allocated once.
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            Char c = s[i];
            if (c < 0x80)
                bytes += 1;
            else if (c < 0x800)
                bytes += 2;
            else if (IsLead(c) && i + 1 < n && IsTrail(s[i + 1])) {
                bytes += 4;
                // The pair's trail unit is consumed together with its lead, otherwise it would be
                // counted again as a lone surrogate.
                ++i;
            } else
                bytes += 3;  // a lone surrogate is written as U+FFFD
        }
        // Whatever Out already holds is kept, and the new bytes go after it.
        size_t base = Out.size();
        Out.resize(base + bytes);
        uint8_t* o = Out.data() + base;
        for (size_t i = 0; i < n; ++i) {
            uint32_t c = s[i];
            if (c < 0x80) {
                *o++ = static_cast<uint8_t>(c);
            } else if (c < 0x800) {
                *o++ = static_cast<uint8_t>(0xC0 | (c >> 6));
                *o++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
            } else if (IsSurrogate(static_cast<Char>(c))) {
                if (IsLead(static_cast<Char>(c)) && i + 1 < n && IsTrail(s[i + 1])) {
                    // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600, written as F0 9F 98 80.
                    uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
                    ++i;
                    *o++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
                    *o++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
                    *o++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
                } else {
                    *o++ = 0xEF;
                    *o++ = 0xBF;
                    *o++ = 0xBD;
                }
            } else {
                *o++ = static_cast<uint8_t>(0xE0 | (c >> 12));
                *o++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
            }
        }
    }

    // Ill-formed input: each maximal subpart of a broken sequence becomes one U+FFFD
    // (the Unicode standard's recommended practice).
    void Decode(const uint8_t* p, size_t n, String& Out) const override {
        size_t base = Out.size();
        // One to three bytes give one unit, four give two, and each replacement uses up at least
        // one byte, so the unchecked writes below fit.
        Out.resize(base + n);  // never more units than bytes
        Char* o = Out.data() + base;
        size_t i = 0;
        while (i < n) {
            // ASCII runs eight bytes at a time.
            while (i + 8 <= n) {
                // Copying into a local avoids an unaligned read.
                uint64_t w;
                std::memcpy(&w, p + i, 8);
                // The mask picks the top bit of each byte; a set bit means at least one byte is
                // not ASCII. The slow path then handles a single character before this fast loop
                // is tried again.
                if (w & 0x8080808080808080ull) break;
                for (int k = 0; k < 8; ++k) o[k] = p[i + k];
                o += 8;
                i += 8;
            }
            if (i >= n) break;
            uint8_t b = p[i];
            if (b < 0x80) {
                *o++ = b;
                ++i;
                continue;
            }
            // The bounds test comes first, so a sequence cut off by the end of the input counts as
            // broken and nothing past it is read.
            auto in = [&](size_t k, uint8_t lo, uint8_t hi) {
                return k < n && p[k] >= lo && p[k] <= hi;
            };
            // C0 and C1 are left out because they could only start overlong forms of ASCII; they
            // fall to the last branch. C3 A9 decodes to (3 << 6) | 0x29 = 0xE9.
            if (b >= 0xC2 && b <= 0xDF) {
                if (in(i + 1, 0x80, 0xBF)) {
                    *o++ = static_cast<Char>(((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
                    i += 2;
                } else {
                    *o++ = kReplacement;
                    i += 1;
                }
            } else if (b >= 0xE0 && b <= 0xEF) {
                // After E0 the second byte starts at A0 to shut out overlong forms, and after ED
                // it stops at 9F to shut out encoded surrogates. ED A0 80 therefore gives three
                // replacements, one for each byte.
                uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
                if (!in(i + 1, lo, hi)) {
                    *o++ = kReplacement;
                    i += 1;
                } else if (!in(i + 2, 0x80, 0xBF)) {
                    *o++ = kReplacement;
                    // The two bytes that were good so far share one replacement, and the byte that
                    // broke the sequence is looked at afresh: E2 82 41 gives U+FFFD and then "A".
                    i += 2;
                } else {
                    *o++ = static_cast<Char>(((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) |
                                             (p[i + 2] & 0x3Fu));
                    i += 3;
                }
            } else if (b >= 0xF0 && b <= 0xF4) {
                // After F0 the second byte starts at 90, since anything lower would fit in three
                // bytes. After F4 it stops at 8F, which keeps the result at or below U+10FFFF.
                uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
                if (!in(i + 1, lo, hi)) {
                    *o++ = kReplacement;
                    i += 1;
                } else if (!in(i + 2, 0x80, 0xBF)) {
                    *o++ = kReplacement;
                    i += 2;
                } else if (!in(i + 3, 0x80, 0xBF)) {
                    *o++ = kReplacement;
                    i += 3;
                } else {
                    uint32_t cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                                  ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
                    // The remaining 20 bits are split into two halves: 0x1F600 leaves 0xF600,
                    // which gives D83D and DE00.
                    cp -= 0x10000;
                    *o++ = static_cast<Char>(0xD800 + (cp >> 10));
                    *o++ = static_cast<Char>(0xDC00 + (cp & 0x3FF));
                    i += 4;
                }
            } else {
                *o++ = kReplacement;
                // Stray continuation bytes, C0, C1 and F5 upwards land here and are replaced one
                // at a time.
                i += 1;
            }
        }
        // Cuts off the room that multi-byte sequences did not need.
        Out.resize(static_cast<size_t>(o - Out.data()));
    }

    std::vector<uint8_t> GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
    int CodePage() const override { return 65001; }
    String EncodingName() const override { return u"UTF-8"; }
    bool IsSingleByte() const override { return false; }
    std::unique_ptr<TEncoding> Clone() const override { return std::make_unique<TUTF8Encoding>(); }
};

// ---------------------------------------------------------------------------------------
// UTF-16

class TUnicodeEncoding final : public TEncoding {
  public:
    explicit TUnicodeEncoding(bool BigEndian) : fBigEndian(BigEndian) {}

    // The text's code units go through as they are, a lone surrogate included: UTF-16
    // holds every unit the text can hold, so a text read and written again stays the same
    // in either byte order (as in the store's own UTF-16 form).
    void Encode(StringView Text, std::vector<uint8_t>& Out) const override {
        const size_t n = Text.size();
        size_t base = Out.size();
        Out.resize(base + 2 * n);
        uint8_t* o = Out.data() + base;
        const bool swap = fBigEndian == kLittleEndianHost;
        const Char* s = Text.data();
        if (!swap) {
            std::memcpy(o, s, n * 2);
            return;
        }
        for (size_t i = 0; i < n; ++i) Put(o + 2 * i, s[i], swap);
    }

    void Decode(const uint8_t* p, size_t n, String& Out) const override {
        // Five bytes make two units, and the odd byte left over adds one replacement.
        const size_t units = n / 2;
        size_t base = Out.size();
        Out.resize(base + units + (n & 1));
        Char* o = Out.data() + base;
        if (fBigEndian == kLittleEndianHost) {
            for (size_t i = 0; i < units; ++i)
                o[i] = static_cast<Char>((p[2 * i] << 8) | p[2 * i + 1]);
        } else {
            std::memcpy(o, p, units * 2);
        }
        if (n & 1) o[units] = kReplacement;  // a byte cut off at the end
    }

    std::vector<uint8_t> GetPreamble() const override {
        return fBigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    }
    int CodePage() const override { return fBigEndian ? 1201 : 1200; }
    String EncodingName() const override { return fBigEndian ? u"UTF-16BE" : u"UTF-16LE"; }
    bool IsSingleByte() const override { return false; }
    std::unique_ptr<TEncoding> Clone() const override {
        return std::make_unique<TUnicodeEncoding>(fBigEndian);
    }

  private:
    static void Put(uint8_t* o, Char c, bool swap) {
        if (swap) {
            o[0] = static_cast<uint8_t>(c >> 8);
            o[1] = static_cast<uint8_t>(c);
        } else {
            std::memcpy(o, &c, 2);
        }
    }
    bool fBigEndian;
};

// ---------------------------------------------------------------------------------------
// 8-bit code pages: a byte-to-character table and its inverse.

struct TSingleByteTables {
    // Must be filled for all 256 bytes before Finish is called, since the inverse table is derived
    // from it.
    Char ToChar[256];         // U+FFFD for a byte the code page leaves undefined
    int16_t FromChar[65536];  // the byte of a character, -1 when the code page lacks it

    void Finish() {
        std::fill(std::begin(FromChar), std::end(FromChar), int16_t(-1));
        // Counting down lets a lower byte overwrite a higher one with the same character.
        // Undefined bytes are skipped, so U+FFFD itself has no byte and is encoded as "?".
        for (int b = 255; b >= 0; --b)
            if (ToChar[b] != kReplacement)
                FromChar[ToChar[b]] = static_cast<int16_t>(b);  // lowest byte wins
    }
};

// The tables take about 128 KB and are constant once built, so clones share them instead of
// copying.
class TSingleByteEncoding final : public TEncoding {
  public:
    TSingleByteEncoding(String Name, int CodePage, std::shared_ptr<const TSingleByteTables> Tables)
        : fName(std::move(Name)), fCodePage(CodePage), fTables(std::move(Tables)) {}

    void Encode(StringView Text, std::vector<uint8_t>& Out) const override {
        const Char* s = Text.data();
        const size_t n = Text.size();
        size_t base = Out.size();
        // A unit yields at most one byte, so this is the upper limit; surrogate pairs make the
        // result shorter.
        Out.resize(base + n);
        uint8_t* o = Out.data() + base;
        const int16_t* from = fTables->FromChar;
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            Char c = s[i];
            // The inverse table has a slot for each 16-bit value, so no range check is needed.
            // Surrogates that it lacks come out as -1 like other characters without a byte.
            int16_t b = from[c];
            if (b >= 0) {
                o[k++] = static_cast<uint8_t>(b);
            } else {
                // One '?' per character: a surrogate pair is one character.
                if (IsLead(c) && i + 1 < n && IsTrail(s[i + 1])) ++i;
                o[k++] = '?';
            }
        }
        // "a" followed by a surrogate pair is three units but only two bytes, "a?".
        Out.resize(base + k);
    }

    void Decode(const uint8_t* p, size_t n, String& Out) const override {
        size_t base = Out.size();
        Out.resize(base + n);
        Char* o = Out.data() + base;
        const Char* t = fTables->ToChar;
        for (size_t i = 0; i < n; ++i) o[i] = t[p[i]];
    }

    std::vector<uint8_t> GetPreamble() const override { return {}; }
    int CodePage() const override { return fCodePage; }
    String EncodingName() const override { return fName; }
    bool IsSingleByte() const override { return true; }
    std::unique_ptr<TEncoding> Clone() const override {
        return std::make_unique<TSingleByteEncoding>(fName, fCodePage, fTables);
    }

  private:
    String fName;
    int fCodePage;
    std::shared_ptr<const TSingleByteTables> fTables;
};

// Built on the first call and shared afterwards; initialisation of a function-local static is
// thread-safe. Bytes from 0x80 up are undefined and decode to U+FFFD.
std::shared_ptr<const TSingleByteTables> AsciiTables() {
    static const std::shared_ptr<const TSingleByteTables> tables = [] {
        auto t = std::make_shared<TSingleByteTables>();
        for (int b = 0; b < 256; ++b) t->ToChar[b] = b < 0x80 ? static_cast<Char>(b) : kReplacement;
        t->Finish();
        return t;
    }();
    return tables;
}

// Windows-1252: Latin-1 with printable characters in 0x80-0x9F. Its five unassigned bytes
// stand for the C1 controls of the same number, so any byte survives a round trip.
std::shared_ptr<const TSingleByteTables> Windows1252Tables() {
    static const std::shared_ptr<const TSingleByteTables> tables = [] {
        static constexpr Char k80[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        auto t = std::make_shared<TSingleByteTables>();
        // Outside 0x80-0x9F the byte is the character's own number, so 0xE9 is U+00E9.
        for (int b = 0; b < 256; ++b)
            t->ToChar[b] = (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : static_cast<Char>(b);
        t->Finish();
        return t;
    }();
    return tables;
}

// ---------------------------------------------------------------------------------------
// iconv

const char* NativeUtf16() {
    // The byte order is spelled out because with plain "UTF-16" iconv may write a byte order mark
    // or expect one.
    return kLittleEndianHost ? "UTF-16LE" : "UTF-16BE";
}

// Owns one iconv descriptor. Copying is disabled because two owners would close the same
// descriptor twice.
class TIconv {
  public:
    TIconv(const char* To, const char* From) : fCd(::iconv_open(To, From)) {}
    ~TIconv() {
        if (Ok()) ::iconv_close(fCd);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    // iconv_open reports failure as -1 cast to the descriptor type, not as null.
    bool Ok() const { return fCd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return fCd; }

  private:
    iconv_t fCd;
};

// The table of an iconv code page when every byte on its own is one BMP character or
// undefined; null for multi-byte or stateful code pages.
std::shared_ptr<const TSingleByteTables> IconvSingleByteTables(const std::string& Name) {
    // Decodes each byte value separately and gives up at the first one that does not behave like a
    // single character.
    TIconv cd(NativeUtf16(), Name.c_str());
    if (!cd.Ok()) return nullptr;
    auto t = std::make_shared<TSingleByteTables>();
    // The converter is reset for each byte, so a shift state or a held-back letter from one byte
    // cannot colour the next.
    for (int b = 0; b < 256; ++b) {
        ::iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inp = &in;
        size_t inleft = 1;
        // Room for more than one unit, so that a byte producing several is noticed by the count
        // below instead of failing for lack of space.
        Char out[4];
        char* outp = reinterpret_cast<char*>(out);
        size_t outleft = sizeof out;
        size_t r = ::iconv(cd.Get(), &inp, &inleft, &outp, &outleft);
        if (r == static_cast<size_t>(-1)) {
            // EILSEQ means the code page has no character for this byte, which a table can
            // express.
            if (errno == EILSEQ) {
                t->ToChar[b] = kReplacement;
                continue;
            }
            return nullptr;  // an incomplete sequence: a multi-byte code page
        }
        // Some converters hold a letter back in case a combining mark follows; the flush
        // gives it. Exactly one BMP character per byte makes a table.
        ::iconv(cd.Get(), nullptr, nullptr, &outp, &outleft);
        // The count covers the conversion and the flush together: of 8 bytes, 6 left over means
        // one unit. A count of zero, as from a byte that only changes state, rules out a table
        // too.
        size_t produced = (sizeof out - outleft) / 2;
        if (produced != 1 || IsSurrogate(out[0])) return nullptr;
        t->ToChar[b] = out[0];
    }
    t->Finish();
    return t;
}

// Handles the code pages that do not fit a table. Each conversion opens its own descriptor, so no
// shift state leaks from one call into the next.
class TIconvEncoding final : public TEncoding {
  public:
    TIconvEncoding(String Name, std::string Native, int CodePage)
        : fName(std::move(Name)), fNative(std::move(Native)), fCodePage(CodePage) {}

    void Encode(StringView Text, std::vector<uint8_t>& Out) const override {
        TIconv cd(fNative.c_str(), NativeUtf16());
        if (!cd.Ok()) InvalidCodePage(fName);
        size_t base = Out.size();
        // Marks the end of the valid bytes. While converting, Out's size is only the available
        // room, and it is cut back to this at the end.
        size_t used = base;
        Out.resize(base + Text.size() * 2 + 16);
        const Char* s = Text.data();
        size_t i = 0, n = Text.size();
        // Converts as much as it can and returns 0, or the errno value that stopped it. A full
        // buffer is not an error: it is enlarged and the call repeated, with iconv having already
        // advanced the input pointer. The output pointer is worked out anew each round because
        // resizing may move the buffer.
        auto run = [&](char** inp, size_t* inleft) {
            for (;;) {
                char* outp = reinterpret_cast<char*>(Out.data() + used);
                size_t outleft = Out.size() - used;
                size_t r = ::iconv(cd.Get(), inp, inleft, &outp, &outleft);
                // Saved at once, before another call can overwrite errno.
                int err = errno;
                used = Out.size() - outleft;
                if (r != static_cast<size_t>(-1)) return 0;
                if (err == E2BIG) {
                    Out.resize(Out.size() * 2 + 16);
                    continue;
                }
                return err;
            }
        };
        while (i < n) {
            char* inp = reinterpret_cast<char*>(const_cast<Char*>(s + i));
            size_t inleft = (n - i) * 2;
            int err = run(&inp, &inleft);
            // iconv stops in front of the unit it could not convert: with ten units and 6 bytes
            // left, i becomes 7.
            i = n - inleft / 2;
            if (err == 0) break;
            // A character the code page cannot hold (or a lone surrogate): '?' in the
            // code page's own form and state.
            if (IsLead(s[i]) && i + 1 < n && IsTrail(s[i + 1])) ++i;
            // At least one unit is skipped after an error, so the loop is bound to finish. A
            // surrogate pair is skipped whole and yields a single "?".
            ++i;
            Char q = u'?';
            char* qp = reinterpret_cast<char*>(&q);
            size_t qleft = 2;
            run(&qp, &qleft);
        }
        // Null input makes iconv write what it still owes, such as the sequence that returns a
        // stateful code page like ISO-2022-JP to its initial state. It must come after the last
        // character and before the final resize.
        run(nullptr, nullptr);
        Out.resize(used);
    }

    void Decode(const uint8_t* p, size_t n, String& Out) const override {
        TIconv cd(NativeUtf16(), fNative.c_str());
        if (!cd.Ok()) InvalidCodePage(fName);
        size_t base = Out.size();
        // iconv counts output in bytes, hence the factors of two where this meets outleft.
        size_t used = base;  // in code units
        Out.resize(base + n + 8);
        size_t i = 0;
        while (i < n) {
            char* inp = reinterpret_cast<char*>(const_cast<uint8_t*>(p + i));
            size_t inleft = n - i;
            char* outp = reinterpret_cast<char*>(Out.data() + used);
            size_t outleft = (Out.size() - used) * 2;
            size_t r = ::iconv(cd.Get(), &inp, &inleft, &outp, &outleft);
            int err = errno;
            used = Out.size() - outleft / 2;
            i = n - inleft;
            if (r != static_cast<size_t>(-1)) break;
            // The bytes converted so far are kept, and i already points at the first one not yet
            // consumed, so the loop resumes there with more room.
            if (err == E2BIG) {
                Out.resize(Out.size() * 2 + 8);
                continue;
            }
            // The error may strike when the buffer is exactly full, so space for the replacement
            // is made first.
            if (used + 1 > Out.size()) Out.resize(Out.size() * 2 + 8);
            Out[used++] = kReplacement;
            if (err == EILSEQ) {
                // Only one byte is dropped, so decoding can pick up again at the very next one.
                ++i;
                continue;
            }
            break;  // EINVAL: cut off at the end
        }
        Out.resize(used);
    }

    std::vector<uint8_t> GetPreamble() const override { return {}; }
    int CodePage() const override { return fCodePage; }
    String EncodingName() const override { return fName; }
    // Makes SetDefaultCodePage refuse these encodings.
    bool IsSingleByte() const override { return false; }
    std::unique_ptr<TEncoding> Clone() const override {
        return std::make_unique<TIconvEncoding>(fName, fNative, fCodePage);
    }

  private:
    String fName;
    std::string fNative;
    int fCodePage;
};

// The built-in encodings are matched first and so do not depend on iconv's name list. Any other
// name must be known to iconv, or EEncodingError is raised.
std::unique_ptr<TEncoding> MakeEncoding(const String& Name) {
    std::string norm = NormalizeName(Name);
    if (norm == "UTF8") return std::make_unique<TUTF8Encoding>();
    // UTF-16 named without a byte order is taken as little-endian.
    if (norm == "UTF16LE" || norm == "UTF16" || norm == "UNICODE")
        return std::make_unique<TUnicodeEncoding>(false);
    if (norm == "UTF16BE" || norm == "UNICODEFFFE") return std::make_unique<TUnicodeEncoding>(true);
    if (norm == "ASCII" || norm == "USASCII")
        return std::make_unique<TSingleByteEncoding>(u"US-ASCII", 20127, AsciiTables());
    if (norm == "CP1252" || norm == "WINDOWS1252")
        return std::make_unique<TSingleByteEncoding>(u"windows-1252", 1252, Windows1252Tables());
    std::string native = StringToUtf8(Name);
    // iconv reads text after a slash as options such as //TRANSLIT, which would change how missing
    // characters are handled, and it may take an empty name as the locale's own character set.
    if (native.empty() || native.find('/') != std::string::npos) InvalidCodePage(Name);
    {
        // Encode and Decode need opposite directions, so both are tried now and a bad name fails
        // here, not at the first conversion.
        TIconv to(native.c_str(), NativeUtf16()), from(NativeUtf16(), native.c_str());
        if (!to.Ok() || !from.Ok()) InvalidCodePage(Name);
    }
    int cp = CodePageOfName(norm);
    // A table is preferred where one can be built, since conversion is then a plain lookup and the
    // encoding qualifies as a default code page.
    if (auto tables = IconvSingleByteTables(native))
        return std::make_unique<TSingleByteEncoding>(Name, cp, tables);
    return std::make_unique<TIconvEncoding>(Name, native, cp);
}

// ---------------------------------------------------------------------------------------
// Shared instances

struct TDefaultState {
    // Guards All and Name. Current is atomic so that Default() can read it without locking.
    std::mutex Lock;
    // Default() hands out bare pointers that callers may keep, so a replaced default has to stay
    // alive. Growth of the vector moves only the owning pointers, not the encodings.
    std::vector<std::unique_ptr<TEncoding>> All;  // every default so far; never freed
    std::atomic<TEncoding*> Current{nullptr};
    // The name as it was given to SetDefaultCodePage, which may differ from the encoding's own
    // EncodingName, as it does at the start.
    String Name = u"CP1252";

    TDefaultState() {
        All.push_back(
            std::make_unique<TSingleByteEncoding>(u"windows-1252", 1252, Windows1252Tables()));
        Current.store(All.back().get());
    }
};

TDefaultState& DefaultState() {
    static TDefaultState state;
    return state;
}

}  // namespace

std::vector<uint8_t> TEncoding::GetBytes(StringView Text) const {
    std::vector<uint8_t> out;
    Encode(Text, out);
    return out;
}

String TEncoding::GetString(const std::vector<uint8_t>& Bytes) const {
    return GetString(Bytes.data(), Bytes.size());
}

String TEncoding::GetString(const uint8_t* Bytes, size_t Count) const {
    String out;
    // Empty input never reaches Decode, so a null pointer with a count of zero is fine.
    if (Count > 0) Decode(Bytes, Count, out);
    return out;
}

// This and the other shared instances belong to the library; callers must not delete them.
TEncoding* TEncoding::UTF8() {
    static TUTF8Encoding instance;
    return &instance;
}

TEncoding* TEncoding::Unicode() {
    static TUnicodeEncoding instance(false);
    return &instance;
}

TEncoding* TEncoding::BigEndianUnicode() {
    static TUnicodeEncoding instance(true);
    return &instance;
}

TEncoding* TEncoding::ASCII() {
    static TSingleByteEncoding instance(u"US-ASCII", 20127, AsciiTables());
    return &instance;
}

TEncoding* TEncoding::Default() {
    // Pairs with the release store in SetDefaultCodePage, so a thread that sees a new pointer also
    // sees the finished encoding behind it.
    return DefaultState().Current.load(std::memory_order_acquire);
}

// Compares addresses, so a clone of a shared encoding does not count, while a former default still
// does. TStringStream relies on this to tell which pointers it may keep without cloning.
bool TEncoding::IsStandardEncoding(const TEncoding* Encoding) {
    if (!Encoding) return false;
    if (Encoding == UTF8() || Encoding == Unicode() || Encoding == BigEndianUnicode() ||
        Encoding == ASCII())
        return true;
    auto& st = DefaultState();
    std::lock_guard<std::mutex> g(st.Lock);
    for (const auto& e : st.All)
        if (e.get() == Encoding) return true;
    return false;
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(int CodePage) {
    switch (CodePage) {
        case 65001:
            return MakeEncoding(u"UTF-8");
        case 1200:
            return MakeEncoding(u"UTF-16LE");
        case 1201:
            return MakeEncoding(u"UTF-16BE");
        case 20127:
            return MakeEncoding(u"US-ASCII");
        default:
            break;
    }
    if (CodePage <= 0) InvalidCodePage(IntToStr(CodePage));
    // The first entry with the number decides the name: 932 is opened as "CP932", not as
    // "SHIFT_JIS".
    for (const auto& e : kCodePages)
        if (e.CodePage == CodePage) {
            auto enc = MakeEncoding(Utf8ToString(e.IconvName));
            return enc;
        }
    // iconv knows more pages than the table, so an unlisted number is tried as "CP" plus the
    // number. The error is caught and raised again so that its message shows the number the caller
    // passed.
    try {
        return MakeEncoding(u"CP" + IntToStr(CodePage));
    } catch (const EEncodingError&) {
        InvalidCodePage(IntToStr(CodePage));
    }
}

std::unique_ptr<TEncoding> TEncoding::GetEncoding(const String& Name) {
    return MakeEncoding(Name);
}

// Returns how many bytes of byte order mark the caller should skip. An encoding passed in is kept
// and only its own mark is looked for; with null, the mark chooses the encoding.
size_t TEncoding::GetBufferEncoding(const uint8_t* Buffer, size_t Count, TEncoding*& Encoding,
                                    TEncoding* DefaultEncoding) {
    auto starts = [&](const std::vector<uint8_t>& mark) {
        // The length is checked before the comparison, so a buffer shorter than the mark is not
        // read past its end. Encodings without a mark never match.
        return !mark.empty() && Count >= mark.size() &&
               std::memcmp(Buffer, mark.data(), mark.size()) == 0;
    };
    if (Encoding) {
        std::vector<uint8_t> mark = Encoding->GetPreamble();
        return starts(mark) ? mark.size() : 0;
    }
    for (TEncoding* e : {UTF8(), Unicode(), BigEndianUnicode()}) {
        std::vector<uint8_t> mark = e->GetPreamble();
        if (starts(mark)) {
            Encoding = e;
            return mark.size();
        }
    }
    // With no mark found, Encoding still leaves here set, either to the caller's fallback or to
    // the current default.
    Encoding = DefaultEncoding ? DefaultEncoding : Default();
    return 0;
}

size_t TEncoding::GetBufferEncoding(const std::vector<uint8_t>& Buffer, TEncoding*& Encoding,
                                    TEncoding* DefaultEncoding) {
    return GetBufferEncoding(Buffer.data(), Buffer.size(), Encoding, DefaultEncoding);
}

std::vector<uint8_t> TEncoding::Convert(const TEncoding* Source, const TEncoding* Destination,
                                        const std::vector<uint8_t>& Bytes) {
    if (!Source || !Destination) throw EInvalidArgument(u"Convert needs two encodings");
    // The text passes through UTF-16, and preambles are neither added nor removed: a UTF-8 mark in
    // the source is decoded to U+FEFF like any other character.
    return Destination->GetBytes(Source->GetString(Bytes));
}

void SetDefaultCodePage(const String& Name) {
    // The encoding is built and checked before the lock is taken, so a bad name raises an error
    // and leaves the current default in place.
    std::unique_ptr<TEncoding> enc = MakeEncoding(Name);
    if (!enc->IsSingleByte())
        throw EEncodingError(FormatMsg(u"Code page %s is not an 8-bit code page", {Name}));
    auto& st = DefaultState();
    std::lock_guard<std::mutex> g(st.Lock);
    st.All.push_back(std::move(enc));
    st.Name = Name;
    // Stored last, once the list owns the encoding, because readers do not take the lock.
    st.Current.store(st.All.back().get(), std::memory_order_release);
}

String DefaultCodePageName() {
    auto& st = DefaultState();
    // The name is copied under the lock, as another thread may be assigning it.
    std::lock_guard<std::mutex> g(st.Lock);
    return st.Name;
}

// Accepts the sequences that TUTF8Encoding::Decode converts without a replacement; the byte ranges
// in both must stay in step. Empty input is valid.
bool IsValidUtf8(const uint8_t* p, size_t n) {
    size_t i = 0;
    auto in = [&](size_t k, uint8_t lo, uint8_t hi) { return k < n && p[k] >= lo && p[k] <= hi; };
    while (i < n) {
        while (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (!in(i + 1, 0x80, 0xBF)) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // The narrower second-byte ranges refuse overlong forms after E0 and surrogates after
            // ED.
            if (!in(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) ||
                !in(i + 2, 0x80, 0xBF))
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // Here they refuse overlong forms after F0 and values above U+10FFFF after F4.
            if (!in(i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) ||
                !in(i + 2, 0x80, 0xBF) || !in(i + 3, 0x80, 0xBF))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream() {
    // Null selects UTF-8.
    SetEncoding(nullptr);
}

TStringStream::TStringStream(const String& Text, TEncoding* Encoding) {
    SetEncoding(Encoding);
    // The encoding must be set before this line uses it. No preamble is written.
    fEncoding->Encode(Text, Bytes());
}

TStringStream::TStringStream(const std::vector<uint8_t>& Data, TEncoding* Encoding) {
    SetEncoding(Encoding);
    Bytes() = Data;
}

TStringStream::~TStringStream() = default;

// Shared encodings are kept by pointer because they are never freed. Any other is cloned, so the
// caller may destroy its own copy while the stream lives on.
void TStringStream::SetEncoding(TEncoding* Encoding) {
    if (!Encoding) Encoding = TEncoding::UTF8();
    if (TEncoding::IsStandardEncoding(Encoding)) {
        fEncoding = Encoding;
    } else {
        fOwnedEncoding = Encoding->Clone();
        fEncoding = fOwnedEncoding.get();
    }
}

String TStringStream::DataString() {
    // Decodes all the bytes, regardless of the current position.
    return fEncoding->GetString(Bytes());
}

// Count is in bytes, not characters, and is cut to what remains. A read that ends inside a
// character yields a replacement: one byte of the UTF-8 pair C3 A9 gives U+FFFD.
String TStringStream::ReadString(int64_t Count) {
    int64_t left = Size() - Position();
    if (Count > left) Count = left;
    if (Count <= 0) return String();
    std::vector<uint8_t> buf(static_cast<size_t>(Count));
    int64_t got = Read(buf.data(), Count);
    return fEncoding->GetString(buf.data(), static_cast<size_t>(got));
}

void TStringStream::WriteString(const String& Text) {
    std::vector<uint8_t> buf = fEncoding->GetBytes(Text);
    // Empty text writes nothing, and no preamble is added.
    if (!buf.empty()) WriteBuffer(buf.data(), static_cast<int64_t>(buf.size()));
}

}  // namespace kesto
