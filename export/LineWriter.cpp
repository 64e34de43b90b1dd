#include "export/LineWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kesto {

static_assert(std::endian::native == std::endian::little, "UTF-16 LE is copied as it is in memory");

namespace {

// What is collected goes to the stream once it reaches this size, at the end of a line.
constexpr size_t kFlushBytes = size_t(1) << 20;
// Code units encoded at a time.
constexpr size_t kSliceUnits = size_t(1) << 16;

constexpr bool IsHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the UTF-8 form of code point c at d; returns the end.
inline char* PutCodePoint(char* d, uint32_t c) {
    if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
        *d++ = char(0xF0 | (c >> 18));
        *d++ = char(0x80 | ((c >> 12) & 0x3F));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *d++ = char(0x80 | (c & 0x3F));
    return d;
}

// Copies eight ASCII code units at T as bytes to d; false (nothing copied) when one of
// them is not ASCII.
inline bool PutEightAscii(char* d, PCChar T) {
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x80)), _mm_setzero_si128())) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
    return true;
#else
    (void)d;
    (void)T;
    return false;
#endif
}

// The UTF-8 form of T at d (at most three bytes per code unit); a high surrogate at the
// very end is left to the caller in High. Returns the end.
char* PutUtf8(char* d, PCChar T, size_t n, Char& High) {
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && PutEightAscii(d, T + i)) {
            d += 8;
            i += 8;
            continue;
        }
        uint32_t c = T[i];
        if (c < 0x80) {
            *d++ = char(c);
            ++i;
            continue;
        }
        if (IsHigh(c)) {
            if (i + 1 == n) {
                High = Char(c);
                return d;
            }
            if (IsLow(T[i + 1])) {
                d = PutCodePoint(d, 0x10000 + ((c - 0xD800) << 10) + (uint32_t(T[i + 1]) - 0xDC00));
                i += 2;
                continue;
            }
            c = 0xFFFD;
        } else if (IsLow(c)) {
            c = 0xFFFD;
        }
        d = PutCodePoint(d, c);
        ++i;
    }
    return d;
}

// The RTF form of T at d (at most nine bytes per code unit). Returns the end.
char* PutRtf(char* d, PCChar T, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 <= n && PutEightAscii(d, T + i)) {
            d += 8;
            i += 7;
            continue;
        }
        Char c = T[i];
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        *d++ = '\\';
        *d++ = 'u';
        int32_t N = c > 32767 ? int32_t(c) - 65536 : int32_t(c);
        d = std::to_chars(d, d + 6, N).ptr;
        *d++ = '?';
    }
    return d;
}

// Grows S by up to Most bytes, lets Put write them and keeps what it wrote.
template <typename F>
void AppendUpTo(std::string& S, size_t Most, F Put) {
    const size_t At = S.size();
    S.resize(At + Most);
    char* End = Put(S.data() + At);
    S.resize(size_t(End - S.data()));
}

}  // namespace

void AppendUtf8(std::string& Out, StringView Text) {
    Char High = 0;
    AppendUpTo(Out, Text.size() * 3, [&](char* d) { return PutUtf8(d, Text.data(), Text.size(), High); });
    if (High) AppendUpTo(Out, 3, [](char* d) { return PutCodePoint(d, 0xFFFD); });
}

void AppendRtfLineBytes(std::string& Out, StringView Text) {
    AppendUpTo(Out, Text.size() * 9, [&](char* d) { return PutRtf(d, Text.data(), Text.size()); });
}

TksLineWriter::TksLineWriter(TStream* Stream, TStrings* List, TksLineEncoding Encoding)
    : fStream(Stream), fList(List), fEncoding(Encoding), fDirect(Stream && !List) {
    if (fStream) Grow(kFlushBytes + kFlushBytes / 4);
}

void TksLineWriter::Grow(size_t Count) {
    const size_t Capacity = std::max(fSize + Count, fCapacity * 2);
    auto Bytes = std::make_unique_for_overwrite<char[]>(Capacity);
    if (fSize) std::memcpy(Bytes.get(), fBytes.get(), fSize);
    fBytes = std::move(Bytes);
    fCapacity = Capacity;
}

template <typename F>
void TksLineWriter::Put(size_t Most, F Write) {
    char* d = Room(Most);
    fSize = size_t(Write(d) - fBytes.get());
}

void TksLineWriter::Widen(std::string_view Markup) {
    Put(Markup.size() * 2, [&](char* d) {
        for (char c : Markup) {
            *d++ = c;
            *d++ = 0;
        }
        return d;
    });
}

void TksLineWriter::EndSurrogate() {
    fHigh = 0;
    Put(3, [](char* d) { return PutCodePoint(d, 0xFFFD); });
}

void TksLineWriter::EncodeUtf8(PCChar Text, size_t Length) {
    if (fHigh && Length > 0) {
        if (IsLow(Text[0])) {
            const uint32_t c = 0x10000 + ((uint32_t(fHigh) - 0xD800) << 10) + (uint32_t(Text[0]) - 0xDC00);
            fHigh = 0;
            Put(4, [c](char* d) { return PutCodePoint(d, c); });
            ++Text;
            --Length;
        } else {
            EndSurrogate();
        }
    }
    Put(Length * 3, [&](char* d) { return PutUtf8(d, Text, Length, fHigh); });
}

void TksLineWriter::EncodeRtf(PCChar Text, size_t Length) {
    Put(Length * 9, [&](char* d) { return PutRtf(d, Text, Length); });
}

void TksLineWriter::EncodeSlice(PCChar Text, size_t Length) {
    switch (fEncoding) {
        case TksLineEncoding::Utf8: EncodeUtf8(Text, Length); break;
        case TksLineEncoding::RtfAscii: EncodeRtf(Text, Length); break;
        case TksLineEncoding::Utf16LE:
            Put(Length * sizeof(Char), [&](char* d) {
                std::memcpy(d, Text, Length * sizeof(Char));
                return d + Length * sizeof(Char);
            });
            break;
    }
}

// In slices, so that a very long line (a minified file) neither reserves room for its
// worst case at once nor waits whole in memory for its end.
void TksLineWriter::Encode(PCChar Text, size_t Length) {
    while (Length > 0) {
        const size_t n = std::min(Length, kSliceUnits);
        EncodeSlice(Text, n);
        Text += n;
        Length -= n;
        if (fStream && fSize >= kFlushBytes) Flush();
    }
}

void TksLineWriter::EndLine() {
    if (!fDirect) {
        if (fList) fList->Add(fLine);
        if (fStream) Encode(fLine.data(), fLine.size());
        fLine.clear();
    }
    if (!fStream) return;
    if (fHigh) EndSurrogate();
    const bool Wide = fEncoding == TksLineEncoding::Utf16LE;
    Put(4, [Wide](char* d) {
        std::memcpy(d, Wide ? "\r\0\n\0" : "\r\n", Wide ? 4 : 2);
        return d + (Wide ? 4 : 2);
    });
    if (fSize >= kFlushBytes) Flush();
}

void TksLineWriter::Flush() {
    if (!fStream || fSize == 0) return;
    fStream->WriteBuffer(fBytes.get(), int64_t(fSize));
    fSize = 0;
}

}  // namespace kesto
