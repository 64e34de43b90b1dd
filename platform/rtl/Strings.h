// TStrings, the abstract list of strings with objects, and TStringList, its stored form.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"

namespace kesto {

class TEncoding;
class TFiler;

// The virtual protocol that views of other data (a control's paragraphs, a keyword list)
// implement: Get, GetCount, Insert, Delete and Clear at least. Everything else is built on
// it. A derived class that overrides one overload of LoadFromStream, SaveToStream,
// LoadFromFile or SaveToFile should bring the others in with a using-declaration.
class TStrings : public TPersistent {
  public:
    TStrings();
    ~TStrings() override;

    // --- the protocol ---------------------------------------------------------------
    virtual String Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;  // null by default
    // Default: Delete and insert again with the old object, inside an update bracket.
    virtual void Put(int Index, const String& S);
    virtual void PutObject(int Index, TObject* AObject);  // ignored by default
    virtual void Insert(int Index, const String& S) = 0;
    virtual void InsertObject(int Index, const String& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Told when the outermost BeginUpdate opens (true) and its EndUpdate closes (false).
    virtual void SetUpdateState(bool Updating);
    // Every item followed by LineBreak().
    virtual String GetTextStr() const;
    // Replaces the items by the lines of Value, split at CR LF, LF or CR; a final break
    // does not make an empty last item.
    virtual void SetTextStr(const String& Value);
    // Default: case-insensitive by simple upper-casing of each code unit (as IndexOf and
    // IndexOfName use); TStringList compares exactly when CaseSensitive is set.
    virtual int CompareStrings(StringView S1, StringView S2) const;

    // --- items ----------------------------------------------------------------------
    int Count() const { return GetCount(); }
    String Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const String& S) { Put(Index, S); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    virtual int Add(const String& S);  // Insert(Count(), S); returns the new index
    virtual int AddObject(const String& S, TObject* AObject);
    void Append(const String& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);  // strings and objects, in one bracket
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);
    virtual int IndexOf(StringView S) const;
    int IndexOfName(StringView Name) const;
    int IndexOfObject(const TObject* AObject) const;
    bool Equals(const TStrings* Other) const;  // same count and same strings, in order

    // name=value items. The separator is NameValueSeparator() ('=' by default).
    String Names(int Index) const;  // empty when the item has no separator
    String Values(StringView Name) const;
    // Sets the value of Name, adding "Name=Value"; an empty value deletes the item.
    void SetValues(StringView Name, const String& Value);
    String ValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const String& Value);
    Char NameValueSeparator() const { return fNameValueSeparator; }
    void SetNameValueSeparator(Char C) { fNameValueSeparator = C; }

    // Items separated by Delimiter(); an item holding blanks, the delimiter, the quote or
    // a control character is quoted with QuoteChar(), the quote doubled inside.
    String DelimitedText() const;
    void SetDelimitedText(const String& Value);
    String CommaText() const;
    void SetCommaText(const String& Value);
    Char Delimiter() const { return fDelimiter; }
    void SetDelimiter(Char C) { fDelimiter = C; }
    Char QuoteChar() const { return fQuoteChar; }
    void SetQuoteChar(Char C) { fQuoteChar = C; }

    // --- text -----------------------------------------------------------------------
    String Text() const { return GetTextStr(); }
    void SetText(const String& Value) { SetTextStr(Value); }
    const String& LineBreak() const { return fLineBreak; }
    void SetLineBreak(const String& Value) { fLineBreak = Value; }

    // --- updates --------------------------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return fUpdateCount; }

    // --- copying --------------------------------------------------------------------
    // From any TStrings: BeginUpdate, Clear, add each string with its object, EndUpdate.
    void Assign(TPersistent* Source) override;
    // Writes the "Strings" list (component streaming).
    void DefineProperties(TFiler* Filer) override;

    // --- streams and files ----------------------------------------------------------
    // Reads everything from the position to the end. A null Encoding is detected from the
    // byte-order mark, DefaultEncoding() without one; Encoding() then reports it.
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromStream(TStream* Stream, TEncoding* Encoding);
    virtual void LoadFromFile(const String& FileName);
    virtual void LoadFromFile(const String& FileName, TEncoding* Encoding);
    // Without an encoding: Encoding() when a load set it, else DefaultEncoding(). The mark
    // is written when WriteBOM() is true and the encoding has one. A short write raises
    // EWriteError.
    virtual void SaveToStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream, TEncoding* Encoding);
    // Writes a temporary file beside FileName and renames it over the old one, so a failed
    // save leaves the old file as it was.
    virtual void SaveToFile(const String& FileName);
    virtual void SaveToFile(const String& FileName, TEncoding* Encoding);

    bool WriteBOM() const { return fWriteBOM; }
    void SetWriteBOM(bool Value) { fWriteBOM = Value; }
    // The encoding found by the last load (null before any load).
    TEncoding* Encoding() const { return fEncoding; }
    // Used when loading text without a mark and saving without an encoding; null means
    // TEncoding::Default().
    TEncoding* DefaultEncoding() const;
    void SetDefaultEncoding(TEncoding* Value);

  protected:
    void AssignTo(TPersistent* Dest) override;
    // Keeps Value (a copy when it is not a shared instance) as Encoding().
    void SetEncoding(TEncoding* Value);
    [[noreturn]] void Error(const char16_t* Msg, int Data) const;

  private:
    String JoinDelimited(Char Delim, Char Quote) const;
    void SplitDelimited(const String& Value, Char Delim, Char Quote);

    int fUpdateCount = 0;
    String fLineBreak = u"\r\n";
    Char fNameValueSeparator = u'=';
    Char fDelimiter = u',';
    Char fQuoteChar = u'"';
    bool fWriteBOM = true;
    TEncoding* fEncoding = nullptr;
    std::unique_ptr<TEncoding> fOwnedEncoding;
    TEncoding* fDefaultEncoding = nullptr;
    std::unique_ptr<TEncoding> fOwnedDefaultEncoding;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TStringList;
// Negative, zero or positive, as item Index1 sorts before, with or after item Index2.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

// Strings with objects in a vector. Index errors raise EStringListError
// "List index out of bounds (<index>)".
class TStringList : public TStrings {
  public:
    explicit TStringList(bool OwnsObjects = false);
    ~TStringList() override;

    String Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(fList.size()); }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const String& S) override;  // refused on a sorted list
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const String& S) override;  // refused on a sorted list
    void InsertObject(int Index, const String& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void SetUpdateState(bool Updating) override;
    String GetTextStr() const override;
    void SetTextStr(const String& Value) override;
    int CompareStrings(StringView S1, StringView S2) const override;

    // On a sorted list: placed by Find, with Duplicates deciding about an equal string.
    int Add(const String& S) override;
    int AddObject(const String& S, TObject* AObject) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(StringView S) const override;

    // Binary search of a sorted list: true when found; Index is the first equal item or
    // the place where S would go.
    bool Find(StringView S, int& Index) const;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return fSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates Value) { fDuplicates = Value; }
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool Value);
    // When true the list deletes the objects of items it deletes or clears.
    bool OwnsObjects() const { return fOwnsObjects; }
    void SetOwnsObjects(bool Value) { fOwnsObjects = Value; }
    int Capacity() const { return static_cast<int>(fList.capacity()); }
    void SetCapacity(int Value);

    // Called before and after every change, except inside an update bracket, where
    // OnChanging comes when it opens and OnChange when it closes.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

  protected:
    virtual void Changed();
    virtual void Changing();

  private:
    struct TStringItem {
        String fString;
        TObject* fObject = nullptr;
    };
    void CheckIndex(int Index) const;
    void InsertItem(int Index, const String& S, TObject* AObject);
    void SortBy(const TStringListSortCompare& Compare);

    std::vector<TStringItem> fList;
    TDuplicates fDuplicates = dupIgnore;
    bool fSorted = false;
    bool fCaseSensitive = false;
    bool fOwnsObjects = false;
};

}  // namespace kesto
