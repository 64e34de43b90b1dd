// Exceptions, number and string conversions, the tick clock and character case.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/Types.h"

namespace kesto {

// Base of every error the library raises. Message() is the text users see;
// what() gives the same text in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(String Msg);
    explicit Exception(const char* Utf8Msg);
    const String& Message() const { return fMessage; }
    void SetMessage(const String& Msg);
    const char* what() const noexcept override { return fUtf8.c_str(); }

private:
    String fMessage;
    std::string fUtf8;
};

#define KESTO_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {              \
    public:                                 \
        using Base::Base;                   \
    };

KESTO_DECLARE_EXCEPTION(ERangeError, Exception)
KESTO_DECLARE_EXCEPTION(EListError, Exception)
KESTO_DECLARE_EXCEPTION(EStringListError, EListError)
KESTO_DECLARE_EXCEPTION(EConvertError, Exception)
KESTO_DECLARE_EXCEPTION(EStreamError, Exception)
KESTO_DECLARE_EXCEPTION(EReadError, EStreamError)
KESTO_DECLARE_EXCEPTION(EWriteError, EStreamError)
KESTO_DECLARE_EXCEPTION(EFilerError, EStreamError)
KESTO_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KESTO_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KESTO_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KESTO_DECLARE_EXCEPTION(EInvalidArgument, Exception)
KESTO_DECLARE_EXCEPTION(EOutOfResources, Exception)
KESTO_DECLARE_EXCEPTION(EThread, Exception)
KESTO_DECLARE_EXCEPTION(EEncodingError, Exception)
KESTO_DECLARE_EXCEPTION(EComponentError, Exception)
KESTO_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
KESTO_DECLARE_EXCEPTION(EPropertyError, Exception)

// The platform's messages that the library quotes.
namespace rtlmsg {
inline constexpr const char16_t* ListIndexError = u"List index out of bounds (%d)";
inline constexpr const char16_t* RangeError = u"List index out of bounds";
inline constexpr const char16_t* InvalidInteger = u"'%s' is not a valid integer value";
inline constexpr const char16_t* AssignError = u"Cannot assign a %s to a %s";
inline constexpr const char16_t* ReadError = u"Stream read error";
inline constexpr const char16_t* WriteError = u"Stream write error";
inline constexpr const char16_t* InvalidProperty = u"Invalid property value";
inline constexpr const char16_t* DuplicateString = u"String list does not allow duplicates";
inline constexpr const char16_t* SortedListError = u"Operation not allowed on sorted list";
}  // namespace rtlmsg

// UTF-8 <-> UTF-16. Invalid UTF-8 decodes to U+FFFD; lone surrogates encode as U+FFFD.
String Utf8ToString(std::string_view Utf8);
std::string StringToUtf8(StringView Text);
inline String S(const char* Utf8) { return Utf8ToString(Utf8); }

// Replaces %s (strings) and %d (integers) in order; a small, safe stand-in for Format.
String FormatMsg(StringView Pattern, std::initializer_list<String> Args);

String IntToStr(int64_t Value);
String UIntToStr(uint64_t Value);
// Optional sign and decimal digits, or a '$'/"0x" hexadecimal number; no blanks; range-checked
// to 32 bits. Raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(StringView Text);
int64_t StrToInt64(StringView Text);
int32_t StrToIntDef(StringView Text, int32_t Default);
bool TryStrToInt(StringView Text, int32_t& Value);

String UpperCase(StringView Text);  // a..z only
String LowerCase(StringView Text);  // A..Z only
String Trim(StringView Text);       // removes code units <= ' ' at both ends
bool SameText(StringView A, StringView B);  // ASCII case-insensitive
int CompareText(StringView A, StringView B);
int CompareStr(StringView A, StringView B);

// Length of a zero-terminated buffer; 0 for null.
size_t StrLen(PCChar P);

// Milliseconds from a monotonic clock. 64-bit, so differences never wrap; the low
// 32 bits behave like the platform's tick count.
uint64_t GetTickCount64();
uint32_t GetTickCount();
// Milliseconds elapsed from Start to Now on 32-bit ticks, correct across a wrap.
inline uint32_t TicksBetween(uint32_t Start, uint32_t Now) { return Now - Start; }

// Upper-casing with a simple, locale-independent mapping per code point; the length never
// changes (a surrogate pair stays a pair, unmapped code points stay as they are).
Char CharUpper(Char C);
void CharUpperBuff(PChar Buffer, size_t Len);
void CharUpperZ(PChar Buffer);  // zero-terminated, in place; null is ignored
String AnsiUpperCase(StringView Text);
Char CharLower(Char C);
String AnsiLowerCase(StringView Text);

}  // namespace kesto
