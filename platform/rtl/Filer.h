// Component streaming in the platform's binary value format: TFiler, TWriter, TReader.
//
// Every value is one kind byte (TValueType) followed by a little-endian payload. Integers
// are written in their smallest kind, booleans as vaFalse/vaTrue, strings as vaString
// (ASCII, up to 255 units), vaLString (longer ASCII) or vaWString (UTF-16 LE); every
// integer and string kind is readable. A component stream is "TPF0", then the component:
// class name and name (short strings), its properties (name, value), vaNull, its child
// components, vaNull. Nested persistent objects are written under dotted names ("Font.Name").
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

namespace kesto {

enum TValueType : uint8_t {
    vaNull,        // end of a list, of properties, of children
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,    // 80-bit floating point
    vaString,      // length byte, 8-bit characters
    vaIdent,       // length byte, identifier
    vaFalse,
    vaTrue,
    vaBinary,      // 32-bit length, bytes
    vaSet,         // identifiers, then an empty one
    vaLString,     // 32-bit length, 8-bit characters
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,    // 64-bit integer, value times 10000
    vaDate,        // double
    vaWString,     // 32-bit length in code units, UTF-16 LE
    vaInt64,
    vaUTF8String,  // 32-bit length in bytes, UTF-8
    vaDouble
};

class TReader;
class TWriter;
using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

namespace filermsg {
inline constexpr const char16_t* InvalidImage = u"Invalid stream format";
inline constexpr const char16_t* UnknownProperty = u"Property %s does not exist";
inline constexpr const char16_t* StringTooLong = u"Identifier too long: %s";
}  // namespace filermsg

// The four bytes that open a component stream.
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

class TFiler : public TObject {
public:
    explicit TFiler(TStream* Stream);

    TStream* Stream() const { return fStream; }
    // The component being streamed as a whole; component references resolve inside it.
    TComponent* Root() const { return fRoot; }
    void SetRoot(TComponent* Value) { fRoot = Value; }
    // When set while writing, properties equal to the ancestor's are not written.
    TPersistent* Ancestor() const { return fAncestor; }
    void SetAncestor(TPersistent* Value) { fAncestor = Value; }
    // When reading: child components in the stream are skipped.
    bool IgnoreChildren() const { return fIgnoreChildren; }
    void SetIgnoreChildren(bool Value) { fIgnoreChildren = Value; }

    // Called from TPersistent::DefineProperties: a custom property with its own value
    // sequence. The writer writes it when HasData; the reader calls ReadData when the
    // property it is reading has this name.
    virtual void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData,
                                bool HasData) = 0;
    // The same for raw bytes (a vaBinary value).
    virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                                      bool HasData) = 0;

protected:
    TStream* fStream;
    TComponent* fRoot = nullptr;
    TPersistent* fAncestor = nullptr;
    bool fIgnoreChildren = false;
};

class TWriter : public TFiler {
public:
    explicit TWriter(TStream* Stream);

    void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

    void WriteValue(TValueType Value);
    // Smallest of vaInt8, vaInt16, vaInt32 (vaInt64 only for values beyond 32 bits).
    void WriteInteger(int64_t Value);
    void WriteInt64(int64_t Value) { WriteInteger(Value); }
    void WriteBoolean(bool Value);
    void WriteChar(Char Value);
    void WriteString(StringView Value);
    void WriteUTF8Str(StringView Value);  // always vaUTF8String
    void WriteWideString(StringView Value);  // always vaWString
    void WriteFloat(double Value);           // vaDouble
    void WriteIdent(StringView Ident);       // False/True/nil/Null get their own kinds
    void WriteSet(int64_t Bits, const std::vector<String>& Names);
    void WriteBinary(const TStreamProc& WriteData);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteCollectionBegin() { WriteValue(vaCollection); }
    void WriteCollectionEnd() { WriteValue(vaNull); }

    // A bare short string (length byte, UTF-8), as property and class names are written.
    void WriteStr(StringView Value);
    void WriteSignature();

    // Published properties that differ from their defaults, then DefineProperties.
    void WriteProperties(TPersistent* Instance);
    void WriteProperty(TPersistent* Instance, const TPropInfo& Prop);
    // Class name, name, properties, vaNull, children (none by default), vaNull.
    void WriteComponent(TComponent* Component);
    // Signature and the root component.
    void WriteRootComponent(TComponent* Root);
    void WriteDescendent(TComponent* Root, TComponent* AAncestor);

    // The dotted prefix of nested objects being written ("Font.").
    const String& PropPath() const { return fPropPath; }

private:
    void WriteBytes(const void* Data, size_t Count);
    void WritePropName(const String& Name);
    bool Differs(TPersistent* Instance, const TPropInfo& Prop);

    String fPropPath;
};

// Reads through a buffer of its own, so the stream's position runs ahead while the reader
// works; Position() is where reading stands, and the stream is put back there when the
// reader is destroyed or FlushBuffer is called.
class TReader : public TFiler {
public:
    explicit TReader(TStream* Stream);
    ~TReader() override;

    int64_t Position() const { return fBufOrigin + static_cast<int64_t>(fBufPos); }
    void SetPosition(int64_t Value);
    // Drops the buffer and moves the stream to Position().
    void FlushBuffer();

    void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
    void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

    // The kind of the next value, without consuming it. Raises EReadError "Stream read
    // error" at the end of the stream.
    TValueType NextValue();
    TValueType ReadValue();
    // Raises EReadError "Invalid property value" unless the next value is of this kind
    // (the value is then consumed).
    void CheckValue(TValueType Value);
    // True (without consuming) when the next value is vaNull.
    bool EndOfList();
    // Skips one value of any kind, lists and collections included.
    void SkipValue();

    // Accepts vaInt8, vaInt16, vaInt32 (and vaInt64 holding a 32-bit value).
    int32_t ReadInteger();
    int64_t ReadInt64();  // any integer kind
    bool ReadBoolean();   // vaFalse or vaTrue
    Char ReadChar();      // a one-character string, or an integer code
    String ReadString();  // any string kind
    double ReadFloat();   // floating kinds, currency, date, integers
    // vaIdent; vaFalse, vaTrue, vaNil and vaNull read as "False", "True", "nil", "Null".
    String ReadIdent();
    // vaSet: the bits of the named elements.
    int64_t ReadSet(const TPropInfo& Prop);
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }
    // The bare short string of a name.
    String ReadStr();
    // Raises EFilerError "Invalid stream format" unless the stream opens with "TPF0".
    void ReadSignature();

    // Reads one "name value" pair into Instance (dotted names reach nested objects; names
    // that are no published property go to DefineProperties). Raises EReadError
    // "Property <name> does not exist" when nobody takes it.
    void ReadProperty(TPersistent* AInstance);
    // Reads a component's data into Component (or creates it by its class name when null,
    // owned by Root). csLoading and csReading are set while its data is read.
    TComponent* ReadComponent(TComponent* Component);
    // Signature, the root component, its children; then references are resolved and
    // Loaded runs on every component read.
    TComponent* ReadRootComponent(TComponent* ARoot);

    // The name of the property being read (for DefineProperty matching).
    const String& PropName() const { return fPropName; }

private:
    void ReadBytes(void* Data, size_t Count);
    uint8_t PeekByte();
    bool Fill();
    void Skip(int64_t Count);
    template <typename T>
    T ReadLE();
    uint32_t ReadLength();
    String ReadStringOfKind(TValueType Kind);
    String ReadShortUtf8();
    void SkipValueDepth(int Depth);
    void ReadPropValue(TPersistent* Instance, const TPropInfo& Prop);
    [[noreturn]] void PropValueError();
    void ReadComponentData(TComponent* Component);
    void SkipComponent(int Depth);
    void ResolveFixups();

    struct Fixup {
        TPersistent* Instance;
        TPropInfo Prop;
        String Name;
    };
    String fPropName;
    bool fPropHandled = false;
    std::vector<Fixup> fFixups;
    std::vector<TComponent*> fLoaded;
    int fComponentDepth = 0;
    std::vector<uint8_t> fBuf;
    size_t fBufPos = 0;
    size_t fBufEnd = 0;
    int64_t fBufOrigin = 0;  // stream position of fBuf[0]; the stream stands at its end
};

}  // namespace kesto
