/*
 * Keeps an ini file in memory as its lines and edits those lines in place, so a save changes
 * little beyond what was written. LoadValues decodes the bytes and splits them, and ParseLines
 * gives each line to the section above it or to the leading lines. Reads, writes and deletions
 * then find their place through FindSection and TSection::Find. Edits stay in memory and set
 * fModified until UpdateFile joins the lines and saves them, using the byte mark and line break
 * remembered from the load.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SafeFile.h"
#include "platform/rtl/UpdateGuard.h"

namespace kesto {

struct TMemIniFile::TLine {
    String fText;
    size_t fSep = String::npos;  // the first '=', or npos for a line that is not an entry

    static TLine Make(String Text) {
        TLine l;
        // The search has to run before Text is moved from. "a=b=c" gets fSep 1, so its name is "a"
        // and its value "b=c".
        l.fSep = Text.find(u'=');
        l.fText = std::move(Text);
        return l;
    }
    bool IsEntry() const { return fSep != String::npos; }
    StringView Name() const { return StringView(fText).substr(0, fSep); }
    // Callers check IsEntry first: with fSep at npos, npos + 1 wraps to 0 and the whole line would
    // come back as the value.
    StringView Value() const { return StringView(fText).substr(fSep + 1); }
};

struct TMemIniFile::TSection {
    String fName;    // between the brackets, as written
    String fHeader;  // the whole header line
    std::vector<TLine> fLines;
    bool fErased = false;  // kept in place so that writing it again keeps the file's order

    // Exact name first, then the first equal ignoring ASCII case and surrounding blanks.
    int Find(StringView Ident) const {
        // A full exact pass comes first so that a later exact name beats an earlier loose one:
        // with "Key=1" before "key=2", Find("key") returns 1, not 0.
        for (size_t i = 0; i < fLines.size(); ++i)
            if (fLines[i].IsEntry() && fLines[i].Name() == Ident) return static_cast<int>(i);
        String key = Trim(Ident);
        for (size_t i = 0; i < fLines.size(); ++i)
            if (fLines[i].IsEntry() && SameText(Trim(fLines[i].Name()), key))
                return static_cast<int>(i);
        return -1;
    }

    // Where a new entry goes: after the last entry, else before the trailing blank lines.
    size_t InsertPoint() const {
        // For the lines "a=1", "; note", "" this returns 1, which puts the new entry straight
        // after "a=1" and ahead of the comment.
        for (size_t i = fLines.size(); i > 0; --i)
            if (fLines[i - 1].IsEntry()) return i;
        size_t i = fLines.size();
        while (i > 0 && Trim(fLines[i - 1].fText).empty()) --i;
        return i;
    }
};

namespace {

// A break inside a name or value would come back as two separate lines at the next load.
void CheckNoBreak(StringView Text) {
    if (Text.find_first_of(u"\r\n") != StringView::npos)
        throw EInvalidArgument(u"An ini file entry cannot hold a line break");
}

bool IsHeader(const String& Line, String& Name) {
    String t = Trim(Line);
    // The size test keeps a lone "[" from counting as both brackets. "[]" passes and gives an
    // empty name, while "[a] x" is not a header. Name is left alone when the result is false.
    if (t.size() < 2 || t.front() != u'[' || t.back() != u']') return false;
    Name = t.substr(1, t.size() - 2);
    return true;
}

// An entry must read back as the same name and value: a name holding "=" would split at
// that "=", and a line that trims to "[...]" would read back as a section header.
void CheckEntry(StringView Ident, StringView Value, const String& Line) {
    CheckNoBreak(Ident);
    CheckNoBreak(Value);
    if (Ident.find(u'=') != StringView::npos)
        throw EInvalidArgument(u"An ini file entry name cannot hold \"=\"");
    String Name;
    // The name "[a" with the value "1]" makes the line "[a=1]", which would start a section when
    // read again.
    if (IsHeader(Line, Name))
        throw EInvalidArgument(u"An ini file entry cannot begin with \"[\" and end with \"]\"");
}

}  // namespace

TMemIniFile::TMemIniFile(const String& FileName, TEncoding* Encoding) : fFileName(FileName) {
    if (Encoding) {
        if (TEncoding::IsStandardEncoding(Encoding)) {
            fEncoding = Encoding;
        } else {
            // An encoding that is not a standard one is cloned, so this object does not depend on
            // how long the caller keeps its own.
            fOwnedEncoding = Encoding->Clone();
            fEncoding = fOwnedEncoding.get();
        }
    }
    LoadValues();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Rename(const String& FileName, bool Reload) {
    fFileName = FileName;
    // Without Reload the lines in memory stay, and the next UpdateFile writes them under the new
    // name. With it, unsaved changes are dropped.
    if (Reload) LoadValues();
}

void TMemIniFile::LoadValues() {
    Clear();
    // Must follow Clear, which sets the flag when it throws lines away.
    fModified = false;
    if (fFileName.empty() || !FileExists(fFileName)) return;
    TMemoryStream stream;
    stream.LoadFromFile(fFileName);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    TEncoding* enc = fEncoding;
    size_t mark = TEncoding::GetBufferEncoding(bytes, enc, TEncoding::UTF8());
    fWriteBOM = mark > 0;
    // Applies only when the caller gave no encoding and the file has no mark. The choice stays in
    // the local enc; fEncoding remains null, so a later save writes UTF-8.
    if (!fEncoding && mark == 0 && !IsValidUtf8(bytes.data(), bytes.size()))
        enc = TEncoding::Default();
    String text = enc->GetString(bytes.data() + mark, bytes.size() - mark);

    std::vector<String> lines;
    bool breakSeen = false;
    size_t start = 0, i = 0, n = text.size();
    while (i < n) {
        Char c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text, start, i - start);
        // CR followed by LF counts as one break; taken singly, the pair would add an empty line
        // after each real one.
        size_t len = (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        if (!breakSeen) {
            // The first break found sets the style for the whole save, so a file with mixed breaks
            // comes out uniform.
            fLineBreak = text.substr(i, len);
            breakSeen = true;
        }
        i += len;
        start = i;
    }
    // Picks up a last line that has no break. When the text ends with a break, start equals n and
    // no extra empty line is added.
    if (start < n) lines.emplace_back(text, start, n - start);
    ParseLines(lines);
}

void TMemIniFile::ParseLines(const std::vector<String>& Lines) {
    TSection* current = nullptr;
    for (const String& line : Lines) {
        String name;
        if (IsHeader(line, name)) {
            auto s = std::make_unique<TSection>();
            s->fName = name;
            s->fHeader = line;
            // The raw pointer survives growth of fSections, because the vector moves the
            // unique_ptrs and not the sections they own.
            current = s.get();
            fSections.push_back(std::move(s));
        } else if (current) {
            current->fLines.push_back(TLine::Make(line));
        } else {
            // Lines here are written back but are out of reach of the look-ups, even when they
            // hold "=".
            fLeading.push_back(line);
        }
    }
}

TMemIniFile::TSection* TMemIniFile::FindSection(StringView Section) const {
    // Erased sections are skipped in both passes. When a file repeats a header, each copy is a
    // section of its own and the first match is used.
    for (const auto& s : fSections)
        if (!s->fErased && s->fName == Section) return s.get();
    String key = Trim(Section);
    for (const auto& s : fSections)
        if (!s->fErased && SameText(Trim(s->fName), key)) return s.get();
    return nullptr;
}

TMemIniFile::TSection& TMemIniFile::AddSection(StringView Section) {
    // Returns the section found, revived or newly appended. The name is checked for breaks before
    // anything is changed.
    if (TSection* s = FindSection(Section)) return *s;
    CheckNoBreak(Section);
    // An erased section of that name comes back where it was.
    for (const auto& s : fSections)
        if (s->fErased && SameText(Trim(s->fName), Trim(Section))) {
            s->fErased = false;
            // The new spelling replaces the old: erasing "[Main]" and then writing to "main" gives
            // the header "[main]".
            s->fName = String(Section);
            s->fHeader = u"[" + s->fName + u"]";
            return *s;
        }
    // Keep a blank line between sections, as written files usually have.
    std::vector<TLine>* before = nullptr;
    // Erased sections are not written, so the separator belongs to the last section that still is.
    for (auto it = fSections.rbegin(); it != fSections.rend() && !before; ++it)
        if (!(*it)->fErased) before = &(*it)->fLines;
    if (before) {
        if (!before->empty() && !Trim(before->back().fText).empty())
            before->push_back(TLine::Make(String()));
    } else if (!fLeading.empty() && !Trim(fLeading.back()).empty()) {
        fLeading.emplace_back();
    }
    auto s = std::make_unique<TSection>();
    s->fName = String(Section);
    s->fHeader = u"[" + s->fName + u"]";
    fSections.push_back(std::move(s));
    return *fSections.back();
}

String TMemIniFile::ReadString(StringView Section, StringView Ident, const String& Default) const {
    const TSection* s = FindSection(Section);
    if (!s) return Default;
    int i = s->Find(Ident);
    // Blanks around the value are trimmed here, while the stored line keeps them. An entry with
    // nothing after "=" gives an empty string, not Default.
    return i < 0 ? Default : Trim(s->fLines[static_cast<size_t>(i)].Value());
}

void TMemIniFile::WriteString(StringView Section, StringView Ident, const String& Value) {
    TLine line;
    line.fText = String(Ident) + u'=' + Value;
    // Checked before AddSection, so a refused entry does not leave a new empty section behind.
    CheckEntry(Ident, Value, line.fText);
    TSection& s = AddSection(Section);
    // CheckEntry has ruled out "=" in the name, so the first one stands right after Ident.
    line.fSep = Ident.size();
    for (auto& l : s.fLines)
        if (l.IsEntry() && l.Name() == Ident) {
            l = std::move(line);
            fModified = true;
            return;
        }
    s.fLines.insert(s.fLines.begin() + static_cast<std::ptrdiff_t>(s.InsertPoint()),
                    std::move(line));
    fModified = true;
}

int32_t TMemIniFile::ReadInteger(StringView Section, StringView Ident, int32_t Default) const {
    String s = ReadString(Section, Ident, String());
    int32_t v;
    // v is uninitialised and is read only when the conversion succeeded.
    return TryStrToInt(s, v) ? v : Default;
}

void TMemIniFile::WriteInteger(StringView Section, StringView Ident, int32_t Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TMemIniFile::ReadBool(StringView Section, StringView Ident, bool Default) const {
    // Default passes through as 1 or 0, so text that is not a number falls back to it, and -1
    // counts as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(StringView Section, StringView Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

namespace {
// Refills Strings inside one update, which is closed whatever happens.
template <class F>
void Refill(TStrings* Strings, F&& Fill) {
    if (!Strings) return;
    TUpdateGuard Update(Strings);
    Strings->Clear();
    Fill();
}
}  // namespace

void TMemIniFile::ReadSection(StringView Section, TStrings* Strings) const {
    Refill(Strings, [&] {
        // A missing section leaves the list empty, since Refill has already cleared it.
        if (const TSection* s = FindSection(Section))
            for (const auto& l : s->fLines)
                if (l.IsEntry()) Strings->Add(String(l.Name()));
    });
}

void TMemIniFile::ReadSections(TStrings* Strings) const {
    Refill(Strings, [&] {
        for (const auto& s : fSections)
            if (!s->fErased) Strings->Add(s->fName);
    });
}

void TMemIniFile::ReadSectionValues(StringView Section, TStrings* Strings) const {
    Refill(Strings, [&] {
        if (const TSection* s = FindSection(Section))
            for (const auto& l : s->fLines)
                if (l.IsEntry()) Strings->Add(l.fText);
    });
}

void TMemIniFile::WriteSectionValues(StringView Section, TStrings* Strings) {
    // The new entries are collected and checked first, so a line break that throws leaves the
    // section as it was. A null Strings removes the old entries.
    std::vector<TLine> entries;
    if (Strings) {
        const int n = Strings->Count();
        for (int i = 0; i < n; ++i) {
            String text = Strings->Strings(i);
            CheckNoBreak(text);
            TLine l = TLine::Make(std::move(text));
            if (l.IsEntry()) entries.push_back(std::move(l));
        }
    }
    TSection& s = AddSection(Section);
    size_t at = String::npos;
    std::vector<TLine> kept;
    for (auto& l : s.fLines) {
        if (l.IsEntry()) {
            // Counts the kept lines ahead of the first old entry. From "; top", "a=1", "; mid",
            // "b=2" it becomes 1, and the new entries go between the two comments.
            if (at == String::npos) at = kept.size();
        } else {
            kept.push_back(std::move(l));
        }
    }
    s.fLines = std::move(kept);
    // Needs fLines to hold the kept lines already, as the position is an index into them.
    if (at == String::npos) at = s.InsertPoint();
    s.fLines.insert(s.fLines.begin() + static_cast<std::ptrdiff_t>(at),
                    std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    fModified = true;
}

bool TMemIniFile::SectionExists(StringView Section) const {
    return FindSection(Section) != nullptr;
}

bool TMemIniFile::ValueExists(StringView Section, StringView Ident) const {
    const TSection* s = FindSection(Section);
    return s && s->Find(Ident) >= 0;
}

void TMemIniFile::DeleteKey(StringView Section, StringView Ident) {
    TSection* s = FindSection(Section);
    if (!s) return;
    int i = s->Find(Ident);
    if (i < 0) return;
    // Removes a single line. If the name was there twice, the next duplicate becomes the one that
    // look-ups find.
    s->fLines.erase(s->fLines.begin() + i);
    fModified = true;
}

void TMemIniFile::EraseSection(StringView Section) {
    TSection* s = FindSection(Section);
    if (!s) return;
    // The blank lines that separated it from the next section stay for when it returns.
    size_t keep = s->fLines.size();
    while (keep > 0 && Trim(s->fLines[keep - 1].fText).empty()) --keep;
    // Entries and comments go; just the trailing blank lines remain under the hidden header.
    s->fLines.erase(s->fLines.begin(), s->fLines.begin() + static_cast<std::ptrdiff_t>(keep));
    s->fErased = true;
    fModified = true;
}

void TMemIniFile::UpdateFile() {
    String text;
    auto add = [&](const String& Line) {
        text += Line;
        text += fLineBreak;
    };
    for (const String& l : fLeading) add(l);
    for (const auto& s : fSections) {
        if (s->fErased) continue;
        add(s->fHeader);
        for (const auto& l : s->fLines) add(l.fText);
    }
    TEncoding* enc = fEncoding ? fEncoding : TEncoding::UTF8();
    std::vector<uint8_t> bytes;
    // The mark must be in the buffer ahead of the text.
    if (fWriteBOM) bytes = enc->GetPreamble();
    enc->Encode(text, bytes);
    SafeSaveToFile(fFileName, [&](TStream* Stream) {
        if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    });
    // Reached only when the save did not throw, so after a failure the object still counts as
    // modified.
    fModified = false;
}

void TMemIniFile::Clear() {
    // Clearing an object that holds nothing is not a change. Encoding, mark and line break
    // settings are kept.
    if (!fLeading.empty() || !fSections.empty()) fModified = true;
    fLeading.clear();
    fSections.clear();
}

void TMemIniFile::GetStrings(TStrings* List) const {
    if (!List) return;
    TUpdateGuard Update(List);
    List->Clear();
    for (const String& l : fLeading) List->Add(l);
    for (const auto& s : fSections) {
        if (s->fErased) continue;
        List->Add(s->fHeader);
        for (const auto& l : s->fLines) List->Add(l.fText);
    }
}

void TMemIniFile::SetStrings(TStrings* List) {
    std::vector<String> lines;
    if (List) {
        const int n = List->Count();
        lines.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            lines.push_back(List->Strings(i));
            // Runs before Clear, so a refused line leaves the present contents whole.
            CheckNoBreak(lines.back());
        }
    }
    Clear();
    ParseLines(lines);
    fModified = true;
}

}  // namespace kesto
