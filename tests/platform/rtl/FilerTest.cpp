/*
 * Exercises the component streaming layer, the TWriter and TReader pair over memory streams,
 * against byte sequences assembled by hand. Because the expected bytes are spelled out, writing
 * and reading are checked against a fixed format and not just against each other. Small helpers
 * build those bytes, and a test component with a nested font object supplies the published
 * properties that whole-component tests store and load. The tests climb from single values through
 * lists of strings to components with children, ancestors and broken data, and end with property
 * access by name. Two things are process-wide: the class registration made at start-up and the
 * colour name callbacks, which one test installs and clears again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"

using namespace kesto;

namespace {

// The name lists given to AddEnum and AddSet follow the order of these enumerators, since a name
// is matched to a value by its index: toTabs is 2 and so is the index of its name. Inserting or
// reordering an enumerator means changing the matching list too.
enum TTestAlign : uint8_t { alNone, alTop, alBottom, alClient };
enum TTestOption : uint8_t { toAuto, toWrap, toTabs, toUndo };
using TTestOptions = Set<TTestOption, uint8_t>;
enum TTestStyle : uint8_t { fsBold, fsItalic, fsUnderline };
using TTestStyles = Set<TTestStyle, uint8_t>;

// Serves both as the initial value of fColor and as the published default of Color, so an
// untouched component stores no Color.
constexpr int32_t clNoneValue = 0x1FFFFFFF;

// A persistent object that lives inside the component. Its properties are stored under dotted
// paths such as Font.Size, not as an object of their own.
class TTestFont : public TPersistent {
public:
    const String& Name() const { return fName; }
    void SetName(const String& V) { fName = V; }
    int32_t Size() const { return fSize; }
    void SetSize(int32_t V) { fSize = V; }
    TTestStyles Style() const { return fStyle; }
    void SetStyle(TTestStyles V) { fStyle = V; }
    int32_t Color() const { return fColor; }
    void SetColor(int32_t V) { fColor = V; }

    // The defaults given here must equal the field initialisers below. A value equal to its
    // default is left out of the stream, so a reader relies on a fresh object already holding it:
    // Size 10 is skipped, Size 12 is stored.
    void GetPublishedProperties(TPropList& L) override {
        TPersistent::GetPublishedProperties(L);
        L.AddString(u"Name", &TTestFont::Name, &TTestFont::SetName);
        L.AddInteger(u"Size", &TTestFont::Size, &TTestFont::SetSize, 10);
        L.AddSet(u"Style", &TTestFont::Style, &TTestFont::SetStyle, {u"fsBold", u"fsItalic", u"fsUnderline"},
                 TTestStyles{});
        L.AddColor(u"Color", &TTestFont::Color, &TTestFont::SetColor, 0);
    }

private:
    String fName;
    int32_t fSize = 10;
    TTestStyles fStyle;
    int32_t fColor = 0;
};

// Every kind of published property, a strings list through DefineProperties and a
// binary property of its own.
class TTestComp : public TComponent {
public:
    explicit TTestComp(TComponent* AOwner) : TComponent(AOwner), fLines(std::make_unique<TStringList>()) {}

    int32_t TabSize() const { return fTabSize; }
    // The reader sets properties through their setters, so this one also takes a snapshot of the
    // component state. That is the only view the tests have of the state in the middle of a read,
    // and it is taken only if the stream holds a TabSize.
    void SetTabSize(int32_t V) {
        fTabSize = V;
        StateDuringRead = ComponentState();
    }
    int64_t Big() const { return fBig; }
    void SetBig(int64_t V) { fBig = V; }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool V) { fWordWrap = V; }
    TTestAlign Align() const { return fAlign; }
    void SetAlign(TTestAlign V) { fAlign = V; }
    TTestOptions Options() const { return fOptions; }
    void SetOptions(TTestOptions V) { fOptions = V; }
    const String& Caption() const { return fCaption; }
    void SetCaption(const String& V) { fCaption = V; }
    Char Separator() const { return fSeparator; }
    void SetSeparator(Char V) { fSeparator = V; }
    int32_t Color() const { return fColor; }
    void SetColor(int32_t V) { fColor = V; }
    int32_t SelColor() const { return fSelColor; }
    void SetSelColor(int32_t V) { fSelColor = V; }
    // The component keeps ownership. There is no setter, so a reader fills the existing font in
    // place through this pointer.
    TTestFont* Font() const { return fFont.get(); }
    TStringList* Lines() const { return fLines.get(); }
    TComponent* Buddy() const { return fBuddy; }
    void SetBuddy(TComponent* V) { fBuddy = V; }
    String Version() const { return u"1.0"; }
    const std::vector<uint8_t>& Blob() const { return fBlob; }
    void SetBlob(std::vector<uint8_t> V) { fBlob = std::move(V); }

    // Publishes the component's properties after those of the base class. The defaults repeat the
    // field initialisers for the reason given at the font: TabSize 8 is not stored, so a new
    // component must start with 8.
    void GetPublishedProperties(TPropList& L) override {
        TComponent::GetPublishedProperties(L);
        L.AddInteger(u"TabSize", &TTestComp::TabSize, &TTestComp::SetTabSize, 8);
        L.AddInt64(u"Big", &TTestComp::Big, &TTestComp::SetBig, 0);
        L.AddBool(u"WordWrap", &TTestComp::WordWrap, &TTestComp::SetWordWrap, true);
        L.AddEnum(u"Align", &TTestComp::Align, &TTestComp::SetAlign, {u"alNone", u"alTop", u"alBottom", u"alClient"},
                  alNone);
        L.AddSet(u"Options", &TTestComp::Options, &TTestComp::SetOptions, {u"toAuto", u"toWrap", u"toTabs", u"toUndo"},
                 TTestOptions{toAuto, toUndo});
        L.AddString(u"Caption", &TTestComp::Caption, &TTestComp::SetCaption);
        L.AddChar(u"Separator", &TTestComp::Separator, &TTestComp::SetSeparator, u' ');
        L.AddColor(u"Color", &TTestComp::Color, &TTestComp::SetColor, clNoneValue);
        // NoDefault means that the value is stored even when it equals the initial 0, which is why
        // an otherwise untouched component still writes SelColor.
        L.AddColor(u"SelColor", &TTestComp::SelColor, &TTestComp::SetSelColor, NoDefault);
        L.AddPersistent(u"Font", &TTestComp::Font);
        L.AddPersistent(u"Lines", &TTestComp::Lines);
        // A reference to another component is stored as that component's name in an identifier
        // value, so the reader needs a component of that name to link to.
        L.AddComponent(u"Buddy", &TTestComp::Buddy, &TTestComp::SetBuddy);
        // A null setter makes the property read-only: it is never written, and a value found for
        // it in a stream is read past without effect.
        L.AddString(u"Version", &TTestComp::Version, nullptr);
        // Only the name is published, with no accessors. This lets a stream that names an event
        // handler load without an error.
        L.AddMethod(u"OnChange");
    }

    // One method serves both directions: a reader runs the first callback, a writer the second.
    // The last argument says whether there is anything to store, so an empty blob leaves no Blob
    // entry at all. On reading, the vector is resized to the length of the stored data first,
    // because ReadBuffer fills memory that must already exist.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineBinaryProperty(
            u"Blob",
            [this](TStream* S) {
                fBlob.resize(static_cast<size_t>(S->Size()));
                S->ReadBuffer(fBlob.data(), S->Size());
            },
            [this](TStream* S) { S->WriteBuffer(fBlob.data(), static_cast<int64_t>(fBlob.size())); },
            !fBlob.empty());
    }

    // Counts the calls so that tests can demand exactly one per read, including reads that end in
    // an exception.
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCount;
    }

    int LoadedCount = 0;
    TComponentState StateDuringRead;

private:
    int32_t fTabSize = 8;
    int64_t fBig = 0;
    bool fWordWrap = true;
    TTestAlign fAlign = alNone;
    TTestOptions fOptions{toAuto, toUndo};
    String fCaption;
    Char fSeparator = u' ';
    int32_t fColor = clNoneValue;
    int32_t fSelColor = 0;
    std::unique_ptr<TTestFont> fFont = std::make_unique<TTestFont>();
    std::unique_ptr<TStringList> fLines;
    // Not owned. In the tests the buddy belongs to the same owner component, which destroys it.
    TComponent* fBuddy = nullptr;
    std::vector<uint8_t> fBlob;
};

// Runs during static initialisation, before any test, so that a reader can turn the class name
// TTestComp from a stream into an instance. The variable exists only to trigger the call, and
// nothing reads it.
[[maybe_unused]] const bool TestCompRegistered = [] {
    RegisterComponentClass(u"TTestComp", [](TComponent* Owner) { return new TTestComp(Owner); });
    return true;
}();

// Takes ints so that value kinds, characters and plain numbers can be mixed in one list. Each is
// cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> List) {
    std::vector<uint8_t> v;
    for (int b : List) v.push_back(static_cast<uint8_t>(b));
    return v;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> v;
    for (const auto& p : Parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Builds a length byte followed by 8-bit characters, the form used for class, component and
// property names and, after a kind byte, for short strings and identifiers. "alTop" gives 5 and
// five letters, and an empty string gives a single 0. The length byte wraps above 255, so the text
// must be no longer than that.
std::vector<uint8_t> Short(const std::string& S) {
    std::vector<uint8_t> v(S.size() + 1);
    v[0] = static_cast<uint8_t>(S.size());
    std::memcpy(v.data() + 1, S.data(), S.size());
    return v;
}

// Writing leaves the position at the end, so the stream is rewound before a reader gets it. An
// empty vector may have a null data pointer and is therefore not written.
std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& Data) {
    auto s = std::make_unique<TMemoryStream>();
    if (!Data.empty()) s->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    s->SetPosition(0);
    return s;
}

// Runs the body on a fresh writer and returns the bytes produced. The inner block destroys the
// writer before the bytes are taken, so nothing it might still hold back is missed.
template <typename F>
std::vector<uint8_t> Written(F Body) {
    TMemoryStream s;
    {
        TWriter w(&s);
        Body(w);
    }
    return s.Bytes();
}

// A plain byte search that knows nothing of the format, so "Lines" would also match inside
// "Lines.Strings". Keep needles to ASCII: where char is signed, a larger character compares as
// negative and never equals a uint8_t.
bool Contains(const std::vector<uint8_t>& Hay, const std::string& Needle) {
    return std::search(Hay.begin(), Hay.end(), Needle.begin(), Needle.end()) != Hay.end();
}

}  // namespace

// ---- value encoding ----

TEST(Writer, IntegersUseTheirSmallestKind) {
    struct Case {
        int64_t Value;
        std::vector<uint8_t> Expected;
    };
    // The values sit on both sides of each signed range limit. -128 still fits one byte, while 128
    // needs two and is stored low byte first as 80 00. Likewise 32768 moves to four bytes and
    // INT32_MAX + 1 to eight.
    const Case cases[] = {
        {0, Bytes({vaInt8, 0})},
        {127, Bytes({vaInt8, 0x7F})},
        {-128, Bytes({vaInt8, 0x80})},
        {128, Bytes({vaInt16, 0x80, 0x00})},
        {-129, Bytes({vaInt16, 0x7F, 0xFF})},
        {32767, Bytes({vaInt16, 0xFF, 0x7F})},
        {32768, Bytes({vaInt32, 0x00, 0x80, 0x00, 0x00})},
        {-32769, Bytes({vaInt32, 0xFF, 0x7F, 0xFF, 0xFF})},
        {INT32_MAX, Bytes({vaInt32, 0xFF, 0xFF, 0xFF, 0x7F})},
        {int64_t{INT32_MAX} + 1, Bytes({vaInt64, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0})},
        {INT64_MIN, Bytes({vaInt64, 0, 0, 0, 0, 0, 0, 0, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(Written([&](TWriter& w) { w.WriteInteger(c.Value); }), c.Expected);
        // The reader gets the hand-written bytes and not the writer's output, so an error shared
        // by both sides cannot cancel itself out.
        auto s = StreamOf(c.Expected);
        TReader r(s.get());
        EXPECT_EQ(r.ReadInt64(), c.Value);
    }
}

TEST(Writer, StringKindsByContent) {
    struct Case {
        String Value;
        std::vector<uint8_t> Expected;
    };
    // ASCII text takes a one-byte length up to 255 characters and a four-byte length from 256,
    // stored as 00 01 00 00. A single character outside ASCII makes the whole string wide, even
    // one that would fit in a byte. The wide length counts code units, not bytes: the last case
    // has length 2 and four bytes of data.
    const Case cases[] = {
        {u"", Bytes({vaString, 0})},
        {u"Ab", Bytes({vaString, 2, 'A', 'b'})},
        {String(255, u'x'), Concat({Bytes({vaString, 255}), std::vector<uint8_t>(255, 'x')})},
        {String(256, u'x'), Concat({Bytes({vaLString, 0x00, 0x01, 0, 0}), std::vector<uint8_t>(256, 'x')})},
        {u"\u00e9", Bytes({vaWString, 1, 0, 0, 0, 0xE9, 0x00})},
        {u"a\u20ac", Bytes({vaWString, 2, 0, 0, 0, 'a', 0x00, 0xAC, 0x20})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Value.size()));
        EXPECT_EQ(Written([&](TWriter& w) { w.WriteString(c.Value); }), c.Expected);
        auto s = StreamOf(c.Expected);
        TReader r(s.get());
        EXPECT_EQ(r.ReadString(), c.Value);
    }
}

TEST(Writer, OtherValueKinds) {
    // WriteIdent turns the word nil into a kind byte without text, while alTop keeps its letters.
    // The UTF-8 length counts bytes, so one accented letter gives 2.
    EXPECT_EQ(Written([](TWriter& w) {
                  w.WriteBoolean(false);
                  w.WriteBoolean(true);
                  w.WriteListBegin();
                  w.WriteListEnd();
                  w.WriteIdent(u"alTop");
                  w.WriteIdent(u"nil");
                  w.WriteUTF8Str(u"\u00e9");
              }),
              Concat({Bytes({vaFalse, vaTrue, vaList, vaNull, vaIdent}), Short("alTop"),
                      Bytes({vaNil, vaUTF8String, 2, 0, 0, 0, 0xC3, 0xA9})}));
    // Bit n of the mask selects name n, so 0b101 stores "a" and "c". An empty name, a single 0
    // byte, ends the set.
    EXPECT_EQ(Written([](TWriter& w) { w.WriteSet(0b101, {u"a", u"b", u"c"}); }),
              Concat({Bytes({vaSet}), Short("a"), Short("c"), Bytes({0})}));
    // Bit 3 has no entry in a list of three names, and a length of 256 does not fit the single
    // length byte of WriteStr. Both must raise, since writing on would produce a stream that
    // cannot be read back.
    EXPECT_THROW(Written([](TWriter& w) { w.WriteSet(0b1000, {u"a", u"b", u"c"}); }), EWriteError);
    EXPECT_THROW(Written([](TWriter& w) { w.WriteStr(String(256, u'n')); }), EWriteError);
}

// ---- reading hand-built streams ----

TEST(Reader, EveryIntegerKind) {
    struct Case {
        std::vector<uint8_t> Data;
        int32_t Expected;
    };
    // Narrow kinds are sign-extended: FE becomes -2, and 00 80 becomes -32768. A 64-bit value is
    // accepted as long as it fits 32 bits, as -1 does.
    const Case cases[] = {
        {Bytes({vaInt8, 0xFE}), -2},
        {Bytes({vaInt16, 0x34, 0x12}), 0x1234},
        {Bytes({vaInt16, 0x00, 0x80}), -32768},
        {Bytes({vaInt32, 0x78, 0x56, 0x34, 0x12}), 0x12345678},
        {Bytes({vaInt64, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        auto s = StreamOf(c.Data);
        TReader r(s.get());
        EXPECT_EQ(r.ReadInteger(), c.Expected);
        EXPECT_EQ(r.Position(), s->Size());
    }
    // A 64-bit value beyond 32 bits is no Integer; the value stays unread.
    auto s = StreamOf(Bytes({vaInt64, 0, 0, 0, 0, 1, 0, 0, 0}));
    TReader r(s.get());
    EXPECT_THROW(r.ReadInteger(), EReadError);
    EXPECT_EQ(r.NextValue(), vaInt64);
    EXPECT_EQ(r.ReadInt64(), int64_t{1} << 32);
}

TEST(Reader, EveryStringKind) {
    struct Case {
        std::vector<uint8_t> Data;
        String Expected;
    };
    // The fourth case ends in half a surrogate pair, which must come back unchanged. In the UTF-8
    // case the length of 3 counts bytes, which decode to one character.
    const Case cases[] = {
        {Bytes({vaString, 3, 'a', 'b', 'c'}), u"abc"},
        {Bytes({vaString, 1, 0xE9}), u"\u00e9"},  // 8-bit kinds hold code-page characters
        {Bytes({vaLString, 2, 0, 0, 0, 'h', 'i'}), u"hi"},
        {Bytes({vaWString, 2, 0, 0, 0, 0x3B, 0x04, 0x3D, 0xD8}), u"\u043b\xd83d"},
        {Bytes({vaWString, 0, 0, 0, 0}), u""},
        {Bytes({vaUTF8String, 3, 0, 0, 0, 0xE2, 0x82, 0xAC}), u"\u20ac"},
    };
    for (const Case& c : cases) {
        auto s = StreamOf(c.Data);
        TReader r(s.get());
        EXPECT_EQ(r.ReadString(), c.Expected);
        EXPECT_EQ(r.Position(), s->Size());
    }
}

TEST(Reader, IdentsAndChars) {
    auto s = StreamOf(Concat({Bytes({vaIdent}), Short("alTop"), Bytes({vaFalse, vaTrue, vaNil, vaNull}),
                              Bytes({vaInt16, 0xAC, 0x20, vaString, 1, 'q', vaWString, 1, 0, 0, 0, 0xB7, 0}),
                              Bytes({vaString, 2, 'a', 'b', vaInt32, 0, 0, 1, 0})}));
    TReader r(s.get());
    // Kinds that carry no text are still readable as identifiers and come back as fixed words.
    for (const char16_t* expected : {u"alTop", u"False", u"True", u"nil", u"Null"}) EXPECT_EQ(r.ReadIdent(), expected);
    // ReadChar accepts an integer that fits one code unit as well as a string of exactly one
    // character, 8-bit or wide. The value 0x10000 further on is the first integer that is too
    // large.
    EXPECT_EQ(r.ReadChar(), u'\u20ac');
    EXPECT_EQ(r.ReadChar(), u'q');
    EXPECT_EQ(r.ReadChar(), u'\u00b7');
    EXPECT_THROW(r.ReadChar(), EReadError);  // two characters: left in place
    EXPECT_EQ(r.ReadString(), u"ab");
    EXPECT_THROW(r.ReadChar(), EReadError);  // beyond a code unit
    EXPECT_EQ(r.ReadInteger(), 0x10000);
}

TEST(Reader, NextValuePeeksWithoutConsuming) {
    auto s = StreamOf(Bytes({vaList, vaInt8, 5, vaNull}));
    TReader r(s.get());
    EXPECT_EQ(r.NextValue(), vaList);
    EXPECT_EQ(r.NextValue(), vaList);
    // Position reports how far values have been consumed, so peeking does not move it.
    EXPECT_EQ(r.Position(), 0);
    r.ReadListBegin();
    EXPECT_FALSE(r.EndOfList());
    EXPECT_EQ(r.NextValue(), vaInt8);
    EXPECT_EQ(r.ReadInteger(), 5);
    EXPECT_TRUE(r.EndOfList());
    // EndOfList only looks at the end marker, so asking twice is harmless. ReadListEnd is what
    // consumes it.
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_THROW(r.NextValue(), EReadError);  // end of the stream
}

TEST(Reader, StreamStandsAfterTheLastValueRead) {
    // The first byte is filler that is never read as a value. The reader has to start at the
    // stream's current position, 1, and not at the beginning.
    std::vector<uint8_t> data = Concat({Bytes({0xAA, vaInt8, 7}), Bytes({vaString}), Short("next")});
    data.resize(10000, 0);  // more than the reader buffers at once
    auto s = StreamOf(data);
    s->SetPosition(1);
    {
        TReader r(s.get());
        EXPECT_EQ(r.ReadInteger(), 7);
    }
    // The reader fetches more than it hands out, so on destruction it must move the stream back to
    // the first unread byte: start 1 plus the two bytes of the integer gives 3. Without that the
    // next reader would start in the wrong place.
    EXPECT_EQ(s->Position(), 3);
    TReader r(s.get());
    EXPECT_EQ(r.ReadString(), u"next");
    r.SetPosition(1);
    EXPECT_EQ(r.ReadInteger(), 7);
    r.SetPosition(9000);
    EXPECT_EQ(r.NextValue(), vaNull);
    // NextValue consumed nothing, so flushing puts the underlying stream at 9000 and not one byte
    // further.
    r.FlushBuffer();
    EXPECT_EQ(s->Position(), 9000);
}

TEST(Reader, WrongKindRaisesAndLeavesTheValue) {
    // A failed read must leave the kind byte unread, so that a caller can try another type. Three
    // wrong reads in a row therefore still leave "x" available, and the failed ReadString after it
    // leaves the boolean.
    auto s = StreamOf(Concat({Bytes({vaString}), Short("x"), Bytes({vaTrue})}));
    TReader r(s.get());
    try {
        r.ReadInteger();
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Invalid property value");
    }
    EXPECT_THROW(r.ReadBoolean(), EReadError);
    EXPECT_THROW(r.ReadListBegin(), EReadError);
    EXPECT_EQ(r.ReadString(), u"x");
    EXPECT_THROW(r.ReadString(), EReadError);
    EXPECT_TRUE(r.ReadBoolean());
}

TEST(Reader, TruncatedOrOversizedDataIsAReadError) {
    // Each entry promises more data than follows, and the last lacks even a kind byte. The third
    // claims 0x7FFFFFFF characters but holds one. SkipValue suits them all because it needs no
    // expected type.
    const std::vector<uint8_t> cases[] = {
        Bytes({vaInt32, 1, 2}),
        Bytes({vaString, 5, 'a'}),
        Bytes({vaLString, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),  // refused before allocating
        Bytes({vaWString, 3, 0, 0, 0, 'a', 0}),
        Bytes({}),
    };
    for (const auto& data : cases) {
        auto s = StreamOf(data);
        TReader r(s.get());
        try {
            r.SkipValue();
            FAIL() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), u"Stream read error");
        }
    }
}

TEST(Reader, SkipValueCoversEveryKind) {
    // These are the elements of a list without its opening marker; the final vaNull is the marker
    // that ends it. In the collection, an integer may stand before an item, and each item is a
    // list of properties with an end marker of its own.
    std::vector<uint8_t> data = Concat({
        Bytes({vaList, vaNull, vaInt8, 1, vaInt16, 1, 2, vaInt32, 1, 2, 3, 4}),
        Bytes({vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}),
        Bytes({vaString, 1, 'a', vaIdent, 1, 'b', vaFalse, vaTrue, vaBinary, 2, 0, 0, 0, 9, 9}),
        Bytes({vaSet, 1, 'x', 0, vaLString, 1, 0, 0, 0, 'c', vaNil}),
        Bytes({vaCollection, vaInt8, 0, vaList}), Short("P"), Bytes({vaInt8, 1, vaNull, vaList, vaNull, vaNull}),
        Bytes({vaSingle, 0, 0, 0x80, 0x3F, vaCurrency, 0, 0, 0, 0, 0, 0, 0, 0, vaDate, 0, 0, 0, 0, 0, 0, 0, 0}),
        Bytes({vaWString, 1, 0, 0, 0, 'w', 0, vaInt64, 0, 0, 0, 0, 0, 0, 0, 0}),
        Bytes({vaUTF8String, 1, 0, 0, 0, 'u', vaDouble, 0, 0, 0, 0, 0, 0, 0, 0, vaNull}),
    });
    auto s = StreamOf(Concat({Bytes({vaList}), data, Bytes({vaInt8, 42})}));
    TReader r(s.get());
    // One call passes the whole list. If the size of any kind were wrong, the reader would land
    // off a value boundary and not find the 42.
    r.SkipValue();
    EXPECT_EQ(r.ReadInteger(), 42);

    // Each element on its own, too.
    auto s2 = StreamOf(data);
    TReader r2(s2.get());
    int count = 0;
    while (!r2.EndOfList()) {
        r2.SkipValue();
        ++count;
    }
    EXPECT_EQ(count, 21);
}

TEST(Reader, FloatKinds) {
    struct Case {
        std::vector<uint8_t> Data;
        double Expected;
    };
    // In the first case the exponent 0x3FFF means 2 to the power 0, and the mantissa starts with
    // C0, giving 1.5. The second has the sign bit set and exponent 0x4000, giving -2. Currency is
    // an integer scaled by 10000, so 0x2710 is 1.0. Integers are accepted as floats too.
    const Case cases[] = {
        {Bytes({vaExtended, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}), 1.5},
        {Bytes({vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}), -2.0},
        {Bytes({vaSingle, 0, 0, 0x20, 0x40}), 2.5},
        {Bytes({vaCurrency, 0x10, 0x27, 0, 0, 0, 0, 0, 0}), 1.0},
        {Bytes({vaInt8, 3}), 3.0},
    };
    for (const Case& c : cases) {
        auto s = StreamOf(c.Data);
        TReader r(s.get());
        EXPECT_DOUBLE_EQ(r.ReadFloat(), c.Expected);
    }
    auto s = StreamOf(Written([](TWriter& w) { w.WriteFloat(0.1); }));
    TReader r(s.get());
    EXPECT_EQ(r.NextValue(), vaDouble);
    // Exact comparison is right here, because a double is stored in full and no conversion takes
    // place.
    EXPECT_EQ(r.ReadFloat(), 0.1);
}

TEST(Reader, DeepNestingIsRefused) {
    // Every byte opens another list inside the one before, so an unlimited skip would recurse
    // 100,000 levels. The reader has to stop with an ordinary read error.
    std::vector<uint8_t> data(100000, vaList);
    auto s = StreamOf(data);
    TReader r(s.get());
    EXPECT_THROW(r.SkipValue(), EReadError);

    // Children inside children, as deep as the data goes.
    std::vector<uint8_t> nested = Bytes({'T', 'P', 'F', '0'});
    // A component header with an empty name and the end of its properties. As no child list is
    // ever closed, each copy becomes a child of the one before. Both ways of treating children,
    // creating and ignoring them, must hit the limit.
    std::vector<uint8_t> level = Concat({Short("TTestComp"), Short(""), Bytes({vaNull})});
    for (int i = 0; i < 5000; ++i) nested.insert(nested.end(), level.begin(), level.end());
    for (bool ignore : {false, true}) {
        auto c = StreamOf(nested);
        TTestComp root(nullptr);
        TReader reader(c.get());
        reader.SetIgnoreChildren(ignore);
        EXPECT_THROW(reader.ReadRootComponent(&root), EReadError);
    }
}

// ---- strings list through DefineProperties ----

TEST(StringsStreaming, ListOfStringsRoundTripAndBrokenList) {
    TStringList source;
    source.Add(u"first");
    source.Add(u"s\u00e9cond");
    source.Add(u"");
    TMemoryStream s;
    {
        TWriter w(&s);
        // Called directly, the list writes its property as plain "Strings". Inside a component the
        // same data appears under a path such as Lines.Strings.
        source.DefineProperties(&w);
    }
    EXPECT_EQ(s.Bytes(), Concat({Short("Strings"), Bytes({vaList, vaString}), Short("first"),
                                 Bytes({vaWString, 6, 0, 0, 0, 's', 0, 0xE9, 0, 'c', 0, 'o', 0, 'n', 0, 'd', 0}),
                                 Bytes({vaString, 0, vaNull})}));

    // An empty list has no data.
    TStringList empty;
    TMemoryStream none;
    {
        TWriter w(&none);
        empty.DefineProperties(&w);
    }
    EXPECT_EQ(none.Size(), 0);

    s.SetPosition(0);
    TStringList copy;
    // Reading replaces the contents and does not append, so this entry must be gone afterwards.
    copy.Add(u"replaced");
    {
        TReader r(&s);
        r.ReadProperty(&copy);
    }
    EXPECT_TRUE(copy.Equals(&source));

    // An integer in the middle: the strings before it stay, the update bracket closes.
    auto broken = StreamOf(Concat({Short("Strings"), Bytes({vaList, vaString}), Short("one"), Bytes({vaString}),
                                   Short("two"), Bytes({vaInt8, 3, vaNull})}));
    TStringList target;
    target.Add(u"old");
    TReader r(broken.get());
    EXPECT_THROW(r.ReadProperty(&target), EReadError);
    // A count of 2 and not 3 shows that "old" was cleared before the new strings were added.
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Strings(1), u"two");
    EXPECT_EQ(target.UpdateCount(), 0);
}

TEST(StringsStreaming, BrokenListKeepsWhatWasRead) {
    TTestComp comp(nullptr);
    comp.Lines()->Add(u"old");
    // Lines.Strings with an integer after two strings.
    auto s = StreamOf(Concat({Bytes({'T', 'P', 'F', '0'}), Short("TTestComp"), Short(""), Short("Lines.Strings"),
                              Bytes({vaList, vaString}), Short("one"), Bytes({vaString}), Short("two"),
                              Bytes({vaInt8, 3, vaNull, vaNull, vaNull})}));
    try {
        s->ReadComponent(&comp);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Invalid property value");
    }
    // Same failure as in the test above, but reached through a whole component. The exception
    // passes through the property, component and stream levels, and each has to undo its own
    // state: the update bracket of the list and the loading and reading flags.
    ASSERT_EQ(comp.Lines()->Count(), 2);
    EXPECT_EQ(comp.Lines()->Strings(0), u"one");
    EXPECT_EQ(comp.Lines()->Strings(1), u"two");
    EXPECT_EQ(comp.Lines()->UpdateCount(), 0);
    EXPECT_FALSE(comp.ComponentState().Contains(csLoading));
    EXPECT_FALSE(comp.ComponentState().Contains(csReading));
}

// ---- components ----

TEST(ComponentStreaming, DefaultsAreNotWritten) {
    TTestComp comp(nullptr);
    comp.SetName(u"Memo1");
    TMemoryStream s;
    // The name goes into the header and not among the properties. The two end markers that close
    // the data belong to the property list and the child list.
    s.WriteComponent(&comp);
    // Only SelColor, which has no default, is stored.
    EXPECT_EQ(s.Bytes(), Concat({Bytes({'T', 'P', 'F', '0'}), Short("TTestComp"), Short("Memo1"), Short("SelColor"),
                                 Bytes({vaInt8, 0, vaNull, vaNull})}));

    comp.Font()->SetSize(12);
    comp.SetTabSize(8);  // still the default
    TMemoryStream s2;
    s2.WriteComponent(&comp);
    EXPECT_TRUE(Contains(s2.Bytes(), "Font.Size"));
    EXPECT_FALSE(Contains(s2.Bytes(), "Font.Name"));
    EXPECT_FALSE(Contains(s2.Bytes(), "TabSize"));
    EXPECT_FALSE(Contains(s2.Bytes(), "Version"));
    EXPECT_FALSE(Contains(s2.Bytes(), "OnChange"));
    EXPECT_FALSE(Contains(s2.Bytes(), "Lines"));
}

TEST(ComponentStreaming, RoundTripOfEveryKind) {
    // Source and buddy share an owner, since the buddy is stored by name and looked up again among
    // the components around the target.
    TTestComp owner(nullptr);
    owner.SetName(u"Form1");
    auto* source = new TTestComp(&owner);
    source->SetName(u"Memo1");
    auto* buddy = new TTestComp(&owner);
    buddy->SetName(u"Gutter1");

    // Every value set here differs from its default. One left at the default would not be stored,
    // and the comparison after reading would prove nothing.
    source->SetTabSize(4);
    source->SetBig(int64_t{5} << 40);
    source->SetWordWrap(false);
    source->SetAlign(alClient);
    source->SetOptions({toWrap, toTabs});
    source->SetCaption(u"Caption \u00e9");
    source->SetSeparator(u'\u00b7');
    source->SetColor(0x00FF00);
    source->SetSelColor(-16777203);
    source->Font()->SetName(u"Courier New");
    source->Font()->SetSize(14);
    source->Font()->SetStyle({fsBold, fsUnderline});
    source->Font()->SetColor(0x0000FF);
    source->Lines()->Add(u"line 1");
    source->Lines()->Add(u"line \u00b2");
    source->SetBuddy(buddy);
    // Includes 0 and 255, so that handling the blob as text would show up.
    source->SetBlob({1, 2, 3, 0, 255});

    TMemoryStream s;
    s.WriteComponent(source);
    EXPECT_FALSE(source->ComponentState().Contains(csWriting));

    TTestComp owner2(nullptr);
    owner2.SetName(u"Form1");
    auto* target = new TTestComp(&owner2);
    auto* buddy2 = new TTestComp(&owner2);
    // The buddy must exist under this name before the read. The target itself gets no name,
    // because that comes from the stream.
    buddy2->SetName(u"Gutter1");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadComponent(target), target);

    EXPECT_EQ(target->Name(), u"Memo1");
    EXPECT_EQ(target->TabSize(), 4);
    EXPECT_EQ(target->Big(), int64_t{5} << 40);
    EXPECT_FALSE(target->WordWrap());
    EXPECT_EQ(target->Align(), alClient);
    EXPECT_EQ(target->Options(), (TTestOptions{toWrap, toTabs}));
    EXPECT_EQ(target->Caption(), u"Caption \u00e9");
    EXPECT_EQ(target->Separator(), u'\u00b7');
    EXPECT_EQ(target->Color(), 0x00FF00);
    EXPECT_EQ(target->SelColor(), -16777203);
    EXPECT_EQ(target->Font()->Name(), u"Courier New");
    EXPECT_EQ(target->Font()->Size(), 14);
    EXPECT_EQ(target->Font()->Style(), (TTestStyles{fsBold, fsUnderline}));
    EXPECT_EQ(target->Font()->Color(), 0x0000FF);
    EXPECT_TRUE(target->Lines()->Equals(source->Lines()));
    EXPECT_EQ(target->Buddy(), buddy2);
    EXPECT_EQ(target->Blob(), source->Blob());

    EXPECT_EQ(target->LoadedCount, 1);
    // These two flags come from the snapshot taken by the TabSize setter. The component's own
    // state below must be free of them once the read is over.
    EXPECT_TRUE(target->StateDuringRead.Contains(csLoading));
    EXPECT_TRUE(target->StateDuringRead.Contains(csReading));
    EXPECT_FALSE(target->ComponentState().Contains(csLoading));
    EXPECT_FALSE(target->ComponentState().Contains(csReading));
}

TEST(ComponentStreaming, ReadingIntoNothingCreatesByClassName) {
    TTestComp source(nullptr);
    source.SetName(u"Made");
    source.SetTabSize(3);
    TMemoryStream s;
    s.WriteComponent(&source);
    s.SetPosition(0);
    // With no target, the reader creates the instance from the class name in the stream. It has no
    // owner, so the caller has to delete it.
    std::unique_ptr<TComponent> made(s.ReadComponent(nullptr));
    auto* comp = dynamic_cast<TTestComp*>(made.get());
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->Name(), u"Made");
    EXPECT_EQ(comp->TabSize(), 3);
    EXPECT_EQ(comp->LoadedCount, 1);
}

TEST(ComponentStreaming, ColoursByNameWhenTheNamesAreKnown) {
    // The first callback turns a value into a name, the second a name into a value. Returning
    // false means that no name is known, in which case the writer stores the number, as for
    // 0x123456.
    RegisterColorIdents(
        [](int64_t V, String& Ident) {
            if (V != 0xFF) return false;
            Ident = u"clRed";
            return true;
        },
        [](StringView Ident, int64_t& V) {
            if (!SameText(Ident, u"clRed")) return false;
            V = 0xFF;
            return true;
        });
    TTestComp source(nullptr);
    source.SetColor(0xFF);
    source.SetSelColor(0x123456);
    TMemoryStream s;
    s.WriteComponent(&source);
    // The literal is split because c is a hex digit: written in one piece, \x05c would be read as
    // a single escape. The length 12 is five letters, the kind byte, the length byte and five more
    // letters.
    EXPECT_TRUE(Contains(s.Bytes(), std::string("Color\x07\x05" "clRed", 12)));
    s.SetPosition(0);
    TTestComp target(nullptr);
    s.ReadComponent(&target);
    // The callbacks are global and would otherwise stay active for the tests that follow.
    RegisterColorIdents(nullptr, nullptr);
    EXPECT_EQ(target.Color(), 0xFF);
    EXPECT_EQ(target.SelColor(), 0x123456);
}

TEST(ComponentStreaming, BadValuesRaiseAndKeepWhatWasRead) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Value;
        String Message;
    };
    // Values are not converted between types: an enum does not take a number, a boolean not an
    // integer and a size not the text "12". For unknown names the message carries the full dotted
    // path. The last case promises four bytes but finds three, its own 1 and the two end markers
    // added below, so it fails at the end of the stream.
    const Case cases[] = {
        {"Align", Concat({Bytes({vaIdent}), Short("alNowhere")}), u"Invalid property value"},
        {"Align", Bytes({vaInt8, 9}), u"Invalid property value"},
        {"Options", Concat({Bytes({vaSet}), Short("toBogus"), Bytes({0})}), u"Invalid property value"},
        {"WordWrap", Bytes({vaInt8, 1}), u"Invalid property value"},
        {"Caption", Bytes({vaInt8, 1}), u"Invalid property value"},
        {"Font.Size", Concat({Bytes({vaString}), Short("12")}), u"Invalid property value"},
        {"Color", Concat({Bytes({vaIdent}), Short("clUnknown")}), u"Invalid property value"},
        {"Bogus", Bytes({vaInt8, 1}), u"Property Bogus does not exist"},
        {"Font.Bogus", Bytes({vaInt8, 1}), u"Property Font.Bogus does not exist"},
        {"TabSize.X", Bytes({vaInt8, 1}), u"Property TabSize.X does not exist"},
        {"TabSize", Bytes({vaInt32, 1}), u"Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A good Caption comes before the bad property, to show that values read before the error
        // stay in place.
        auto s = StreamOf(Concat({Bytes({'T', 'P', 'F', '0'}), Short("TTestComp"), Short("X"), Short("Caption"),
                                  Bytes({vaString}), Short("kept"), Short(c.Name), c.Value,
                                  Bytes({vaNull, vaNull})}));
        TTestComp target(nullptr);
        try {
            s->ReadComponent(&target);
            // ADD_FAILURE lets the remaining cases run, whereas FAIL would leave the test here.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(target.Caption(), u"kept");
        // Loaded still runs, so the component leaves the loading state consistent.
        EXPECT_EQ(target.LoadedCount, 1);
        EXPECT_FALSE(target.ComponentState().Contains(csLoading));
    }
}

TEST(ComponentStreaming, ChildComponentsFoundByNameOrCreated) {
    // Each read uses up its stream, so the lambda builds a new one per use. Every child closes
    // with two markers, one for its properties and one for its own children, and the last marker
    // ends the root's child list.
    auto streamWithChildren = [] {
        return StreamOf(Concat({Bytes({'T', 'P', 'F', '0'}), Short("TTestComp"), Short("Form1"), Short("TabSize"),
                                Bytes({vaInt8, 1, vaNull}),
                                // children
                                Short("TTestComp"), Short("Edit1"), Short("TabSize"), Bytes({vaInt8, 3, vaNull, vaNull}),
                                Short("TTestComp"), Short("New1"), Short("Buddy"), Bytes({vaIdent}), Short("Edit1"),
                                Bytes({vaNull, vaNull}), Bytes({vaNull})}));
    };
    TTestComp root(nullptr);
    auto* edit = new TTestComp(&root);
    edit->SetName(u"Edit1");
    auto s = streamWithChildren();
    s->ReadComponent(&root);
    EXPECT_EQ(root.TabSize(), 1);
    EXPECT_EQ(edit->TabSize(), 3);
    // Edit1 already exists and is filled in place, while New1 is created with the root as its
    // owner. A count of 3 would mean that Edit1 had been duplicated.
    ASSERT_EQ(root.ComponentCount(), 2);
    auto* made = dynamic_cast<TTestComp*>(root.FindComponent(u"New1"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Buddy(), edit);
    EXPECT_EQ(made->LoadedCount, 1);
    EXPECT_EQ(edit->LoadedCount, 1);
    EXPECT_EQ(root.LoadedCount, 1);

    TTestComp root2(nullptr);
    auto s2 = streamWithChildren();
    TReader r(s2.get());
    r.SetIgnoreChildren(true);
    r.ReadRootComponent(&root2);
    EXPECT_EQ(root2.TabSize(), 1);
    EXPECT_EQ(root2.ComponentCount(), 0);
    // Ignored children must still be read past, so that the stream ends up behind the whole
    // component and whatever follows can be read.
    EXPECT_EQ(r.Position(), s2->Size());
}

TEST(ComponentStreaming, SignatureAndUnknownClass) {
    // Only the last signature byte is wrong, so all four have to be checked. The second stream has
    // a good signature but a class that was never registered, and no target instance to read into.
    auto bad = StreamOf(Concat({Bytes({'T', 'P', 'F', '1'}), Short("TTestComp"), Short(""), Bytes({0, 0})}));
    TTestComp target(nullptr);
    EXPECT_THROW(bad->ReadComponent(&target), EFilerError);
    auto unknown = StreamOf(Concat({Bytes({'T', 'P', 'F', '0'}), Short("TNoSuchClass"), Short(""), Bytes({0, 0})}));
    EXPECT_THROW(unknown->ReadComponent(nullptr), EClassNotFound);
}

TEST(ComponentStreaming, FilerFlagsAndEventsAreAccepted) {
    // A flags byte with a child position before the class name, and a method property.
    auto s = StreamOf(Concat({Bytes({'T', 'P', 'F', '0', 0xF2, vaInt8, 3}), Short("TTestComp"), Short("Flagged"),
                              Short("OnChange"), Bytes({vaIdent}), Short("Form1Change"), Short("Version"),
                              Bytes({vaString}), Short("9.9"), Short("TabSize"), Bytes({vaInt8, 2, vaNull, vaNull})}));
    TTestComp target(nullptr);
    s->ReadComponent(&target);
    EXPECT_EQ(target.Name(), u"Flagged");
    EXPECT_EQ(target.TabSize(), 2);
    // The stored "9.9" is dropped because Version has no setter. TabSize comes after it in the
    // stream, so its correct value shows that both skipped properties were consumed in full.
    EXPECT_EQ(target.Version(), u"1.0");
}

TEST(ComponentStreaming, AncestorSuppressesEqualValues) {
    // With an ancestor, its values take the place of the published defaults. TabSize 4 differs
    // from the default 8 but equals the ancestor's, so it is left out, and the same comparison
    // reaches into the nested font. Caption differs and is written.
    TTestComp ancestor(nullptr), comp(nullptr);
    ancestor.SetTabSize(4);
    comp.SetTabSize(4);
    comp.SetCaption(u"own");
    ancestor.Font()->SetSize(20);
    comp.Font()->SetSize(20);
    TMemoryStream s;
    {
        TWriter w(&s);
        w.WriteDescendent(&comp, &ancestor);
    }
    EXPECT_FALSE(Contains(s.Bytes(), "TabSize"));
    EXPECT_FALSE(Contains(s.Bytes(), "Font.Size"));
    EXPECT_TRUE(Contains(s.Bytes(), "Caption"));
}

// ---- published-property helpers ----

TEST(TypInfo, PropertyListAndAccess) {
    TTestComp comp(nullptr);
    TPropList list = GetPropList(&comp);
    // Property names are matched without regard to case, as are the enumerator names at the end of
    // this test.
    ASSERT_NE(list.Find(u"tabsize"), nullptr);
    EXPECT_EQ(list.Find(u"TabSize")->Kind, tkInteger);
    EXPECT_EQ(list.Find(u"Align")->Names.size(), 4u);
    EXPECT_TRUE(list.Find(u"Version")->IsReadOnly());
    EXPECT_EQ(list.Find(u"Nope"), nullptr);
    SetOrdProp(&comp, u"TabSize", 6);
    EXPECT_EQ(comp.TabSize(), 6);
    EXPECT_EQ(GetOrdProp(&comp, u"Align"), alNone);
    SetStrProp(&comp, u"Caption", u"c");
    EXPECT_EQ(GetStrProp(&comp, u"Caption"), u"c");
    EXPECT_THROW(GetOrdProp(&comp, u"Nope"), EPropertyError);
    // Writing a read-only property by name raises an error, unlike reading one from a stream,
    // where the value is silently dropped.
    EXPECT_THROW(SetStrProp(&comp, u"Version", u"2"), EPropertyError);
    std::optional<TPropInfo> p = GetPropInfo(&comp, u"Options");
    ASSERT_TRUE(p);
    // The default of a set is kept as a plain bit mask, so it is compared with the bits of the set
    // and not with the set itself.
    EXPECT_EQ(p->Default, (TTestOptions{toAuto, toUndo}).Bits());
    EXPECT_EQ(p->IndexOfName(u"TOTABS"), 2);
}
