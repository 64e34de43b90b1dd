// How a writer assembles its document: line by line, either as strings for a list or
// straight into the bytes of a stream, encoded on the way. Markup is appended as ASCII and
// text as UTF-16 code units; the encoding decides what the code units become in a stream,
// so a document goes from the text to its bytes in one pass, without a string per line.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace kesto {

enum class TksLineEncoding : uint8_t {
    Utf8,     // a lone surrogate becomes U+FFFD
    Utf16LE,  // two bytes per code unit
    RtfAscii  // ASCII as it is, every other code unit as \uN? (N signed)
};

class TksLineWriter {
public:
    // Either Stream or List may be null. Lines end in CR LF in a stream and are added
    // unchanged to a list.
    TksLineWriter(TStream* Stream, TStrings* List, TksLineEncoding Encoding);
    TksLineWriter(const TksLineWriter&) = delete;
    TksLineWriter& operator=(const TksLineWriter&) = delete;

    // ASCII markup.
    void Ascii(std::string_view Markup) {
        if (Markup.empty()) return;  // nothing comes between a pending surrogate's halves
        if (fDirect) {
            if (fHigh) EndSurrogate();
            if (fEncoding == TksLineEncoding::Utf16LE) {
                Widen(Markup);
            } else {
                char* d = Room(Markup.size());
                std::memcpy(d, Markup.data(), Markup.size());
                fSize += Markup.size();
            }
        } else {
            fLine.append(Markup.begin(), Markup.end());
        }
    }
    // Text code units [Text, Text + Length).
    void Text(PCChar Text, size_t Length) {
        if (fDirect)
            Encode(Text, Length);
        else
            fLine.append(Text, Length);
    }
    void Text(StringView S) { Text(S.data(), S.size()); }
    // Ends the line being assembled.
    void EndLine();
    // Hands what is collected to the stream; a writer calls it at the end of its document.
    void Flush();

private:
    // Space for Count more bytes at the end of what is collected (not yet counted).
    char* Room(size_t Count) {
        if (fCapacity - fSize < Count) Grow(Count);
        return fBytes.get() + fSize;
    }
    void Grow(size_t Count);
    // Lets Write put at most Most bytes at the end and keeps what it wrote (Write returns
    // the end).
    template <typename F>
    void Put(size_t Most, F Write);
    void Widen(std::string_view Markup);
    void Encode(PCChar Text, size_t Length);
    void EncodeSlice(PCChar Text, size_t Length);
    void EncodeUtf8(PCChar Text, size_t Length);
    void EncodeRtf(PCChar Text, size_t Length);
    void EndSurrogate();

    TStream* fStream;
    TStrings* fList;
    TksLineEncoding fEncoding;
    // Without a list the line goes straight into the stream's bytes.
    bool fDirect;
    // A high surrogate whose low half may still follow (UTF-8 only).
    Char fHigh = 0;
    String fLine;
    // The stream's bytes not written yet; uninitialised beyond fSize.
    std::unique_ptr<char[]> fBytes;
    size_t fSize = 0;
    size_t fCapacity = 0;
};

// Appends the UTF-8 form of Text (a lone surrogate becomes U+FFFD).
void AppendUtf8(std::string& Out, StringView Text);
// Appends the 8-bit RTF form of Text: ASCII as it is, every other code unit as \uN? with N
// signed above 32767, as RTF readers expect.
void AppendRtfLineBytes(std::string& Out, StringView Text);

}  // namespace kesto
