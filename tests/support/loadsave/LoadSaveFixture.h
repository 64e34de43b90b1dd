// Helpers for the load, save and strings-view tests: byte buffers, streams that misbehave,
// a control base with both views, and real files read from the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Streams.h"
#include "support/format/FormatControl.h"
#include "support/store/MemoBase.h"
#include "support/store/Navigator.h"
#include "support/store/ParagraphsList.h"
#include "support/format/StringsViews.h"

namespace kesto::lstest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFileBytes(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes Utf16LE(const String& s) {
    Bytes b;
    for (Char c : s) {
        b.push_back(uint8_t(c & 0xFF));
        b.push_back(uint8_t(c >> 8));
    }
    return b;
}

inline Bytes StreamBytes(TMemoryStream& m) { return m.Bytes(); }

inline void Fill(TMemoryStream& m, const Bytes& b) {
    m.Clear();
    if (!b.empty()) m.WriteBuffer(b.data(), int64_t(b.size()));
    m.SetPosition(0);
}

// Promises Promised bytes but delivers only the first Real ones; reading past them returns
// nothing. Its unread part must never become text.
class TShortStream : public TStream {
public:
    TShortStream(Bytes Data, int64_t Promised) : fData(std::move(Data)), fPromised(Promised) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        int64_t n = std::min<int64_t>(Count, int64_t(fData.size()) - fPos);
        if (n <= 0) return 0;
        std::memcpy(Buffer, fData.data() + fPos, size_t(n));
        fPos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        fPos = Origin == soBeginning ? Offset : Origin == soCurrent ? fPos + Offset : fPromised + Offset;
        return fPos;
    }
    int64_t Size() override { return fPromised; }

private:
    Bytes fData;
    int64_t fPromised;
    int64_t fPos = 0;
};

// Accepts Capacity bytes, then writes nothing more (a full disk).
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t Capacity) : fCapacity(Capacity) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        int64_t n = std::min<int64_t>(Count, fCapacity - Size());
        if (n <= 0) return 0;
        return TMemoryStream::Write(Buffer, n);
    }

private:
    int64_t fCapacity;
};

// Raises a read error once Limit bytes were delivered.
class TFailingStream : public TMemoryStream {
public:
    explicit TFailingStream(int64_t Limit) : fLimit(Limit) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        if (Position() >= fLimit) throw EReadError(u"Stream read error");
        return TMemoryStream::Read(Buffer, std::min<int64_t>(Count, fLimit - Position()));
    }

private:
    int64_t fLimit;
};

// Every character 1 pixel wide.
class TUnitMeasure : public IksTextMeasure {
public:
    void SetupFont(TKestoFontStyles) override {}
    int32_t TextExtent(PCChar, int32_t Len) override { return Len; }
};

// A control with the formatting control and both views, measured by TUnitMeasure.
class TViewMemo : public TksFormatMemo {
public:
    TViewMemo() : TksFormatMemo(nullptr) {
        SetFontMetrics(16, 12, 1, 4096);
        SetTextClientWidth(1000);
        Paras.Memo = this;
        Lines.Memo = this;
    }
    IksTextMeasure* MeasureCanvas() override { return &Measure; }
    void SetWidth(int32_t W) { SetTextClientWidth(W); }
    int32_t LockDepth() const { return fBaseLockCount; }

    TUnitMeasure Measure;
    TKestoParaStrings Paras;
    TKestoLinesStrings Lines;

    String Par(int32_t i) { return getParString(i); }
    String AllText() { return GetTextPart(0, CharCount()); }
};

// The texts the round trips use: licence texts and a C++ header from the machine.
inline std::vector<std::string> RealTextFiles() {
    std::vector<std::string> Result;
    for (const char* p : {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                          "/usr/share/common-licenses/MPL-2.0", "/usr/share/common-licenses/Artistic",
                          "/usr/include/stdio.h", "/usr/include/c++/12/vector"}) {
        std::ifstream f(p, std::ios::binary);
        if (f) Result.push_back(p);
    }
    return Result;
}

}  // namespace kesto::lstest
