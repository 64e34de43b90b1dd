// shelf.cpp - a small lending library kept in memory.
//
// Books are put on the shelf, lent to readers and brought back. At the end of each
// day the shelf reports which loans are overdue. Build it with
//     g++ -std=c++20 -O2 shelf.cpp -o shelf

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shelf {

// Printed above every report, underlined with the separator.
constexpr const char* Heading = "Shelf report";
constexpr char Separator = '-';

/* A loan lasts two weeks. Readers may renew a loan once, which adds
   another week; a second renewal is refused. */
constexpr int LoanDays = 14;
constexpr int RenewalDays = 7;

enum class State { OnShelf, Lent, Lost };

struct Book {
    std::string title;
    std::string author;
    int year = 0;
    State state = State::OnShelf;
};

struct Loan {
    int book = -1;          // index into the catalogue
    std::string reader;
    int due = 0;            // day number
    bool renewed = false;
};

class Library {
public:
    int add(std::string title, std::string author, int year) {
        books_.push_back(Book{std::move(title), std::move(author), year});
        return static_cast<int>(books_.size()) - 1;
    }

    // Lends a book that is on the shelf; false when it is out or unknown.
    bool lend(int book, const std::string& reader, int today) {
        if (book < 0 || book >= static_cast<int>(books_.size())) return false;
        if (books_[book].state != State::OnShelf) return false;
        books_[book].state = State::Lent;
        loans_.push_back(Loan{book, reader, today + LoanDays});
        return true;
    }

    bool renew(int book) {
        Loan* loan = find(book);
        if (loan == nullptr || loan->renewed) return false;
        loan->due += RenewalDays;
        loan->renewed = true;
        return true;
    }

    void bring_back(int book) {
        auto it = std::find_if(loans_.begin(), loans_.end(),
                               [book](const Loan& l) { return l.book == book; });
        if (it == loans_.end()) return;
        loans_.erase(it);
        books_[book].state = State::OnShelf;
    }

    std::vector<const Loan*> overdue(int today) const {
        std::vector<const Loan*> late;
        for (const Loan& l : loans_)
            if (l.due < today) late.push_back(&l);
        return late;
    }

    const Book& book(int index) const { return books_.at(index); }
    std::size_t size() const noexcept { return books_.size(); }

private:
    Loan* find(int book) {
        for (Loan& l : loans_)
            if (l.book == book) return &l;
        return nullptr;
    }

    std::vector<Book> books_;
    std::vector<Loan> loans_;
};

const char* describe(State s) {
    switch (s) {
        case State::OnShelf: return "on the shelf";
        case State::Lent:    return "lent out";
        case State::Lost:    return "lost";
    }
    return "unknown";
}

// Prints one line per book, with a marker for the ones that are away.
void print_catalogue(const Library& lib, std::ostream& out) {
    out << Heading << '\n' << std::string(std::char_traits<char>::length(Heading), Separator) << '\n';
    for (std::size_t i = 0; i < lib.size(); ++i) {
        const Book& b = lib.book(static_cast<int>(i));
        const char mark = b.state == State::OnShelf ? ' ' : '*';
        out << mark << ' ' << b.title << " (" << b.author << ", " << b.year << "): "
            << describe(b.state) << '\n';
    }
}

}  // namespace shelf

int main() {
    using namespace shelf;
    Library lib;
    const int atlas = lib.add("An Atlas of Rivers", "M. Okafor", 1998);
    const int tides = lib.add("Tides and Moons", "R. Lindqvist", 2004);
    const int glass = lib.add("The Glassblower", "A. Moreau", 2011);
    lib.add("Small Engines", "T. Brandt", 1987);

    int today = 1;
    lib.lend(atlas, "Ines", today);
    lib.lend(tides, "Jonas", today);
    if (!lib.lend(atlas, "Paul", today))
        std::cout << "Paul has to wait for the atlas.\n";

    today += 10;
    lib.renew(tides);
    lib.lend(glass, "Paul", today);

    today += 9;  /* day 20: the atlas is late, the tides book is not */
    for (const Loan* l : lib.overdue(today)) {
        const Book& b = lib.book(l->book);
        std::cout << "Overdue: " << b.title << ", lent to " << l->reader
                  << ", due on day " << l->due << '\n';
    }

    lib.bring_back(atlas);
    print_catalogue(lib, std::cout);
    return 0;
}
