// What kestoedit does for links and mail: URLs in every kind of file are underlined and
// open on Ctrl+click; mail files (.eml .mbox) get the e-mail highlighter.
#pragma once

#include "highlighters/EMailHilit.h"
#include "highlighters/UrlHighlight.h"

namespace kesto::kestoedit {

// True for .eml and .mbox, in any letter case.
bool IsMailFileName(const String& FileName);

// Links are marked inside comments and strings too, and a click opens one only while Ctrl
// is held (a plain click places the caret, as in any text).
void ConfigureLinks(TURLHighlighter* Links);

// The mail highlighter with kestoedit's colours, the links laid after it.
void ConfigureMail(TEmailHighlighter* Mail, TURLHighlighter* Links);

}  // namespace kesto::kestoedit
