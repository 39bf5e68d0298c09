#pragma once
// The answers of the AI commands. The backend contacts no provider: each
// provider with a key gets a placeholder row that sends the page to its own
// direct-request code.

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/args.h"

namespace kalmora {

struct AiParams {
  std::string prompt;
  std::optional<std::string> system;
  std::optional<std::string> mode;
  std::optional<StringMap> keys;  // provider id -> API key
};

struct AiProvider {
  std::string_view id;
  std::string_view name;
};

// The known providers, in the order their rows are answered.
inline constexpr std::array<AiProvider, 5> AI_PROVIDERS{{
    {"claude", "Claude"},
    {"chatgpt", "ChatGPT"},
    {"gemini", "Gemini"},
    {"perplexity", "Perplexity"},
    {"mistral", "Mistral"},
}};

// The AiReply: {"mode": ..., "results": [...]}, one row per provider with a
// non-empty key, or the single error row when there is none.
nlohmann::json compose_ai_reply(AiParams params);

// Reads an AiParams from an object or a four-element array. The error is the
// JSON reader's reason, for example "missing field `prompt`".
shell::Result<AiParams> read_ai_params(const nlohmann::json& value);

// The request that a fact check of text amounts to.
AiParams fact_check_params(std::string_view text, StringMap keys);

}  // namespace kalmora
