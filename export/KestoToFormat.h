// The document writers: TKestoToRTF and TKestoToHTML turn the styled text of a TKestoMemo
// into Rich Text Format or HTML, as a string, into a stream or file, or onto the clipboard.
#pragma once

#include "export/FormattedText.h"
#include "export/HtmlWriter.h"
#include "export/RtfWriter.h"
