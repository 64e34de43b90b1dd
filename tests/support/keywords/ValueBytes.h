// Streams of component-streaming values written byte by byte, for data as earlier writers
// left it: one kind byte per value, little-endian payloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

namespace kesto::testing {

// The kind bytes of the value format, spelled out so a renumbered enumeration shows up.
inline constexpr uint8_t kNull = 0, kList = 1, kInt8 = 2, kInt16 = 3, kInt32 = 4, kString = 6, kFalse = 8,
                         kTrue = 9, kLString = 12, kWString = 18, kInt64 = 19, kUTF8String = 20;
static_assert(kList == uint8_t(vaList) && kInt8 == uint8_t(vaInt8) && kInt16 == uint8_t(vaInt16) &&
              kInt32 == uint8_t(vaInt32) && kString == uint8_t(vaString) && kFalse == uint8_t(vaFalse) &&
              kTrue == uint8_t(vaTrue) && kLString == uint8_t(vaLString) && kWString == uint8_t(vaWString) &&
              kInt64 == uint8_t(vaInt64) && kUTF8String == uint8_t(vaUTF8String));

class ValueBytes {
public:
    ValueBytes& Byte(uint8_t b) {
        fBytes.push_back(b);
        return *this;
    }
    ValueBytes& LE(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    ValueBytes& ListBegin() { return Byte(kList); }
    ValueBytes& ListEnd() { return Byte(kNull); }
    ValueBytes& Int8(int8_t v) { return Byte(kInt8).LE(static_cast<uint8_t>(v), 1); }
    ValueBytes& Int16(int16_t v) { return Byte(kInt16).LE(static_cast<uint16_t>(v), 2); }
    ValueBytes& Int32(int32_t v) { return Byte(kInt32).LE(static_cast<uint32_t>(v), 4); }
    // The smallest kind, as the writers did.
    ValueBytes& Int(int32_t v) {
        if (v >= -128 && v <= 127) return Int8(static_cast<int8_t>(v));
        if (v >= -32768 && v <= 32767) return Int16(static_cast<int16_t>(v));
        return Int32(v);
    }
    ValueBytes& Bool(bool v) { return Byte(v ? kTrue : kFalse); }
    // 8-bit characters (ASCII here) with a length byte.
    ValueBytes& ShortStr(const std::string& s) {
        Byte(static_cast<uint8_t>(s.size()));
        for (char c : s) Byte(static_cast<uint8_t>(c));
        return *this;
    }
    ValueBytes& Str(const std::string& s) { return Byte(kString).ShortStr(s); }
    ValueBytes& LStr(const std::string& s) {
        Byte(kLString).LE(s.size(), 4);
        for (char c : s) Byte(static_cast<uint8_t>(c));
        return *this;
    }
    ValueBytes& WStr(const std::u16string& s) {
        Byte(kWString).LE(s.size(), 4);
        for (char16_t c : s) LE(c, 2);
        return *this;
    }
    ValueBytes& UTF8Str(const std::string& s) {
        Byte(kUTF8String).LE(s.size(), 4);
        for (char c : s) Byte(static_cast<uint8_t>(c));
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return fBytes; }
    // A rewound memory stream holding the bytes.
    void Into(TMemoryStream& Stream) const {
        Stream.Clear();
        Stream.WriteBuffer(fBytes.data(), static_cast<int64_t>(fBytes.size()));
        Stream.SetPosition(0);
    }

private:
    std::vector<uint8_t> fBytes;
};

}  // namespace kesto::testing
