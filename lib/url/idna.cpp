#include "url/idna.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <string>

#include "fatal/fatal.h"
#include "url/encoding.h"

namespace kalmora::url {
namespace {

// Code points a host may not hold even when IDNA lets them through.
constexpr std::string_view kForbiddenDomainCodePoints = " #%/:<>?@[\\]^|\x7F";

// What browsers leave unchecked: hyphen placement and DNS lengths.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                    UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_EMPTY_LABEL;

// ICU's UTS #46 processor is immutable once opened and may be shared by
// threads; it lives for the life of the process.
const UIDNA* processor() {
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) {
      kalmora::fatal(
          (std::string("cannot open ICU's IDNA processor: ") + u_errorName(status)).c_str());
    }
    return opened;
  }();
  return idna;
}

bool is_forbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         kForbiddenDomainCodePoints.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  const std::string input = utf8_encode(domain);
  std::string result(std::max<std::size_t>(input.size() * 2, 64), '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(processor(), input.data(), static_cast<int32_t>(input.size()),
                               result.data(), static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    result.resize(static_cast<std::size_t>(length));
    break;
  }
  if (result.empty() || std::any_of(result.begin(), result.end(), is_forbidden)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace kalmora::url
