// Reading and writing the edited file through the control's Lines view, keeping the
// file's encoding, byte-order mark and line break.
#pragma once

#include "memo/KestoMemo.h"

namespace kesto::kestoedit {

struct TDocumentFormat {
    TEncoding* Encoding = nullptr;  // a shared instance
    bool ByteOrderMark = false;
};

// The encoding a file is read in: the one its byte-order mark names; without a mark
// UTF-8 when every byte sequence is well-formed UTF-8 (plain ASCII included), else the
// default 8-bit code page. Reads the stream from its position to the end and puts the
// position back.
TDocumentFormat DetectFormat(TStream* Stream);

// Raises EFOpenError, as LoadDocument would, when FileName cannot be opened for reading.
void CheckReadable(const String& FileName);
// Replaces the control's text by the file's. Raises EFOpenError (naming the file and the
// reason) when it cannot be read. The control takes the file's line break
// (ksoAutoLineBreak) and is left unmodified.
TDocumentFormat LoadDocument(TKestoMemo* Memo, const String& FileName);
// Writes the text in the encoding and with the mark and line break it was read with; the
// old file is replaced only once the new one is complete. Leaves the control unmodified.
void SaveDocument(TKestoMemo* Memo, const String& FileName);
// An untitled text: UTF-8 without a mark, LF line breaks.
void NewDocument(TKestoMemo* Memo);

// A description of the format for the status line, such as "UTF-8, LF".
String FormatDescription(const TKestoMemo* Memo);

}  // namespace kesto::kestoedit
