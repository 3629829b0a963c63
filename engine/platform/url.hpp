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

// The rule for every URL the HTTP client sends to, first request and redirects alike: https
// anywhere, plain http to loopback only (IsLoopbackUrl), no other scheme. "" when `url` passes,
// else why it does not (for an error or a log line; the URL itself is not quoted).
std::string WhyHttpClientRefuses(std::string_view url);

// WhyHttpClientRefuses(url) is empty. Also a ready rule for HttpOptions::allowRedirect.
bool IsHttpsOrLoopbackUrl(std::string_view url);

// `url` as a log line may show it: a user name or password in the authority is replaced by
// "***", the query and the fragment are left out (either may carry a token), and what is left
// is escaped and cut short (EscapeForLog).
std::string UrlForLog(std::string_view url);

// ---- the URL opener's rules -----------------------------------------------------------------
// Device::OpenUrl hands a URL to the system, which may start any program registered for its
// scheme, so only web links and the phones' own store links are let through.

// The platform ("android" or "ios") whose opener alone takes links of `scheme`: "market" is
// Android's store scheme and "itms-apps" iOS's. Empty for every other scheme.
std::string_view StoreSchemePlatform(std::string_view scheme);

// "" when the opener of some platform may hand `url` on, else the reason none may: it is
// empty, starts with '-' (a program would read it as an option), holds control characters,
// or its scheme is not http, https, market or itms-apps.
std::string WhyUrlCannotBeOpened(std::string_view url);

// "" when the opener of `platform` (Device::PlatformName: "android", "ios", or anything else
// for a desktop) may hand `url` on: a URL WhyUrlCannotBeOpened lets through that is not a
// store link of another platform's scheme. Else the reason.
std::string WhyUrlCannotBeOpenedOn(std::string_view url, std::string_view platform);

// "" when `url` may stand as a game's store link: https, or a store scheme of a platform,
// and nothing WhyUrlCannotBeOpened refuses. Else the reason.
std::string WhyNotAStoreLink(std::string_view url);

}  // namespace engine
