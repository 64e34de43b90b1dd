/*
 * Backs the library's exceptions, text conversion, integer parsing and formatting, ASCII and
 * Unicode case mapping and the tick clock. Text is held as UTF-16 code units, and the two UTF
 * converters replace malformed input with U+FFFD instead of failing. The integer parsers share one
 * range-checked routine, and the throwing variants build their message with FormatMsg and raise
 * EConvertError. The plain case functions touch ASCII letters only, while the Ansi and Char
 * versions ask ICU for mappings outside ASCII. Apart from the exception objects no state is kept
 * here.
 */
#include "platform/rtl/SysUtils.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <chrono>
#include <climits>

namespace kesto {

// Msg is moved from first, so the UTF-8 copy has to be built from fMessage. This relies on
// fMessage being declared before fUtf8, since members initialise in declaration order.
Exception::Exception(String Msg) : fMessage(std::move(Msg)), fUtf8(StringToUtf8(fMessage)) {}

// A null pointer gives an empty message. fUtf8 keeps the bytes as passed, while fMessage holds
// their decoded form with U+FFFD for malformed sequences.
Exception::Exception(const char* Utf8Msg)
    : fMessage(Utf8ToString(Utf8Msg ? Utf8Msg : "")), fUtf8(Utf8Msg ? Utf8Msg : "") {}

// Both forms change together so that what() and Message() agree. A pointer obtained earlier from
// what() must not be used after this call.
void Exception::SetMessage(const String& Msg) {
    fMessage = Msg;
    fUtf8 = StringToUtf8(Msg);
}

String Utf8ToString(std::string_view s) {
    String out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    // Bounds-checked test for a 10xxxxxx byte, so a sequence cut off by the end of the input is
    // treated as malformed and never read past.
    auto cont = [&](size_t k) { return k < n && (static_cast<uint8_t>(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        uint32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0 && b >= 0xC2 && cont(i + 1)) {
            // Lead bytes C0 and C1 are refused above because they could only encode values below
            // 0x80 in overlong form.
            cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3F);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<uint8_t>(s[i + 2]) & 0x3F);
            len = 3;
            // Overlong forms and encoded surrogates become one U+FFFD for the whole three bytes.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((b & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<uint8_t>(s[i + 3]) & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        } else {
            // Only one byte is consumed, so decoding resynchronises at the next one: the truncated
            // pair E2 82 yields two U+FFFD.
            cp = 0xFFFD;
            len = 1;
        }
        if (cp >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, whose top bits 0x3D give D83D
            // and low ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<Char>(cp));
        }
        i += len;
    }
    return out;
}

std::string StringToUtf8(StringView s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The inverse of the split in Utf8ToString: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment skips the trail unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // For example U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// %s and %d are treated alike, as each argument is already text. Inserted text is not scanned
// again, a placeholder without an argument stays as written, and surplus arguments are ignored.
String FormatMsg(StringView Pattern, std::initializer_list<String> Args) {
    String out;
    auto arg = Args.begin();
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == u'%' && i + 1 < Pattern.size()) {
            Char k = Pattern[i + 1];
            if (k == u'%') {
                out.push_back(u'%');
                ++i;
                continue;
            }
            if ((k == u's' || k == u'd') && arg != Args.end()) {
                out += *arg++;
                ++i;
                continue;
            }
        }
        out.push_back(Pattern[i]);
    }
    return out;
}

String UIntToStr(uint64_t v) {
    // The largest 64-bit value has 20 digits, so 24 units suffice. Digits are produced lowest
    // first and copied out backwards; the do loop makes zero print as "0".
    Char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<Char>(u'0' + v % 10);
        v /= 10;
    } while (v);
    String out;
    out.reserve(n);
    while (n) out.push_back(buf[--n]);
    return out;
}

String IntToStr(int64_t v) {
    if (v >= 0) return UIntToStr(static_cast<uint64_t>(v));
    String s(1, u'-');
    // Negating v + 1 avoids overflow for the lowest int64_t, whose magnitude does not fit the
    // signed type. For -5 this is 4 + 1.
    s += UIntToStr(static_cast<uint64_t>(-(v + 1)) + 1);
    return s;
}

namespace {
// Optional sign, then decimal digits or a '$'/"0x" hexadecimal number. Hexadecimal
// 32-bit values may use the full unsigned range and read back as their signed value.
bool ParseInt(StringView t, int64_t lo, int64_t hi, int64_t& out) {
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        neg = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, a lone sign or a bare prefix is not a number.
    if (i >= t.size()) return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        Char c = t[i];
        unsigned d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return false;
        // Tests before multiplying, so v * base + d cannot wrap.
        if (v > (UINT64_MAX - d) / base) return false;
        v = v * base + d;
    }
    // Magnitude of lo computed without overflow: INT32_MIN gives 2147483647 + 1 = 2147483648.
    const uint64_t negLimit = static_cast<uint64_t>(-(lo + 1)) + 1;
    if (neg) {
        if (v > negLimit) return false;
        // Subtracting one first lets a magnitude of 2^63 reach INT64_MIN without signed overflow;
        // zero is split off because v - 1 would wrap.
        out = v == 0 ? 0 : -static_cast<int64_t>(v - 1) - 1;
        return true;
    }
    if (v <= static_cast<uint64_t>(hi)) {
        out = static_cast<int64_t>(v);
        return true;
    }
    // Only the 32-bit range gets this reading: "$FFFFFFFF" gives -1, while decimal 4294967295 is
    // refused.
    if (base == 16 && hi == INT32_MAX && v <= UINT32_MAX) {
        out = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    return false;
}
}  // namespace

// Value is left untouched on failure.
bool TryStrToInt(StringView Text, int32_t& Value) {
    int64_t v;
    if (!ParseInt(Text, INT32_MIN, INT32_MAX, v)) return false;
    Value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(StringView Text) {
    int32_t v;
    if (!TryStrToInt(Text, v)) throw EConvertError(FormatMsg(rtlmsg::InvalidInteger, {String(Text)}));
    return v;
}

int64_t StrToInt64(StringView Text) {
    int64_t v;
    if (!ParseInt(Text, INT64_MIN, INT64_MAX, v))
        throw EConvertError(FormatMsg(rtlmsg::InvalidInteger, {String(Text)}));
    return v;
}

int32_t StrToIntDef(StringView Text, int32_t Default) {
    int32_t v;
    return TryStrToInt(Text, v) ? v : Default;
}

String UpperCase(StringView t) {
    String s(t);
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    return s;
}

String LowerCase(StringView t) {
    String s(t);
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    return s;
}

String Trim(StringView t) {
    // The bounds meet on an all-blank text, which gives an empty string.
    size_t b = 0, e = t.size();
    while (b < e && t[b] <= u' ') ++b;
    while (e > b && t[e - 1] <= u' ') --e;
    return String(t.substr(b, e - b));
}

// Letters are folded to upper case, so '_' (0x5F) sorts after them. When one text is a prefix of
// the other, the shorter comes first.
int CompareText(StringView a, StringView b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        Char x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<Char>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<Char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareStr(StringView a, StringView b) {
    int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

size_t StrLen(PCChar p) {
    if (!p) return 0;
    size_t n = 0;
    while (p[n]) ++n;
    return n;
}

uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits, which wrap after about 49.7 days; take differences with TicksBetween
// rather than comparing values.
uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

Char CharUpper(Char c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c;
    // Half of a pair has no case of its own; whole pairs are handled in CharUpperBuff.
    if (U16_IS_SURROGATE(c)) return c;
    UChar32 u = u_toupper(c);
    // A mapping that does not fit one code unit is dropped and the character kept.
    return u <= 0xFFFF ? static_cast<Char>(u) : c;
}

Char CharLower(Char c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
    if (U16_IS_SURROGATE(c)) return c;
    UChar32 u = u_tolower(c);
    return u <= 0xFFFF ? static_cast<Char>(u) : c;
}

void CharUpperBuff(PChar p, size_t len) {
    if (!p) return;
    for (size_t i = 0; i < len; ++i) {
        Char c = p[i];
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z') p[i] = static_cast<Char>(c - 32);
        } else if (U16_IS_LEAD(c) && i + 1 < len && U16_IS_TRAIL(p[i + 1])) {
            // A supplementary code point maps only to one of the same length.
            UChar32 cp = U16_GET_SUPPLEMENTARY(c, p[i + 1]);
            UChar32 up = u_toupper(cp);
            // The pair is rewritten only if the result needs a pair too, as with U+10428 to
            // U+10400, so the length holds.
            if (up > 0xFFFF) {
                p[i] = U16_LEAD(up);
                p[i + 1] = U16_TRAIL(up);
            }
            // Steps over the trail unit, which was handled with its lead.
            ++i;
        } else {
            p[i] = CharUpper(c);
        }
    }
}

void CharUpperZ(PChar p) {
    if (p) CharUpperBuff(p, StrLen(p));
}

String AnsiUpperCase(StringView t) {
    String s(t);
    CharUpperBuff(s.data(), s.size());
    return s;
}

// Same pair handling as CharUpperBuff, applied to a copy; unpaired surrogates pass through
// CharLower unchanged.
String AnsiLowerCase(StringView t) {
    String s(t);
    for (size_t i = 0; i < s.size(); ++i) {
        if (U16_IS_LEAD(s[i]) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
            UChar32 lo = u_tolower(U16_GET_SUPPLEMENTARY(s[i], s[i + 1]));
            if (lo > 0xFFFF) {
                s[i] = U16_LEAD(lo);
                s[i + 1] = U16_TRAIL(lo);
            }
            ++i;
        } else {
            s[i] = CharLower(s[i]);
        }
    }
    return s;
}

}  // namespace kesto
