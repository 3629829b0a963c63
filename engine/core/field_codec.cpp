/*
 * Turns JSON values into numbers, vectors, rotations and colours, and throws FieldError with a
 * short quote of the offending value when the type, length or range is wrong. The codecs for
 * floating-point types build on one chain, in which ReadFloats calls ReadFloat and that calls
 * ReadNumber, so finiteness and float range are checked in one place. Integers and colours do
 * their own checks. Output is assigned only after the whole value has passed, so a throw leaves
 * the field as it was.
 */
#include "engine/core/field_codec.hpp"

#include "engine/math/rotation.hpp"

namespace engine {

std::string DescribeJson(const nlohmann::json& value) {
    // The replace handler substitutes invalid UTF-8; the default handler would throw while an
    // error message is being put together.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Cuts to 57 bytes plus three dots, so the quoted value never exceeds 60.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return std::string(value.type_name()) + " " + text;
}

namespace {

double ReadNumber(const nlohmann::json& j) {
    if (!j.is_number()) throw FieldError("expected a number, got " + DescribeJson(j));
    double v = j.get<double>();
    if (!std::isfinite(v)) throw FieldError("expected a finite number, got " + DescribeJson(j));
    return v;
}

float ReadFloat(const nlohmann::json& j) {
    double v = ReadNumber(j);
    // A value such as 1e39 is a finite double but does not fit a float, so it has to be caught
    // before the cast.
    if (std::abs(v) > std::numeric_limits<float>::max()) {
        throw FieldError(DescribeJson(j) + " is too large for a float");
    }
    return static_cast<float>(v);
}

template <size_t N>
std::array<float, N> ReadFloats(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != N) {
        throw FieldError("expected a list of " + std::to_string(N) + " numbers, got " +
                         DescribeJson(j));
    }
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = ReadFloat(j[i]);
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void FieldCodec<int>::Read(int& out, const nlohmann::json& j, FieldReader&) {
    if (j.is_number_integer()) {
        // Unsigned values are compared as uint64_t because 18446744073709551615 read as int64_t
        // would become -1 and pass. A number written as 3.0 is not an integer to the JSON library
        // and is rejected below.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                   : (j.get<int64_t>() > std::numeric_limits<int>::max() ||
                                      j.get<int64_t>() < std::numeric_limits<int>::min())) {
            throw FieldError(DescribeJson(j) + " is out of the range of a whole number");
        }
        out = static_cast<int>(j.get<int64_t>());
        return;
    }
    throw FieldError("expected a whole number, got " + DescribeJson(j));
}

void FieldCodec<float>::Read(float& out, const nlohmann::json& j, FieldReader&) {
    out = ReadFloat(j);
}
void FieldCodec<double>::Read(double& out, const nlohmann::json& j, FieldReader&) {
    out = ReadNumber(j);
}

void FieldCodec<Vec2>::Read(Vec2& out, const nlohmann::json& j, FieldReader&) {
    auto v = ReadFloats<2>(j);
    out = {v[0], v[1]};
}
void FieldCodec<Vec3>::Read(Vec3& out, const nlohmann::json& j, FieldReader&) {
    auto v = ReadFloats<3>(j);
    out = {v[0], v[1], v[2]};
}
void FieldCodec<Vec4>::Read(Vec4& out, const nlohmann::json& j, FieldReader&) {
    auto v = ReadFloats<4>(j);
    out = {v[0], v[1], v[2], v[3]};
}
void FieldCodec<Quat>::Read(Quat& out, const nlohmann::json& j, FieldReader&) {
    // Takes three Euler angles, not four quaternion components.
    auto v = ReadFloats<3>(j);
    out = EulerToQuat({v[0], v[1], v[2]});
}

void FieldCodec<Rgba8>::Read(Rgba8& out, const nlohmann::json& j, FieldReader&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 255, so the forms without an alpha channel come out opaque.
            uint8_t ch[4] = {0, 0, 0, 255};
            bool ok = true;
            // Each step reads the two digits after position i. For "#ff8000", i runs 0, 2, 4 and
            // gives 255, 128, 0; the nine-character form adds i = 6 for alpha.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0)
                    ok = false;
                else
                    ch[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
            }
            if (ok) {
                out = Rgba8{ch[0], ch[1], ch[2], ch[3]};
                return;
            }
        }
        throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + DescribeJson(j));
    }
    if (!j.is_array() || (j.size() != 4 && j.size() != 3)) {
        throw FieldError("expected a colour [r, g, b, a] with channels 0 to 255, got " +
                         DescribeJson(j));
    }
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < j.size(); ++i) {
        // The integer test comes first, so 1.5 is refused instead of being truncated to 1.
        if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 255) {
            throw FieldError("colour channel " + std::to_string(i) +
                             " must be a whole number 0 to 255, got " + DescribeJson(j[i]));
        }
        ch[i] = static_cast<uint8_t>(j[i].get<int64_t>());
    }
    out = Rgba8{ch[0], ch[1], ch[2], ch[3]};
}

}  // namespace engine
