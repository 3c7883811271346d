#pragma once
// Reads a command's named arguments out of its JSON object, in the order the handler asks
// for them, with the exact rejection texts of the command table.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ravoline {

// The longest spin list a command accepts (the command table in commands.cpp lists every bound).
inline constexpr std::size_t kMaxSpins = 100000;

struct ArgumentError : std::runtime_error {
  ArgumentError(const std::string& command, const std::string& key, const std::string& detail);
};

class ArgReader {
 public:
  ArgReader(std::string command, const nlohmann::json& args) : command_(std::move(command)), args_(args) {}

  // At most kMaxSpins numbers: an array of integers, or the binary value a spin list read from
  // text becomes (call_text.cpp).
  std::vector<uint8_t> spins(const char* key);
  int32_t integer(const char* key);
  uint32_t count(const char* key, uint32_t most = UINT32_MAX);
  uint32_t count_or(const char* key, uint32_t fallback, uint32_t most = UINT32_MAX);
  double number(const char* key);
  double number_or(const char* key, double fallback);
  bool flag(const char* key);
  std::string text(const char* key);
  std::string text_or(const char* key, const std::string& fallback);
  // A record argument: a reader over its fields whose failures name the record's key.
  ArgReader record(const char* key);

  const std::string& command() const { return command_; }

 private:
  // What went wrong with an argument; each has its own wording.
  enum class Problem { Missing, WrongValue };

  // The value under key; nullptr when it is missing or null.
  const nlohmann::json* find(const char* key) const;
  const nlohmann::json& require(const char* key) const;
  [[noreturn]] void fail(const char* key, Problem problem, const std::string& detail = {}) const;
  [[noreturn]] void wrong_value(const char* key, const std::string& detail) const {
    fail(key, Problem::WrongValue, detail);
  }

  ArgReader(std::string command, const nlohmann::json& args, std::string record_key)
      : command_(std::move(command)), args_(args), record_key_(std::move(record_key)) {}

  std::string command_;
  const nlohmann::json& args_;
  std::string record_key_;  // set when reading the fields of a record argument
};

// "boolean", "string", "12.5", ... : how a found value is named in type messages.
std::string describe_json(const nlohmann::json& value);

}  // namespace ravoline
