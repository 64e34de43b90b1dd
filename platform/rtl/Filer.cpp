/*
 * Turns components and their properties into a compact tagged byte stream and back. TWriter walks
 * an object's property list, writes the values that differ from an ancestor or from their
 * defaults, then lets the object add custom data through DefineProperties; TReader looks each
 * stored name up in the same lists and falls back on the same hook. A component is laid out as
 * class name, name, property list and child list, both lists closed by an end mark, so writing,
 * reading and skipping must change together. References to components are stored as names and are
 * resolved after the whole root has been read.
 */
#include "platform/rtl/Filer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/UpdateGuard.h"

namespace kesto {

// Numbers are copied between memory and the stream with memcpy and no byte swapping, so a
// big-endian build would read and write a different format.
static_assert(std::endian::native == std::endian::little, "the value format is little-endian");

namespace {

// Hostile streams could nest lists until the stack runs out.
constexpr int MaxNesting = 512;

// An empty string counts as ASCII, so WriteString stores it as vaString with length 0.
bool IsAscii(StringView S) {
    for (Char c : S)
        if (c >= 0x80) return false;
    return true;
}

bool IsIntegerKind(TValueType V) { return V == vaInt8 || V == vaInt16 || V == vaInt32 || V == vaInt64; }

bool IsStringKind(TValueType V) {
    return V == vaString || V == vaLString || V == vaWString || V == vaUTF8String;
}

// An 80-bit extended value (64-bit mantissa with explicit integer bit, 15-bit exponent).
double ExtendedToDouble(const uint8_t* B) {
    // The value is mantissa * 2^(exponent - 16383 - 63), because the mantissa is taken as a whole
    // 64-bit integer. For 1.0 the mantissa is 2^63 and the exponent 16383, so ldexp gets 2^63 and
    // -63 and gives 1. Exponent 0 uses the fixed scale -16382 - 63, and the top exponent marks
    // infinity or NaN.
    uint64_t mantissa;
    std::memcpy(&mantissa, B, 8);
    uint16_t se;
    std::memcpy(&se, B + 8, 2);
    bool negative = (se & 0x8000) != 0;
    int exponent = se & 0x7FFF;
    double v;
    // The shift drops the explicit integer bit, so infinity is recognised by its fraction bits
    // alone. The sign is applied last, which also covers negative zero and negative infinity.
    if (exponent == 0x7FFF)
        v = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else if (exponent == 0)
        v = std::ldexp(static_cast<double>(mantissa), -16382 - 63);
    else
        v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -v : v;
}

String DecodeEightBit(const std::vector<uint8_t>& Bytes) {
    bool ascii = true;
    for (uint8_t b : Bytes)
        if (b >= 0x80) {
            ascii = false;
            break;
        }
    // Bytes below 0x80 are widened one by one; the default code page is consulted only when some
    // byte is 0x80 or above, so only then does the result depend on SetDefaultCodePage.
    if (ascii) return String(Bytes.begin(), Bytes.end());
    return TEncoding::Default()->GetString(Bytes);
}

// Sets csWriting for the time a component is being written.
class TWritingState {
public:
    explicit TWritingState(TComponent* C) : fC(C) { fC->IncludeState(csWriting); }
    // The state is cleared even when writing throws. The component must outlive this object,
    // because the pointer is used again here.
    ~TWritingState() { fC->ExcludeState(csWriting); }
    TWritingState(const TWritingState&) = delete;
    TWritingState& operator=(const TWritingState&) = delete;

private:
    TComponent* fC;
};

}  // namespace

// ---- TFiler ----

TFiler::TFiler(TStream* Stream) : fStream(Stream) {
    // The base class is constructed first, so a null stream raises here before TReader's
    // initialisers ask the stream for its position.
    if (!Stream) throw EFilerError(u"No stream given");
}

// ---- TWriter ----

TWriter::TWriter(TStream* Stream) : TFiler(Stream) {}

void TWriter::WriteBytes(const void* Data, size_t Count) {
    fStream->WriteBuffer(Data, static_cast<int64_t>(Count));
}

void TWriter::WriteValue(TValueType Value) {
    uint8_t b = Value;
    WriteBytes(&b, 1);
}

// Picks the smallest tag whose range holds the value. For example, 100 takes two bytes as vaInt8,
// while 200 is past 127 and takes three as vaInt16. ReadInt64 accepts each of these widths, so the
// width carries no meaning about the property's type.
void TWriter::WriteInteger(int64_t Value) {
    uint8_t buf[9];
    size_t n;
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
        buf[0] = vaInt8;
        int8_t v = static_cast<int8_t>(Value);
        std::memcpy(buf + 1, &v, 1);
        n = 2;
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
        buf[0] = vaInt16;
        int16_t v = static_cast<int16_t>(Value);
        std::memcpy(buf + 1, &v, 2);
        n = 3;
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
        buf[0] = vaInt32;
        int32_t v = static_cast<int32_t>(Value);
        std::memcpy(buf + 1, &v, 4);
        n = 5;
    } else {
        buf[0] = vaInt64;
        std::memcpy(buf + 1, &Value, 8);
        n = 9;
    }
    WriteBytes(buf, n);
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

// Stored as a one-character string, so 'A' becomes vaString, 1, 0x41. ReadChar therefore has to
// accept strings as well as integers.
void TWriter::WriteChar(Char Value) { WriteString(StringView(&Value, 1)); }

void TWriter::WriteString(StringView Value) {
    // The one-byte forms below hold only ASCII, so text written here reads back the same whatever
    // the reader's default code page is.
    if (!IsAscii(Value)) {
        WriteWideString(Value);
        return;
    }
    std::vector<uint8_t> buf;
    buf.reserve(Value.size() + 5);
    // One length byte reaches 255; a string of 256 characters moves to vaLString with a four-byte
    // length.
    if (Value.size() <= 255) {
        buf.push_back(vaString);
        buf.push_back(static_cast<uint8_t>(Value.size()));
    } else {
        buf.push_back(vaLString);
        uint32_t len = static_cast<uint32_t>(Value.size());
        const auto* p = reinterpret_cast<const uint8_t*>(&len);
        buf.insert(buf.end(), p, p + 4);
    }
    for (Char c : Value) buf.push_back(static_cast<uint8_t>(c));
    WriteBytes(buf.data(), buf.size());
}

// The length counts UTF-16 code units, not bytes: two units give length 2 followed by 4 bytes.
// ReadStringOfKind and SkipValueDepth double it again.
void TWriter::WriteWideString(StringView Value) {
    std::vector<uint8_t> buf(5 + Value.size() * 2);
    buf[0] = vaWString;
    uint32_t len = static_cast<uint32_t>(Value.size());
    std::memcpy(buf.data() + 1, &len, 4);
    if (!Value.empty()) std::memcpy(buf.data() + 5, Value.data(), Value.size() * 2);
    WriteBytes(buf.data(), buf.size());
}

// Here the length counts UTF-8 bytes, so a single é is stored with length 2, where WriteWideString
// would store 1.
void TWriter::WriteUTF8Str(StringView Value) {
    std::string utf8 = StringToUtf8(Value);
    std::vector<uint8_t> buf(5 + utf8.size());
    buf[0] = vaUTF8String;
    uint32_t len = static_cast<uint32_t>(utf8.size());
    std::memcpy(buf.data() + 1, &len, 4);
    if (!utf8.empty()) std::memcpy(buf.data() + 5, utf8.data(), utf8.size());
    WriteBytes(buf.data(), buf.size());
}

void TWriter::WriteFloat(double Value) {
    uint8_t buf[9];
    buf[0] = vaDouble;
    std::memcpy(buf + 1, &Value, 8);
    WriteBytes(buf, 9);
}

void TWriter::WriteStr(StringView Value) {
    std::string utf8 = StringToUtf8(Value);
    // The limit is on UTF-8 bytes because the length must fit in one byte: 128 letters é need 256
    // bytes and are refused. The check comes before anything is written, so a refused name leaves
    // no partial bytes.
    if (utf8.size() > 255) throw EWriteError(FormatMsg(filermsg::StringTooLong, {String(Value)}));
    uint8_t buf[256];
    buf[0] = static_cast<uint8_t>(utf8.size());
    std::memcpy(buf + 1, utf8.data(), utf8.size());
    WriteBytes(buf, utf8.size() + 1);
}

void TWriter::WriteIdent(StringView Ident) {
    // These words have tags of their own and are matched without regard to case. ReadIdent turns
    // the tags back into the same words, so a caller there need not know which form was stored.
    if (SameText(Ident, u"False")) WriteValue(vaFalse);
    else if (SameText(Ident, u"True")) WriteValue(vaTrue);
    else if (SameText(Ident, u"nil")) WriteValue(vaNil);
    else if (SameText(Ident, u"Null")) WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

void TWriter::WriteSet(int64_t Bits, const std::vector<String>& Names) {
    uint64_t bits = static_cast<uint64_t>(Bits);
    // Bits without a name cannot be stored, so they raise before the tag goes out. With three
    // names, bits 101 pass and write names 0 and 2, while 1000 shifted right by 3 leaves 1 and is
    // refused. The size test avoids a shift by 64 or more, which is undefined in C++.
    if (Names.size() < 64 && (bits >> Names.size()) != 0) throw EWriteError(rtlmsg::InvalidProperty);
    WriteValue(vaSet);
    for (size_t i = 0; i < Names.size() && i < 64; ++i)
        if (bits & (uint64_t{1} << i)) WriteStr(Names[i]);
    // The empty name ends the set; ReadSet and SkipValueDepth both stop at it.
    WriteStr(u"");
}

void TWriter::WriteBinary(const TStreamProc& WriteData) {
    // The data is collected in memory first, because its length stands in front of it and is not
    // known until the callback has finished.
    TMemoryStream data;
    if (WriteData) WriteData(&data);
    if (data.Size() > INT32_MAX) throw EWriteError(rtlmsg::WriteError);
    uint8_t head[5];
    head[0] = vaBinary;
    int32_t len = static_cast<int32_t>(data.Size());
    std::memcpy(head + 1, &len, 4);
    WriteBytes(head, 5);
    if (len > 0) WriteBytes(data.Memory(), static_cast<size_t>(len));
}

void TWriter::WriteSignature() { WriteBytes(FilerSignature, 4); }

// The path holds the enclosing objects, each followed by a dot. With the path "Font." and the name
// "Size" the stream gets "Font.Size", which ReadProperty takes apart at the dots.
void TWriter::WritePropName(const String& Name) { WriteStr(fPropPath + Name); }

// The writing half of the hook that objects call from DefineProperties: the read callback is
// ignored, and nothing, not even the name, is written without data or a write callback.
void TWriter::DefineProperty(const String& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const String& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteBinary(WriteData);
}

bool TWriter::Differs(TPersistent* Instance, const TPropInfo& Prop) {
    if (Prop.Kind == tkMethod || Prop.IsReadOnly()) return false;
    // A property's own Stored predicate is asked before any comparison, so it can hold a value
    // back even when it differs from the ancestor's.
    if (Prop.Stored && !Prop.Stored(Instance)) return false;
    // A non-null object is enough here, because WriteProperty descends into it and its own
    // properties are then compared one by one.
    if (Prop.Kind == tkClass) return Prop.GetObject && Prop.GetObject(Instance) != nullptr;
    // Against an ancestor of the same class, the ancestor's value is the default.
    if (fAncestor && typeid(*fAncestor) == typeid(*Instance)) {
        // The exact type match matters because the getters in Prop are about to be run on the
        // ancestor as well as on the instance.
        switch (Prop.Kind) {
            case tkString: return Prop.GetStr(Instance) != Prop.GetStr(fAncestor);
            case tkComponent: {
                auto* a = dynamic_cast<TComponent*>(Prop.GetObject(fAncestor));
                auto* b = dynamic_cast<TComponent*>(Prop.GetObject(Instance));
                // Two missing components are equal, and one missing is a difference. Otherwise
                // names are compared, since the ancestor's references point at its own components
                // and the pointers would differ even for matching ones.
                if (!a || !b) return a != b;
                return !SameText(a->Name(), b->Name());
            }
            default: return Prop.GetOrd(Instance) != Prop.GetOrd(fAncestor);
        }
    }
    return Prop.IsStoredValue(Instance);
}

void TWriter::WriteProperties(TPersistent* Instance) {
    // The published properties come first and custom data after them. The hook runs with the
    // current fPropPath, so custom names of a nested object get its prefix too.
    TPropList list = GetPropList(Instance);
    for (int i = 0; i < list.Count(); ++i)
        if (Differs(Instance, list[i])) WriteProperty(Instance, list[i]);
    Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo& Prop) {
    auto writeReference = [&](TComponent* C) {
        WritePropName(Prop.Name);
        if (!C) {
            WriteValue(vaNil);
            return;
        }
        String name = C->Name();
        // A component owned by something other than the root is written as "Owner.Name", so one
        // named Button1 and owned by Form2 becomes "Form2.Button1". ResolveFixups splits the name
        // at the dot in the same way.
        if (C != fRoot && C->Owner() && C->Owner() != fRoot) name = C->Owner()->Name() + u"." + name;
        WriteIdent(name);
    };
    switch (Prop.Kind) {
        case tkMethod: return;
        case tkInteger:
        case tkInt64:
            WritePropName(Prop.Name);
            WriteInteger(Prop.GetOrd(Instance));
            return;
        case tkBoolean:
            WritePropName(Prop.Name);
            WriteBoolean(Prop.GetOrd(Instance) != 0);
            return;
        case tkChar:
            WritePropName(Prop.Name);
            WriteChar(static_cast<Char>(Prop.GetOrd(Instance)));
            return;
        case tkEnumeration: {
            int64_t v = Prop.GetOrd(Instance);
            WritePropName(Prop.Name);
            // An ordinal without a member name stays readable as a number.
            if (v >= 0 && v < static_cast<int64_t>(Prop.Names.size())) WriteIdent(Prop.Names[static_cast<size_t>(v)]);
            else WriteInteger(v);
            return;
        }
        case tkSet:
            WritePropName(Prop.Name);
            WriteSet(Prop.GetOrd(Instance), Prop.Names);
            return;
        case tkString:
            WritePropName(Prop.Name);
            WriteString(Prop.GetStr(Instance));
            return;
        case tkColor: {
            int64_t v = Prop.GetOrd(Instance);
            String ident;
            WritePropName(Prop.Name);
            if (ColorToIdentName(v, ident)) WriteIdent(ident);
            else WriteInteger(v);
            return;
        }
        case tkComponent:
            writeReference(dynamic_cast<TComponent*>(Prop.GetObject(Instance)));
            return;
        case tkClass: {
            TPersistent* obj = Prop.GetObject(Instance);
            if (!obj) return;
            // An object that is itself a component is stored as a reference; other objects are
            // written in place, property by property, under a longer path.
            if (auto* c = dynamic_cast<TComponent*>(obj)) {
                writeReference(c);
                return;
            }
            String savedPath = fPropPath;
            TPersistent* savedAncestor = fAncestor;
            fPropPath += Prop.Name + u".";
            // The comparison moves down together with the object: the nested properties are
            // compared with the ancestor's matching sub-object. When the types differ there is no
            // such match, and null makes Differs fall back on the default values.
            fAncestor = savedAncestor && typeid(*savedAncestor) == typeid(*Instance) ? Prop.GetObject(savedAncestor)
                                                                                     : nullptr;
            try {
                WriteProperties(obj);
            } catch (...) {
                fPropPath = savedPath;
                fAncestor = savedAncestor;
                throw;
            }
            fPropPath = savedPath;
            fAncestor = savedAncestor;
            return;
        }
    }
}

void TWriter::WriteComponent(TComponent* Component) {
    TWritingState writing(Component);
    WriteStr(Component->ClassName());
    WriteStr(Component->Name());
    String savedPath = fPropPath;
    // Property names are relative to the component that holds them, so each component starts with
    // an empty path.
    fPropPath.clear();
    WriteProperties(Component);
    fPropPath = savedPath;
    WriteListEnd();
    // A plain component streams no children.
    WriteListEnd();
}

void TWriter::WriteRootComponent(TComponent* ARoot) { WriteDescendent(ARoot, nullptr); }

void TWriter::WriteDescendent(TComponent* ARoot, TComponent* AAncestor) {
    // The root must be set before writing starts, because references are spelled according to
    // whether their owner is the root. A null ancestor, as passed by WriteRootComponent, means
    // values are compared with their defaults.
    fRoot = ARoot;
    fAncestor = AAncestor;
    WriteSignature();
    WriteComponent(ARoot);
}

// ---- TReader ----

TReader::TReader(TStream* Stream) : TFiler(Stream), fBuf(4096), fBufOrigin(Stream->Position()) {}

// Hands bytes that were buffered but not consumed back to the stream, so the stream must outlive
// the reader.
TReader::~TReader() {
    try {
        FlushBuffer();
    } catch (...) {
        // Only the stream's position was at stake, and nobody can be told here.
    }
}

void TReader::FlushBuffer() {
    // With nothing buffered the stream already stands at the reader's position. Otherwise it is
    // ahead by the unread part of the buffer and has to be moved back.
    if (fBufEnd == 0) return;
    int64_t pos = Position();
    fStream->SetPosition(pos);
    fBufOrigin = pos;
    fBufPos = fBufEnd = 0;
}

void TReader::SetPosition(int64_t Value) {
    // Inside the buffered range only the index moves. The end of the range is included, where the
    // next read simply refills. The stream itself stays at fBufOrigin + fBufEnd, which Fill and
    // ReadBytes rely on.
    if (Value >= fBufOrigin && Value <= fBufOrigin + static_cast<int64_t>(fBufEnd)) {
        fBufPos = static_cast<size_t>(Value - fBufOrigin);
        return;
    }
    fStream->SetPosition(Value);
    fBufOrigin = Value;
    fBufPos = fBufEnd = 0;
}

// Call this only when the buffer is used up, since unread bytes would be dropped. The origin
// advances by the old length first, so it again names the stream offset of fBuf[0]. Returns false
// at the end of the stream.
bool TReader::Fill() {
    fBufOrigin += static_cast<int64_t>(fBufEnd);
    fBufPos = fBufEnd = 0;
    int64_t n = fStream->Read(fBuf.data(), static_cast<int64_t>(fBuf.size()));
    fBufEnd = n > 0 ? static_cast<size_t>(n) : 0;
    return fBufEnd > 0;
}

// Looks at the next byte without consuming it and raises at the end of the data. Loops that wait
// for EndOfList thus stop with an error on a truncated stream instead of running on.
uint8_t TReader::PeekByte() {
    if (fBufPos == fBufEnd && !Fill()) throw EReadError(rtlmsg::ReadError);
    return fBuf[fBufPos];
}

void TReader::ReadBytes(void* Data, size_t Count) {
    auto* out = static_cast<uint8_t*>(Data);
    while (Count > 0) {
        if (fBufPos == fBufEnd) {
            // A remainder smaller than the buffer goes through Fill instead. For 5000 bytes with
            // 1000 left in a 4096-byte buffer, the 1000 are copied first, and the remaining 4000
            // then take a refill.
            if (Count >= fBuf.size()) {
                // Large blocks go straight to their destination.
                fBufOrigin += static_cast<int64_t>(fBufEnd);
                fBufPos = fBufEnd = 0;
                fStream->ReadBuffer(out, static_cast<int64_t>(Count));
                fBufOrigin += static_cast<int64_t>(Count);
                return;
            }
            if (!Fill()) throw EReadError(rtlmsg::ReadError);
        }
        size_t n = std::min(Count, fBufEnd - fBufPos);
        std::memcpy(out, fBuf.data() + fBufPos, n);
        fBufPos += n;
        out += n;
        Count -= n;
    }
}

void TReader::Skip(int64_t Count) {
    // The length is checked before moving, so a count that runs past the end raises here and
    // leaves the position as it was.
    if (Count > fStream->Size() - Position()) throw EReadError(rtlmsg::ReadError);
    SetPosition(Position() + Count);
}

template <typename T>
T TReader::ReadLE() {
    T v;
    ReadBytes(&v, sizeof v);
    return v;
}

uint32_t TReader::ReadLength() {
    uint32_t n = ReadLE<uint32_t>();
    // A length beyond the data is corrupt: refuse it before allocating.
    int64_t left = fStream->Size() - Position();
    if (static_cast<int64_t>(n) > left) throw EReadError(rtlmsg::ReadError);
    return n;
}

TValueType TReader::NextValue() { return static_cast<TValueType>(PeekByte()); }

TValueType TReader::ReadValue() {
    uint8_t b;
    ReadBytes(&b, 1);
    return static_cast<TValueType>(b);
}

void TReader::PropValueError() { throw EReadError(rtlmsg::InvalidProperty); }

void TReader::CheckValue(TValueType Value) {
    // The tag is only peeked until it is known to match, so after an error the position still
    // points at the unexpected value.
    if (NextValue() != Value) PropValueError();
    ReadValue();
}

// Leaves the end mark unread; ReadListEnd consumes it. The byte looked at is not always a value
// tag: in a property list it is the length byte of the next name, and in a child list it starts
// the next component.
bool TReader::EndOfList() { return NextValue() == vaNull; }

// Expects the tag to have been consumed already. The 8-bit kinds use the default code page for
// bytes above 0x7F, while the other two do not depend on it.
String TReader::ReadStringOfKind(TValueType Kind) {
    switch (Kind) {
        case vaString:
        case vaLString: {
            uint32_t n = Kind == vaString ? ReadLE<uint8_t>() : ReadLength();
            std::vector<uint8_t> bytes(n);
            if (n) ReadBytes(bytes.data(), n);
            return DecodeEightBit(bytes);
        }
        case vaWString: {
            uint32_t n = ReadLength();  // code units; ReadBuffer catches a short tail
            String s(n, u'\0');
            if (n) ReadBytes(s.data(), size_t{n} * 2);
            return s;
        }
        case vaUTF8String: {
            uint32_t n = ReadLength();
            std::string s(n, '\0');
            if (n) ReadBytes(s.data(), n);
            return Utf8ToString(s);
        }
        default: PropValueError();
    }
}

String TReader::ReadShortUtf8() {
    uint8_t n = ReadLE<uint8_t>();
    std::string s(n, '\0');
    if (n) ReadBytes(s.data(), n);
    return Utf8ToString(s);
}

String TReader::ReadStr() { return ReadShortUtf8(); }

int32_t TReader::ReadInteger() {
    TValueType kind = NextValue();
    if (!IsIntegerKind(kind)) PropValueError();
    // The position before the tag is kept so that a number outside 32 bits, such as 5000000000,
    // raises with the whole value still unread.
    int64_t pos = Position();
    int64_t v = ReadInt64();
    if (v < INT32_MIN || v > INT32_MAX) {
        SetPosition(pos);
        PropValueError();
    }
    return static_cast<int32_t>(v);
}

int64_t TReader::ReadInt64() {
    switch (NextValue()) {
        // The signed type extends the sign: the byte 0xFF comes back as -1, not 255.
        case vaInt8: ReadValue(); return ReadLE<int8_t>();
        case vaInt16: ReadValue(); return ReadLE<int16_t>();
        case vaInt32: ReadValue(); return ReadLE<int32_t>();
        case vaInt64: ReadValue(); return ReadLE<int64_t>();
        default: PropValueError();
    }
}

bool TReader::ReadBoolean() {
    TValueType kind = NextValue();
    if (kind != vaTrue && kind != vaFalse) PropValueError();
    ReadValue();
    return kind == vaTrue;
}

Char TReader::ReadChar() {
    TValueType kind = NextValue();
    // A number from 0 to 0xFFFF is taken as a code unit, so 65 gives 'A'. Otherwise the value must
    // be a string of exactly one code unit; an empty or longer one raises with the position
    // restored.
    if (IsIntegerKind(kind)) {
        int64_t pos = Position();
        int64_t v = ReadInt64();
        if (v < 0 || v > 0xFFFF) {
            SetPosition(pos);
            PropValueError();
        }
        return static_cast<Char>(v);
    }
    int64_t pos = Position();
    String s = ReadString();
    if (s.size() != 1) {
        SetPosition(pos);
        PropValueError();
    }
    return s[0];
}

String TReader::ReadString() {
    TValueType kind = NextValue();
    if (!IsStringKind(kind)) PropValueError();
    ReadValue();
    return ReadStringOfKind(kind);
}

// Integer tags are accepted for a floating-point value. Very large 64-bit integers are rounded, as
// a double holds 53 significant bits.
double TReader::ReadFloat() {
    switch (NextValue()) {
        case vaExtended: {
            ReadValue();
            uint8_t b[10];
            ReadBytes(b, 10);
            return ExtendedToDouble(b);
        }
        case vaDouble:
        case vaDate: ReadValue(); return ReadLE<double>();
        case vaSingle: ReadValue(); return ReadLE<float>();
        // Currency is stored as a whole number of ten-thousandths, so 12500 gives 1.25.
        case vaCurrency: ReadValue(); return static_cast<double>(ReadLE<int64_t>()) / 10000.0;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: return static_cast<double>(ReadInt64());
        default: PropValueError();
    }
}

String TReader::ReadIdent() {
    switch (NextValue()) {
        case vaIdent: ReadValue(); return ReadShortUtf8();
        case vaFalse: ReadValue(); return u"False";
        case vaTrue: ReadValue(); return u"True";
        case vaNil: ReadValue(); return u"nil";
        case vaNull: ReadValue(); return u"Null";
        default: PropValueError();
    }
}

int64_t TReader::ReadSet(const TPropInfo& Prop) {
    CheckValue(vaSet);
    uint64_t bits = 0;
    for (;;) {
        String name = ReadShortUtf8();
        if (name.empty()) break;
        int i = Prop.IndexOfName(name);
        // An unknown name is an error, and so is an index that would not fit in the 64-bit mask. A
        // name that occurs twice sets the same bit again and does no harm.
        if (i < 0 || i >= 64) PropValueError();
        bits |= uint64_t{1} << i;
    }
    return static_cast<int64_t>(bits);
}

void TReader::ReadSignature() {
    char sig[4];
    ReadBytes(sig, 4);
    if (std::memcmp(sig, FilerSignature, 4) != 0) throw EFilerError(filermsg::InvalidImage);
}

void TReader::SkipValue() { SkipValueDepth(0); }

// Steps over one value of any known kind without building it. Each case must consume exactly the
// bytes that the matching writer or reader uses, or whatever follows would be read from the wrong
// place.
void TReader::SkipValueDepth(int Depth) {
    if (Depth > MaxNesting) throw EReadError(rtlmsg::ReadError);
    TValueType kind = NextValue();
    if (kind > vaDouble) PropValueError();
    ReadValue();
    switch (kind) {
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil: return;
        case vaList:
            while (!EndOfList()) SkipValueDepth(Depth + 1);
            // EndOfList stopped in front of the end mark, which still has to be consumed.
            ReadListEnd();
            return;
        case vaInt8: Skip(1); return;
        case vaInt16: Skip(2); return;
        case vaInt32:
        case vaSingle: Skip(4); return;
        case vaExtended: Skip(10); return;
        case vaInt64:
        case vaDouble:
        case vaCurrency:
        case vaDate: Skip(8); return;
        case vaString:
        case vaIdent: Skip(ReadLE<uint8_t>()); return;
        case vaLString:
        case vaBinary:
        case vaUTF8String: Skip(ReadLE<uint32_t>()); return;
        // The doubling is done in 64 bits: 3000000000 code units are 6000000000 bytes, which would
        // wrap in 32 bits.
        case vaWString: Skip(int64_t{ReadLE<uint32_t>()} * 2); return;
        case vaSet:
            while (!ReadShortUtf8().empty()) {
            }
            return;
        case vaCollection:
            // Items: an optional order number, then a list of name-value pairs.
            while (!EndOfList()) {
                if (IsIntegerKind(NextValue())) SkipValueDepth(Depth + 1);
                CheckValue(vaList);
                while (!EndOfList()) {
                    ReadShortUtf8();
                    SkipValueDepth(Depth + 1);
                }
                ReadListEnd();
            }
            ReadListEnd();
            return;
    }
}

void TReader::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc, bool) {
    // An object's DefineProperties offers all its custom names in turn, and only the one
    // ReadProperty is looking for gets past this test.
    if (fPropHandled || !ReadData || !SameText(Name, fPropName)) return;
    // Set before the callback reads, so a second offer of the same name cannot go on to consume
    // the bytes of the next property.
    fPropHandled = true;
    ReadData(this);
}

void TReader::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool) {
    if (fPropHandled || !ReadData || !SameText(Name, fPropName)) return;
    fPropHandled = true;
    CheckValue(vaBinary);
    uint32_t n = ReadLength();
    // The callback gets its own copy, rewound to the start. It may read less than the whole block
    // without leaving the reader in the middle of it.
    TMemoryStream data;
    data.SetSize(n);
    if (n) ReadBytes(data.Memory(), n);
    data.SetPosition(0);
    ReadData(&data);
}

void TReader::ReadProperty(TPersistent* AInstance) {
    String fullName = ReadStr();
    auto notFound = [&] { throw EReadError(FormatMsg(filermsg::UnknownProperty, {fullName})); };
    TPersistent* obj = AInstance;
    size_t start = 0;
    // Walks all but the last part of the name. For "Font.Size" it finds Font on the instance,
    // moves to the object it returns, and leaves "Size" for the lookup below. A part that is
    // unknown, not an object or null raises with the full name.
    for (;;) {
        size_t dot = fullName.find(u'.', start);
        if (dot == String::npos) break;
        String part = fullName.substr(start, dot - start);
        TPropList list = GetPropList(obj);
        const TPropInfo* p = list.Find(part);
        if (!p || p->Kind != tkClass || !p->GetObject) notFound();
        obj = p->GetObject(obj);
        if (!obj) notFound();
        start = dot + 1;
    }
    String name = fullName.substr(start);
    TPropList list = GetPropList(obj);
    if (const TPropInfo* p = list.Find(name)) {
        ReadPropValue(obj, *p);
        return;
    }
    // A name that is not published may be custom data. The name and flag are saved because the
    // read callback may itself read properties and come through here again.
    String savedName = fPropName;
    bool savedHandled = fPropHandled;
    fPropName = name;
    fPropHandled = false;
    try {
        obj->DefineProperties(this);
    } catch (...) {
        fPropName = savedName;
        fPropHandled = savedHandled;
        throw;
    }
    bool handled = fPropHandled;
    fPropName = savedName;
    fPropHandled = savedHandled;
    // No DefineProperty call claimed the name, so its value is still unread and its format unknown
    // to the object; this is an error rather than a silent skip.
    if (!handled) notFound();
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo& Prop) {
    if (Prop.Kind == tkMethod || (Prop.Kind != tkClass && Prop.IsReadOnly())) {
        // Events are wired in code; a read-only value has nowhere to go.
        SkipValue();
        return;
    }
    switch (Prop.Kind) {
        case tkMethod: return;
        case tkInteger: Prop.SetOrd(Instance, ReadInteger()); return;
        case tkInt64: Prop.SetOrd(Instance, ReadInt64()); return;
        case tkBoolean: Prop.SetOrd(Instance, ReadBoolean() ? 1 : 0); return;
        case tkChar: Prop.SetOrd(Instance, ReadChar()); return;
        case tkEnumeration: {
            int64_t v;
            if (IsIntegerKind(NextValue())) {
                int64_t pos = Position();
                v = ReadInt64();
                if (v < 0 || (!Prop.Names.empty() && v >= static_cast<int64_t>(Prop.Names.size()))) {
                    SetPosition(pos);
                    PropValueError();
                }
            } else {
                int64_t pos = Position();
                v = Prop.IndexOfName(ReadIdent());
                if (v < 0) {
                    SetPosition(pos);
                    PropValueError();
                }
            }
            Prop.SetOrd(Instance, v);
            return;
        }
        case tkSet: Prop.SetOrd(Instance, ReadSet(Prop)); return;
        case tkString: Prop.SetStr(Instance, ReadString()); return;
        case tkColor: {
            if (IsIntegerKind(NextValue())) {
                // Any number is accepted, because WriteProperty stores a colour without a name as
                // a plain integer.
                Prop.SetOrd(Instance, ReadInt64());
                return;
            }
            if (NextValue() != vaIdent) PropValueError();
            int64_t pos = Position();
            int64_t v;
            if (!IdentNameToColor(ReadIdent(), v)) {
                SetPosition(pos);
                PropValueError();
            }
            Prop.SetOrd(Instance, v);
            return;
        }
        case tkComponent:
        case tkClass: {
            TValueType kind = NextValue();
            if (kind == vaNil) {
                ReadValue();
                // With no setter, the nil is consumed and the property keeps its object.
                if (Prop.SetObject) Prop.SetObject(Instance, nullptr);
                return;
            }
            if (kind != vaIdent || !Prop.SetObject) PropValueError();
            // Resolved once the whole root is read: the component may come later.
            fFixups.push_back(Fixup{Instance, Prop, ReadIdent()});
            return;
        }
    }
}

void TReader::ReadComponentData(TComponent* Component) {
    while (!EndOfList()) ReadProperty(Component);
    ReadListEnd();
    // Children: components owned by the root, found by name or created by class name.
    while (!EndOfList()) {
        // Either branch consumes one whole child. Passing null makes ReadComponent find or create
        // the child itself.
        if (fIgnoreChildren) SkipComponent(0);
        else ReadComponent(nullptr);
    }
    ReadListEnd();
}

// Follows the same layout as ReadComponent but creates nothing: optional flags, class name, name,
// properties, children. A change to the layout has to be made in both.
void TReader::SkipComponent(int Depth) {
    if (Depth > MaxNesting) throw EReadError(rtlmsg::ReadError);
    uint8_t first = PeekByte();
    // The optional flag byte has its high four bits set. Without it this byte is the length of the
    // class name, which would reach 0xF0 only at 240 bytes. In 0xF2, for example, bit 0x02 says
    // that an integer position follows.
    if ((first & 0xF0) == 0xF0) {
        Skip(1);
        if (first & 0x02) ReadInteger();
    }
    ReadStr();
    ReadStr();
    while (!EndOfList()) {
        ReadStr();
        SkipValue();
    }
    ReadListEnd();
    while (!EndOfList()) SkipComponent(Depth + 1);
    ReadListEnd();
}

TComponent* TReader::ReadComponent(TComponent* Component) {
    // Counts nested calls over the whole reader; the guard below lowers the count on every way
    // out, exceptions included.
    if (fComponentDepth >= MaxNesting) throw EReadError(rtlmsg::ReadError);
    struct DepthGuard {
        int& Depth;
        explicit DepthGuard(int& D) : Depth(D) { ++Depth; }
        ~DepthGuard() { --Depth; }
    } depth(fComponentDepth);
    uint8_t first = PeekByte();
    if ((first & 0xF0) == 0xF0) {
        // Filer flags (inherited, child position, inline); a position follows when flagged.
        Skip(1);
        if (first & 0x02) ReadInteger();
    }
    String className = ReadStr();
    String name = ReadStr();
    bool created = false;
    if (!Component) {
        // A named component that the root already owns is filled in place, so the class name in
        // the stream is used only when a new one has to be created. Created ones are owned by the
        // root, not by the component they are nested in.
        if (fRoot && !name.empty()) Component = fRoot->FindComponent(name);
        if (!Component) {
            Component = CreateComponentByName(className, fRoot);
            created = true;
        }
    }
    // When no root was passed in, the first component read becomes the root, and its children are
    // then looked up in it and owned by it.
    if (!fRoot) fRoot = Component;
    try {
        Component->IncludeState(csLoading);
        Component->IncludeState(csReading);
        bool known = false;
        // The same component may turn up twice in a stream; listing it once keeps Loaded from
        // being called twice.
        for (TComponent* c : fLoaded) known = known || c == Component;
        if (!known) fLoaded.push_back(Component);
        // The name is set before the properties and children are read.
        if (!name.empty() && Component->Name() != name) Component->SetName(name);
        ReadComponentData(Component);
        // Only csReading ends here. csLoading stays until ReadRootComponent has resolved the
        // references and called Loaded.
        Component->ExcludeState(csReading);
    } catch (...) {
        Component->ExcludeState(csReading);
        if (created) {
            // Nobody else holds a component we made; what it owns goes with it.
            std::erase(fLoaded, Component);
            if (Component == fRoot) fRoot = nullptr;
            delete Component;
        }
        throw;
    }
    return Component;
}

void TReader::ResolveFixups() {
    // A name is looked up in the root, then in the root's owner; "Owner.Name" names a
    // component of another owner.
    auto findIn = [](TComponent* Scope, StringView Name) -> TComponent* {
        if (!Scope) return nullptr;
        // The scope itself may be the one named, as when a child refers to the root.
        if (SameText(Scope->Name(), Name)) return Scope;
        return Scope->FindComponent(Name);
    };
    auto find = [&](const String& Name) -> TComponent* {
        if (!fRoot) return nullptr;
        size_t dot = Name.find(u'.');
        if (dot == String::npos) {
            TComponent* c = findIn(fRoot, Name);
            return c ? c : findIn(fRoot->Owner(), Name);
        }
        StringView ownerName = StringView(Name).substr(0, dot);
        TComponent* owner = findIn(fRoot, ownerName);
        if (!owner) owner = findIn(fRoot->Owner(), ownerName);
        return owner ? owner->FindComponent(StringView(Name).substr(dot + 1)) : nullptr;
    };
    std::vector<Fixup> fixups;
    // The list is moved aside first, so fFixups is already empty while the property setters run.
    fixups.swap(fFixups);
    // A name that is not found is passed over without an error, and the property keeps the value
    // it had.
    for (Fixup& f : fixups)
        if (TComponent* c = find(f.Name)) f.Prop.SetObject(f.Instance, c);
}

TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
    ReadSignature();
    // Passing null is allowed: ReadComponent then creates the root from the class name in the
    // stream. The lists are cleared so that nothing from an earlier read on this reader is carried
    // over.
    fRoot = ARoot;
    fLoaded.clear();
    fFixups.clear();
    TComponent* result = nullptr;
    try {
        result = ReadComponent(ARoot);
        // References are set before any Loaded call, so a component can use its links to others
        // there, including those that come later in the stream.
        ResolveFixups();
    } catch (...) {
        // What was read stays; every component leaves the loading state consistently.
        fFixups.clear();
        for (TComponent* c : fLoaded) {
            try {
                c->Loaded();
            } catch (...) {
            }
            c->ExcludeState(csLoading);
            c->ExcludeState(csReading);
        }
        fLoaded.clear();
        throw;
    }
    std::vector<TComponent*> loaded;
    loaded.swap(fLoaded);
    // Components were listed before their own data was read, so the root comes first and a parent
    // before its children. Each still has csLoading set while its Loaded runs.
    for (TComponent* c : loaded) {
        c->Loaded();
        c->ExcludeState(csLoading);
    }
    return result;
}

// ---- TStream and TStrings hooks ----

void TStream::WriteComponent(TComponent* Instance) {
    TWriter writer(this);
    writer.WriteRootComponent(Instance);
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
    // The reader buffers ahead, and its destructor moves this stream back to just after the
    // component, so data that follows it can be read next.
    TReader reader(this);
    return reader.ReadRootComponent(Instance);
}

void TStrings::DefineProperties(TFiler* Filer) {
    bool hasData;
    // Against an ancestor the lists are compared, so a list emptied here is still written, as an
    // empty one, when the ancestor has lines. Without an ancestor an empty list writes nothing.
    if (auto* ancestor = dynamic_cast<TStrings*>(Filer->Ancestor())) hasData = !Equals(ancestor);
    else hasData = Count() > 0;
    Filer->DefineProperty(
        u"Strings",
        [this](TReader* Reader) {
            Reader->ReadListBegin();
            {
                TUpdateGuard Update(this);
                // The stored lines replace the current ones rather than being added to them. The
                // inner block ends the update guard before the end mark is read.
                Clear();
                while (!Reader->EndOfList()) Add(Reader->ReadString());
            }
            Reader->ReadListEnd();
        },
        [this](TWriter* Writer) {
            Writer->WriteListBegin();
            for (int i = 0; i < Count(); ++i) Writer->WriteString(Get(i));
            Writer->WriteListEnd();
        },
        hasData);
}

}  // namespace kesto
