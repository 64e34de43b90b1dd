#include "apps/kestoexport/ExportTool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <vector>

#include "export/KestoToFormat.h"
#include "highlighters/CPPHilit.h"
#include "highlighters/HtmlHighlight.h"
#include "highlighters/OOPHilit.h"
#include "highlighters/SQLHilit.h"
#include "memo/KestoMemo.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kesto::kestoexport {

const char* const Usage =
    "usage: kestoexport [--format rtf|html] [--language LANG] [--title T] [--font NAME] [--size PT]\n"
    "                   [-o OUT] FILE...\n"
    "  FILE may be - for standard input; without -o one input goes to standard output and\n"
    "  several are written beside their inputs (FILE.html or FILE.rtf), or into the folder -o names.\n";

namespace {

constexpr int64_t ProgressThreshold = 4 << 20;  // bytes; smaller inputs finish at once

struct TLanguageRule {
    const char* Language;
    std::vector<std::string> Extensions;
};

const std::vector<TLanguageRule>& LanguageRules() {
    static const std::vector<TLanguageRule> Rules = {
        {"cpp", {".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".inl", ".java", ".js", ".cs"}},
        {"pascal", {".pas", ".pp", ".dpr", ".inc", ".lpr"}},
        {"sql", {".sql"}},
        {"html", {".html", ".htm", ".xhtml"}},
        {"xml", {".xml", ".svg", ".xsl", ".xsd"}},
    };
    return Rules;
}

std::string Lower(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return S;
}

bool IsDirectory(const std::string& Path) {
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

std::string BaseName(const std::string& Path) {
    size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Where the document for Input goes ("-" for standard output).
std::string OutputFor(const TOptions& O, const std::string& Input) {
    const char* Ext = O.Format == fmtHtml ? ".html" : ".rtf";
    if (O.Inputs.size() == 1) return O.Output.empty() ? "-" : O.Output;
    if (!O.Output.empty()) return O.Output + "/" + BaseName(Input) + Ext;
    return Input + Ext;
}

// Everything a pipe or terminal delivers, into Buffer.
void ReadAll(int Handle, const String& Name, TMemoryStream& Buffer) {
    char Chunk[65536];
    for (;;) {
        ssize_t n = ::read(Handle, Chunk, sizeof Chunk);
        if (n < 0) throw EReadError(u"Cannot read " + Name + u": " + Utf8ToString(std::strerror(errno)));
        if (n == 0) break;
        Buffer.WriteBuffer(Chunk, n);
    }
}

bool IsAscii(const uint8_t* p, size_t n) {
    uint64_t Seen = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t Word;
        std::memcpy(&Word, p + i, 8);
        Seen |= Word;
    }
    for (; i < n; ++i) Seen |= p[i];
    return (Seen & 0x8080808080808080ull) == 0;
}

// What loading needs to know of the input's bytes from the stream's position on.
struct TInputKind {
    bool Ascii = true;     // no byte above 127
    bool Utf8 = false;     // not ASCII, no byte-order mark, and valid UTF-8 throughout
    int64_t FirstNul = -1;  // offset of the first NUL byte from the start position
};

bool StartsWithUtf8Mark(const uint8_t* p, size_t n) { return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF; }
bool StartsWithUtf16Mark(const uint8_t* p, size_t n) {
    return n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
}

// The first NUL of p: a zero byte, or in UTF-16 a zero code unit (an even number of bytes in).
const uint8_t* FindNul(const uint8_t* p, size_t n, bool Utf16) {
    if (!Utf16) return static_cast<const uint8_t*>(std::memchr(p, 0, n));
    for (size_t i = 0; i + 1 < n; i += 2)
        if (p[i] == 0 && p[i + 1] == 0) return p + i;
    return nullptr;
}

// Where the last complete UTF-8 sequence of Bytes ends: a sequence cut by the chunk's end is
// checked with the next chunk.
size_t CompleteUtf8(const uint8_t* Bytes, size_t n) {
    for (size_t Back = 1; Back <= 4 && Back <= n; ++Back) {
        const uint8_t b = Bytes[n - Back];
        if ((b & 0xC0) == 0x80) continue;
        const size_t Len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return Len > Back ? n - Back : n;
    }
    return n;
}

// Reads the rest of Stream once and puts the position back. A stream that cannot be read
// counts as not ASCII, so the general load reports its error.
TInputKind InspectRest(TStream& Stream) {
    const int64_t Start = Stream.Position();
    std::vector<uint8_t> Chunk(size_t(1) << 18);
    TInputKind Kind;
    bool Utf8 = true, Utf16 = false, First = true;
    size_t Carry = 0;  // bytes of a cut UTF-8 sequence kept at the chunk's front
    int64_t Offset = 0;
    for (;;) {
        const int64_t n = Stream.Read(Chunk.data() + Carry, int64_t(Chunk.size() - Carry));
        if (n < 0) {
            Kind.Ascii = Utf8 = false;
            break;
        }
        if (n == 0) break;
        const uint8_t* p = Chunk.data() + Carry;
        if (First) {
            Utf16 = StartsWithUtf16Mark(p, size_t(n));
            if (Utf16 || StartsWithUtf8Mark(p, size_t(n))) Utf8 = false;
            First = false;
        }
        if (Kind.FirstNul < 0)
            if (const uint8_t* z = FindNul(p, size_t(n), Utf16)) Kind.FirstNul = Offset + (z - p);
        Offset += n;
        const bool ChunkAscii = IsAscii(p, size_t(n));
        Kind.Ascii = Kind.Ascii && ChunkAscii;
        if (!Utf8 || (ChunkAscii && Carry == 0)) continue;
        const size_t Have = Carry + size_t(n), Whole = CompleteUtf8(Chunk.data(), Have);
        Utf8 = IsValidUtf8(Chunk.data(), Whole);
        Carry = Have - Whole;
        std::memmove(Chunk.data(), Chunk.data() + Whole, Carry);
    }
    Kind.Utf8 = Utf8 && Carry == 0 && !Kind.Ascii;
    Stream.SetPosition(Start);
    return Kind;
}

// Whether the default code page, which a file without a byte-order mark is read in, reads
// every ASCII byte as the character of the same code.
bool DefaultKeepsAscii() {
    static const bool Keeps = [] {
        uint8_t Bytes[128];
        for (int i = 0; i < 128; ++i) Bytes[i] = uint8_t(i);
        String Text;
        TEncoding::Default()->Decode(Bytes, sizeof Bytes, Text);
        if (Text.size() != sizeof Bytes) return false;
        for (int i = 0; i < 128; ++i)
            if (Text[size_t(i)] != Char(i)) return false;
        return true;
    }();
    return Keeps;
}

void LoadInput(TKestoMemo& Memo, const std::string& Input) {
    // A regular file is read where it is; standard input and other files that cannot seek
    // are collected first.
    TMemoryStream Collected;
    std::unique_ptr<TFileStream> File;
    TStream* Source = &Collected;
    if (Input == "-") {
        ReadAll(STDIN_FILENO, u"standard input", Collected);
    } else {
        File = std::make_unique<TFileStream>(Utf8ToString(Input), fmOpenRead | fmShareDenyWrite);
        struct stat St {};
        if (::fstat(File->Handle(), &St) == 0 && S_ISREG(St.st_mode))
            Source = File.get();
        else
            ReadAll(File->Handle(), Utf8ToString(Input), Collected);
    }
    Collected.SetPosition(0);
    const TInputKind Kind = InspectRest(*Source);
    // The control's text ends at a NUL: exporting the part before it would lose the rest unseen.
    if (Kind.FirstNul >= 0)
        throw EReadError(u"it holds a NUL byte at offset " + Utf8ToString(std::to_string(Kind.FirstNul)) +
                         u", so it is not a text file");
    // Most source files are ASCII, which needs no decoding: the store widens it itself. A file
    // without a byte-order mark that is valid UTF-8 is read as UTF-8, as sources on this system
    // are written; anything else goes through the text view, which detects a mark or falls back
    // to the 8-bit default code page.
    if (Kind.Ascii && DefaultKeepsAscii())
        Memo.LoadFromStream(Source, true);
    else if (Kind.Utf8)
        Memo.Lines()->LoadFromStream(Source, TEncoding::UTF8());
    else
        Memo.Lines()->LoadFromStream(Source);
}

// The highlighter for a language; null for "none".
std::unique_ptr<TKestoHighlighter> MakeHighlighter(const std::string& Language) {
    if (Language == "cpp") return std::make_unique<TCPPHighlighter>(nullptr);
    if (Language == "pascal") return std::make_unique<TOOPHighlighter>(nullptr);
    if (Language == "sql") return std::make_unique<TSQLHighlighter>(nullptr);
    if (Language == "html" || Language == "xml") {
        auto H = std::make_unique<THtmlHighlighter>(nullptr);
        H->SetXMLSyntax(Language == "xml");
        return H;
    }
    return nullptr;
}

class TExportJob {
public:
    TExportJob(const TOptions& O, std::FILE* Err) : fO(O), fErr(Err) {}
    int Export(const std::string& Input);

private:
    void Setup(TKestoMemo& Memo, const std::string& Input);
    std::unique_ptr<TKestoHighlighter> fHighlighter;
    std::unique_ptr<TKestoToFormattedText> MakeWriter(const std::string& Input);
    void ShowProgress(const std::string& Input);

    const TOptions& fO;
    std::FILE* fErr;
    std::chrono::steady_clock::time_point fStart;
    bool fShowProgress = false;
};

void TExportJob::Setup(TKestoMemo& Memo, const std::string& Input) {
    // Source text is plain: control characters in it are not style codes.
    Memo.SetStaticFormat(false);
    Memo.Font()->SetName(Utf8ToString(fO.Font));
    Memo.Font()->SetSize(fO.Size);
    Memo.Font()->SetColor(clBlack);
    Memo.SetColor(clWhite);
    std::string Language = fO.Language.empty() ? LanguageOfFile(Input) : fO.Language;
    fHighlighter = MakeHighlighter(Language);
    if (fHighlighter) Memo.SetHighlighter(fHighlighter.get());
}

std::unique_ptr<TKestoToFormattedText> TExportJob::MakeWriter(const std::string& Input) {
    if (fO.Format == fmtRtf) return std::make_unique<TKestoToRTF>(nullptr);
    auto Html = std::make_unique<TKestoToHTML>(nullptr);
    std::string Title = fO.Title.empty() ? (Input == "-" ? std::string("stdin") : BaseName(Input)) : fO.Title;
    Html->SetTitle(Utf8ToString(Title));
    return Html;
}

void TExportJob::ShowProgress(const std::string& Input) {
    auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - fStart);
    std::fprintf(fErr, "\rkestoexport: writing %s (%llds)", Input.c_str(), (long long)Seconds.count());
    std::fflush(fErr);
}

int TExportJob::Export(const std::string& Input) {
    TKestoMemo Memo(nullptr);
    try {
        Setup(Memo, Input);
        LoadInput(Memo, Input);
    } catch (const Exception& E) {
        std::fprintf(fErr, "kestoexport: cannot read %s: %s\n", Input.c_str(), StringToUtf8(E.Message()).c_str());
        return ExitFailed;
    }
    std::unique_ptr<TKestoToFormattedText> Writer = MakeWriter(Input);
    Writer->SetKestoMemo(&Memo);
    fStart = std::chrono::steady_clock::now();
    fShowProgress = ::isatty(::fileno(fErr)) && int64_t(Memo.CharCount()) * 2 > ProgressThreshold;
    if (fShowProgress) Writer->OnProgress = [this, &Input](TObject*) { ShowProgress(Input); };
    const std::string Output = OutputFor(fO, Input);
    try {
        if (Output == "-") {
            THandleStream Out(STDOUT_FILENO);
            Writer->SaveToStream(&Out, true, false);
            Out.Flush();
        } else {
            Writer->SaveToFile(Utf8ToString(Output), true, false);
        }
    } catch (const Exception& E) {
        if (fShowProgress) std::fputc('\n', fErr);
        std::fprintf(fErr, "kestoexport: cannot write %s: %s\n", Output == "-" ? "standard output" : Output.c_str(),
                     StringToUtf8(E.Message()).c_str());
        return ExitFailed;
    }
    if (fShowProgress) std::fputc('\n', fErr);
    return ExitOk;
}

}  // namespace

const std::vector<std::string>& KnownLanguages() {
    static const std::vector<std::string> Names = [] {
        std::vector<std::string> N;
        for (const TLanguageRule& R : LanguageRules()) N.push_back(R.Language);
        N.push_back("none");
        return N;
    }();
    return Names;
}

std::string LanguageOfFile(const std::string& FileName) {
    std::string Name = Lower(BaseName(FileName));
    size_t Dot = Name.find_last_of('.');
    if (Dot == std::string::npos) return "none";
    std::string Ext = Name.substr(Dot);
    for (const TLanguageRule& R : LanguageRules())
        if (std::find(R.Extensions.begin(), R.Extensions.end(), Ext) != R.Extensions.end()) return R.Language;
    return "none";
}

bool ParseArguments(const std::vector<std::string>& Args, TOptions& O, std::string& Error) {
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& A = Args[i];
        auto Value = [&](std::string& Into) {
            if (i + 1 >= Args.size()) {
                Error = A + " needs a value";
                return false;
            }
            Into = Args[++i];
            return true;
        };
        std::string V;
        if (A == "--format") {
            if (!Value(V)) return false;
            if (V == "html")
                O.Format = fmtHtml;
            else if (V == "rtf")
                O.Format = fmtRtf;
            else
                return Error = "unknown format '" + V + "' (rtf or html)", false;
        } else if (A == "--language") {
            if (!Value(V)) return false;
            const auto& Known = KnownLanguages();
            if (std::find(Known.begin(), Known.end(), V) == Known.end()) {
                Error = "unknown language '" + V + "' (known:";
                for (const std::string& K : Known) Error += " " + K;
                Error += ")";
                return false;
            }
            O.Language = V;
        } else if (A == "--title") {
            if (!Value(O.Title)) return false;
        } else if (A == "--font") {
            if (!Value(O.Font)) return false;
        } else if (A == "--size") {
            if (!Value(V)) return false;
            char* End = nullptr;
            long N = std::strtol(V.c_str(), &End, 10);
            if (End == V.c_str() || *End || N < 1 || N > 1638) return Error = "bad font size '" + V + "'", false;
            O.Size = int(N);
        } else if (A == "-o" || A == "--output") {
            if (!Value(O.Output)) return false;
        } else if (A.size() > 1 && A[0] == '-' && A != "-") {
            return Error = "unknown option '" + A + "'", false;
        } else {
            O.Inputs.push_back(A);
        }
    }
    if (O.Inputs.empty()) return Error = "no input file", false;
    if (O.Inputs.size() > 1) {
        if (std::find(O.Inputs.begin(), O.Inputs.end(), "-") != O.Inputs.end())
            return Error = "standard input can only be exported alone", false;
        if (!O.Output.empty() && !IsDirectory(O.Output))
            return Error = "with several inputs, -o must name a folder", false;
    }
    return true;
}

int Run(const TOptions& Options, std::FILE* Err) {
    int Code = ExitOk;
    TExportJob Job(Options, Err);
    for (const std::string& Input : Options.Inputs)
        if (Job.Export(Input) != ExitOk) Code = ExitFailed;
    return Code;
}

}  // namespace kesto::kestoexport
