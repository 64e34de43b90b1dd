// Reading and writing the edited file through the control's Lines view, keeping the
// file's encoding, byte-order mark and line break.
#pragma once

#include <array>
#include <vector>

#include "memo/KestoMemo.h"

namespace kesto::kestoedit {

struct TDocumentFormat {
    TEncoding* Encoding = nullptr;  // a shared instance
    bool ByteOrderMark = false;
};

// The encoding a file is read in: the one its byte-order mark names; without a mark
// UTF-16 when its zero bytes say so (LooksLikeUtf16), else UTF-8 when every byte sequence
// is well-formed UTF-8 (plain ASCII included), else the default 8-bit code page. Reads the
// stream from its position to the end and puts the position back.
TDocumentFormat DetectFormat(TStream* Stream);

// UTF-16 without a byte-order mark, by its zero bytes: text in Latin script has a zero in
// most of its code units, always in the same half. Returns Unicode() or BigEndianUnicode()
// when at least half of the code units of Bytes have a zero high byte and a non-zero low
// byte in that order, and no more than a tenth look the other way round; else null. A text
// made only of characters beyond U+00FF is not recognised.
TEncoding* LooksLikeUtf16(const uint8_t* Bytes, size_t Count);

// The paragraphs of a text as the store splits them (CR LF, LF CR, CR and LF, mixed
// freely) and the break that ends each but the last.
struct TFileBreaks {
    std::vector<String> Paragraphs;
    std::vector<TKestoLineBreak> Breaks;

    static TFileBreaks Split(StringView Text);
    // How many breaks of each kind, indexed by TKestoLineBreak.
    std::array<int32_t, 4> Counts() const;
    // More than one kind of break.
    bool Mixed() const;
};

// The text of Now joined with the breaks of Was where they still stand: the paragraphs
// both share at the start keep the break that followed them, those they share at the end
// the break that preceded them; every other break is Default.
String JoinKeepingBreaks(const std::vector<String>& Now, const TFileBreaks& Was,
                         TKestoLineBreak Default);

// The offset of the first character of Text that Encoding cannot write (an 8-bit code page
// writes it as '?'), or -1 when it can write them all.
int64_t FirstUnwritable(StringView Text, const TEncoding* Encoding);

// Puts Bytes into FileName so that a failure leaves the old content somewhere. Normally a
// temporary file beside it is renamed over it, which keeps its permissions and follows a
// symbolic link. A file with more than one hard link would lose them that way: it is
// copied to a backup beside it first, then written in place; the backup goes once the new
// content is on the disk and stays, named in the error, when writing fails.
void WriteFileBytes(const String& FileName, const std::vector<uint8_t>& Bytes);

// Raises EFOpenError, as LoadDocument would, when FileName cannot be opened for reading.
void CheckReadable(const String& FileName);
// Replaces the control's text by the file's. Raises EFOpenError (naming the file and the
// reason) when it cannot be read. The control takes the file's line break
// (ksoAutoLineBreak, the last one read) and is left unmodified. When Breaks is given it
// receives the file's paragraphs and breaks if they were mixed, else it is emptied.
TDocumentFormat LoadDocument(TKestoMemo* Memo, const String& FileName,
                             TFileBreaks* Breaks = nullptr);
// Writes the text in the control's encoding, with its mark, and with its line break or,
// when KeepBreaks is given, with those breaks of the file that the text still holds
// (JoinKeepingBreaks; KeepBreaks then describes the file written). See WriteFileBytes.
// Leaves the control unmodified.
void SaveDocument(TKestoMemo* Memo, const String& FileName, TFileBreaks* KeepBreaks = nullptr);

// The tab width a file states in a modeline among its first or last five lines, as vim
// ("vim: ts=4", "vi: set tabstop=2:") or Emacs ("-*- tab-width: 4 -*-") write it; 0 when
// it states none (or a width outside 1..32).
int32_t StatedTabWidth(const TKestoMemo* Memo);
// An untitled text: UTF-8 without a mark, LF line breaks.
void NewDocument(TKestoMemo* Memo);

// "CR LF", "LF CR", "CR" or "LF".
const char16_t* LineBreakName(TKestoLineBreak B);
// A description of the format for the status line, such as "UTF-8, LF".
String FormatDescription(const TKestoMemo* Memo);

}  // namespace kesto::kestoedit
