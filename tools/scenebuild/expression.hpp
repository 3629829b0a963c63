#pragma once
// Arithmetic on template parameters, written in scene sources as "$(x / s + 0.5)".
//
// Numbers, parameter names, + - * / %, unary minus, parentheses and the functions min(a, b),
// max(a, b), abs(a) and floor(a). Everything is a double; there are no comparisons, so a
// source cannot branch on a value, only place things by it.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace scenebuild {

struct ExpressionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value of a parameter, or empty when there is none of that name.
using ParameterLookup = std::function<std::optional<double>(std::string_view name)>;

// Throws ExpressionError naming the problem and where it is in `text`.
double Evaluate(std::string_view text, const ParameterLookup& lookup);

}  // namespace scenebuild
