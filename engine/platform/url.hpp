#pragma once
// Small URL checks that need no network library: the scheme and the host of an absolute URL,
// read the way curl and browsers read them for the cases that matter here. Anything these
// readers are unsure of (backslashes, spaces, control characters, user names in the authority)
// counts as "not loopback" and "not https", so a check built on them fails closed.

#include <string>
#include <string_view>

namespace engine {

// The scheme in lower case ("https" for "HTTPS://x"), or "" when `url` has none.
std::string UrlScheme(std::string_view url);

// The host in lower case, brackets kept for IPv6 ("[::1]"); "" when there is no authority
// or it cannot be read safely.
std::string UrlHost(std::string_view url);

bool IsHttpsUrl(std::string_view url);

// http or https to localhost, 127.0.0.0/8 or [::1].
bool IsLoopbackUrl(std::string_view url);

// A redirect rule for HttpOptions::allowRedirect: https anywhere, or plain http to loopback.
bool IsHttpsOrLoopbackUrl(std::string_view url);

}  // namespace engine
