/*
 * Checks EncodeForm against a table of field lists and the exact form bodies they must produce.
 */
#include <gtest/gtest.h>

#include "engine/platform/http_client.hpp"

namespace engine {
namespace {

struct FormCase {
    HttpFields fields;
    std::string body;
};

TEST(EncodeForm, FollowsTheFormEncodingRules) {
    // Order and repeated names are kept, and an empty pair still gives "=". A space turns into
    // "+", so a literal "+" has to become %2B. Other text is escaped byte by byte as UTF-8; the
    // explicit length of 3 keeps the NUL in the last value.
    const FormCase cases[] = {
        {{}, ""},
        {{{"a", "1"}}, "a=1"},
        {{{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a=1&b=2&a=3"},
        {{{"", ""}}, "="},
        {{{"", ""}, {"", ""}}, "=&="},
        {{{"q", "a b"}}, "q=a+b"},
        {{{"q", "&=+%"}}, "q=%26%3D%2B%25"},
        // Unlike RFC 3986 escaping, the form rules keep '*' and escape '~'.
        {{{"q", "AZaz09*-._~"}}, "q=AZaz09*-._%7E"},
        {{{"q", "/?#[]@!$'(),;:"}}, "q=%2F%3F%23%5B%5D%40%21%24%27%28%29%2C%3B%3A"},
        {{{"é", "日"}}, "%C3%A9=%E6%97%A5"},
        {{{"e", "😀"}}, "e=%F0%9F%98%80"},
        {{{"c", std::string("\0\n\x7f", 3)}}, "c=%00%0A%7F"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(EncodeForm(c.fields), c.body);
    }
}

}  // namespace
}  // namespace engine
