#pragma once
// Unicode data for host name processing, generated into url_idna_tables.cpp by
// scripts/gen_idna_tables.py. Each table is sorted by `first` and covers every
// code point: a row holds from its `first` up to the next row's `first`.

#include <cstdint>
#include <span>
#include <string_view>

namespace kalmora::url {

// The UTS #46 statuses as hosts use them (the STD3 rules are never applied,
// so their two statuses are folded into Valid and Mapped by the generator).
enum class IdnaStatus : std::uint8_t { Valid, Mapped, Ignored, Deviation, Disallowed };

struct IdnaRow {
  char32_t first;
  IdnaStatus status;
  std::u32string_view mapping;  // only for Mapped
};

// The bidirectional classes that the bidi rule for labels tells apart.
enum class BidiClass : std::uint8_t { L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM, Other };

struct BidiRow {
  char32_t first;
  BidiClass value;
};

// Joining types; U is non-joining.
enum class JoiningType : std::uint8_t { U, D, L, R, T, C };

struct JoiningRow {
  char32_t first;
  JoiningType value;
};

std::span<const IdnaRow> status_rows();
std::span<const BidiRow> bidi_rows();
std::span<const JoiningRow> joining_rows();

}  // namespace kalmora::url
