/*
 * Recognises mail by file name and configures highlighters the caller supplies, through callbacks
 * that capture nothing.
 */
#include "apps/kestoedit/LinkFiles.h"

#include "platform/controls/Messages.h"

namespace kesto::kestoedit {

bool IsMailFileName(const String& FileName) {
    // The dot may sit in a folder name: "a.eml/x" gives "eml/x", which matches neither extension.
    const size_t dot = FileName.rfind(u'.');
    if (dot == String::npos) return false;
    String ext = FileName.substr(dot + 1);
    for (Char& c : ext)
        if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    return ext == u"eml" || ext == u"mbox";
}

void ConfigureLinks(TURLHighlighter* Links) {
    Links->OnURL = [](TObject*, int16_t, TURLType) { return true; };
    // The top bit means the key is down; the low bit is only its toggle state.
    Links->OnURLLaunch = [](TObject*, String&) { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; };
}

void ConfigureMail(TEmailHighlighter* Mail, TURLHighlighter* Links) {
    Mail->setUnwrapQuotedText(false);
    Mail->SetSubHighlighter(Links);
}

}  // namespace kesto::kestoedit
