/*
 * Computes the value of an arithmetic text in a single left-to-right pass, with no tree built in
 * between. Evaluate makes a Reader for one text, and Whole starts the descent: Sum calls Product,
 * which calls Unary, which calls Atom, so the deeper a level, the tighter its operators bind.
 * Parentheses and function arguments lead back to Sum. The levels share one position that moves
 * past what has been read, and an error leaves through an ExpressionError thrown at that position.
 */
#include "tools/scenebuild/expression.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace scenebuild {
namespace {

// A recursive-descent reader over the text; each level of the grammar is one function.
//   sum     := product (("+" | "-") product)*
//   product := unary (("*" | "/" | "%") unary)*
//   unary   := "-" unary | atom
//   atom    := number | name | name "(" sum ("," sum)* ")" | "(" sum ")"
class Reader {
  public:
    Reader(std::string_view text, const ParameterLookup& lookup) : text_(text), lookup_(lookup) {}

    double Whole() {
        const double value = Sum();
        SkipSpace();
        // Sum stops at the first character it cannot use, so the "2" left over in "1 2" is
        // reported here instead of being dropped.
        if (pos_ != text_.size()) Fail("unexpected \"" + std::string(text_.substr(pos_)) + "\"");
        return value;
    }

  private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw ExpressionError("in \"" + std::string(text_) + "\" at character " +
                              std::to_string(pos_ + 1) + ": " + what);
    }

    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Skips spaces even when it returns false, so afterwards the position is at the end or on a
    // character that is not a space.
    bool Take(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    double Sum() {
        double value = Product();
        // Looping instead of recursing groups from the left: "8 - 3 - 2" gives 3, not 7.
        while (true) {
            if (Take('+')) {
                value += Product();
            } else if (Take('-')) {
                value -= Product();
            } else {
                return value;
            }
        }
    }

    double Product() {
        double value = Unary();
        while (true) {
            if (Take('*')) {
                value *= Unary();
            } else if (Take('/')) {
                const double d = Unary();
                if (d == 0) Fail("division by zero");
                value /= d;
            } else if (Take('%')) {
                const double d = Unary();
                if (d == 0) Fail("remainder by zero");
                // The result takes the sign of the left operand: "-7 % 3" gives -1, not 2.
                value = std::fmod(value, d);
            } else {
                return value;
            }
        }
    }

    double Unary() {
        if (Take('-')) return -Unary();
        return Atom();
    }

    double Atom() {
        SkipSpace();
        if (pos_ >= text_.size()) Fail("the expression ends where a value is expected");
        if (Take('(')) {
            const double value = Sum();
            if (!Take(')')) Fail("a \")\" is missing");
            return value;
        }
        const char c = text_[pos_];
        // Only a digit or a point leads to Number, so strtod never gets to read a sign or a word
        // such as "inf" or "nan".
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return NameOrCall();
        Fail(std::string("unexpected \"") + c + "\"");
    }

    double Number() {
        // strtod needs a terminated string, which a view does not promise, hence the copy. It
        // takes exponents too: "1e3" is 1000.
        const std::string rest(text_.substr(pos_));
        char* end = nullptr;
        const double value = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str()) Fail("a number is expected");
        pos_ += static_cast<size_t>(end - rest.c_str());
        return value;
    }

    double NameOrCall() {
        const size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            ++pos_;
        }
        const std::string name(text_.substr(start, pos_ - start));
        if (!Take('(')) {
            if (std::optional<double> value = lookup_(name)) return *value;
            // Goes back so that the message points at the name: character 5 for an unknown "foo"
            // in "x + foo".
            pos_ = start;
            Fail("there is no parameter \"" + name + "\"");
        }
        std::vector<double> args{Sum()};
        while (Take(',')) args.push_back(Sum());
        if (!Take(')')) Fail("a \")\" is missing after the arguments of " + name);
        auto want = [&](size_t n) {
            if (args.size() != n) {
                Fail(name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") +
                     ", got " + std::to_string(args.size()));
            }
        };
        if (name == "min") {
            want(2);
            return std::min(args[0], args[1]);
        }
        if (name == "max") {
            want(2);
            return std::max(args[0], args[1]);
        }
        if (name == "abs") {
            want(1);
            return std::fabs(args[0]);
        }
        if (name == "floor") {
            want(1);
            return std::floor(args[0]);
        }
        pos_ = start;
        Fail("there is no function \"" + name + "\" (min, max, abs and floor are)");
    }

    std::string_view text_;
    const ParameterLookup& lookup_;
    size_t pos_ = 0;
};

}  // namespace

double Evaluate(std::string_view text, const ParameterLookup& lookup) {
    Reader reader(text, lookup);
    const double value = reader.Whole();
    // Catches overflow, as in "1e308 * 10". Only the final value is tested, so "1 / 1e999" passes
    // as 0.
    if (!std::isfinite(value)) {
        throw ExpressionError("\"" + std::string(text) + "\" is not a finite number");
    }
    return value;
}

}  // namespace scenebuild
