#pragma once
// MD5 (RFC 1321) in plain portable C++: the custom user id must come out the same on every
// platform the game is built for, the web included, so no system crypto library is used.
// MD5 serves here as a fixed way to spread a device id into 32 hex digits, not as security.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestavo {

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes);

// The digest as 32 lower-case hexadecimal digits, byte by byte in order.
std::string Md5Hex(std::string_view bytes);

}  // namespace Kestavo
