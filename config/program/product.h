/*
 * Holds the program's identity, content policy and icon paths as compile-time constants, each a
 * single object shared by all files that include it.
 */
#pragma once
// Product data compiled into the program.

#include <string_view>

namespace kalmora::product {

inline constexpr std::string_view kProductName = "KalmoraAI Browser";
inline constexpr std::string_view kVersion = "1.0.0";
// The character counts noted beside these texts are not checked by the compiler, so they have to
// be updated by hand with the text.
inline constexpr std::string_view kIdentifier = "com.kalmorasoft.aibrowser";  // 25 characters
inline constexpr std::string_view kAuthors = "Kalmora Softworks Ltd";         // 21 characters
inline constexpr std::string_view kDescription =
    "KalmoraAI Browser - The Lumerest, by Kalmora Softworks Ltd. 2026";  // 64 characters
inline constexpr std::string_view kPackageName = "kalmora-browser";

// Sent with every HTML page of the application origin.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' https: http: data: blob: ws: wss:; "
    "img-src * data: blob:; media-src * data: blob:; connect-src *; font-src * data:; "
    "frame-src * data: blob:;";

// The array takes its length from the list, so an icon can be added without changing a count.
inline constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.icns",
                                                    "icons/icon.ico"};

}  // namespace kalmora::product
