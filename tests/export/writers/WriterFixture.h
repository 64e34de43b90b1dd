// A control with the fonts and colours of the writers' documented examples, and readers of
// the writers' output forms.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "export/KestoToFormat.h"
#include "memo/KestoMemo.h"
#include "platform/rtl/Streams.h"

namespace kesto::exporttest {

// Sets up a memo with fixed fonts and colours and collects the bytes a writer saves. The
// one-character strings are control codes to splice into the text given to ExampleMemo.
// StreamBytes runs a writer into memory so that a test can compare its exact output.
inline const String Bold(1, Char(2));
inline const String Italic(1, Char(1));
inline const String Hilite(1, Char(3));

inline std::unique_ptr<TKestoMemo> ExampleMemo(const String& Text, const String& FontName = u"Courier New") {
    auto m = std::make_unique<TKestoMemo>(nullptr);
    m->Font()->SetName(FontName);
    m->Font()->SetSize(10);
    m->Font()->SetColor(clBlack);
    m->AltFont()->SetName(u"Arial");
    m->AltFont()->SetSize(12);
    m->SetHighlightColor(clRed);
    m->SetColor(clWhite);
    m->SetHighlightBackgnd(clYellow);
    m->SetStaticFormat(true);
    m->SetText(Text);
    return m;
}

// The result is built from pointer and size, so zero bytes in the output do not cut it short.
inline std::string StreamBytes(TKestoToFormattedText& W, bool UTF8 = false, bool Preamble = false) {
    TMemoryStream S;
    W.SaveToStream(&S, UTF8, Preamble);
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

}  // namespace kesto::exporttest
