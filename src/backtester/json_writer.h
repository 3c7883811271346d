#pragma once
// Writes an answer straight to JSON text, in the order it is given: no tree is built, so a
// backtest's thousands of spins cost little more to send than to compute.
//
// The text is the one nlohmann::json's compact dump writes, byte for byte, as the page has always
// received it: a double in nlohmann's shortest form ("12.0", "0.1", "1e-05", "1e+17"), a
// non-finite double as null, texts escaped the same way and rejected the same way when they are
// not UTF-8 (nlohmann's type_error, so the text of that rejection is unchanged too).
//
// A record writes itself with a `write_json(JsonWriter&, const Record&)` beside it, using
// begin_object / field / end_object; vectors, arrays, optionals and pairs are written here.
//
// The text is written into blocks that are never moved, zeroed or regrown: a long answer costs one
// copy, when it is taken, and no room is touched before it is written.
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravoline {

class JsonWriter {
 public:
  // The text written so far; the writer is left empty.
  std::string take() &&;

  void null() {
    separate();
    put("null", 4);
  }
  void boolean(bool value) {
    separate();
    if (value) put("true", 4);
    else put("false", 5);
  }
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  void integer(Integer value) {
    separate();
    char* out = room(24);
    cursor_ = std::to_chars(out, end_, value).ptr;
  }
  void number(double value);
  void text(std::string_view value);

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // The key of the next value in an object: one of our own field names, written as it is.
  void key(std::string_view name) {
    char* out = room(name.size() + 4);
    if (needs_comma_) *out++ = ',';
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    cursor_ = out;
    after_key_ = true;
  }

  template <class Value>
  void field(std::string_view name, const Value& value) {
    key(name);
    write_json(*this, value);
  }

 private:
  // A pointer to at least `bytes` free characters at the cursor.
  char* room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - cursor_) < bytes) grow(bytes);
    return cursor_;
  }
  // Closes the current block and opens one with at least `bytes` of room.
  void grow(std::size_t bytes);
  void put(const char* characters, std::size_t count) {
    std::memcpy(room(count), characters, count);
    cursor_ += count;
  }

  // A comma before every value but the first of its object or array, and none after a key.
  void separate() {
    if (after_key_) after_key_ = false;
    else if (needs_comma_) put(",", 1);
    needs_comma_ = true;
  }
  void open(char bracket) {
    separate();
    put(&bracket, 1);
    needs_comma_ = false;
  }
  void close(char bracket) {
    put(&bracket, 1);
    needs_comma_ = true;
  }

  struct Block {
    std::unique_ptr<char[]> characters;
    std::size_t size = 0;  // how many are written
  };
  std::vector<Block> full_;  // the blocks before the current one, in order
  std::unique_ptr<char[]> block_;  // the current block: written up to the cursor, free up to the end
  std::size_t block_size_ = 0;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  bool needs_comma_ = false;
  bool after_key_ = false;
};

inline void write_json(JsonWriter& w, bool value) { w.boolean(value); }
inline void write_json(JsonWriter& w, double value) { w.number(value); }
inline void write_json(JsonWriter& w, std::string_view value) { w.text(value); }
inline void write_json(JsonWriter& w, const std::string& value) { w.text(value); }
inline void write_json(JsonWriter& w, const char* value) { w.text(value); }

template <std::integral Integer>
  requires(!std::same_as<Integer, bool>)
void write_json(JsonWriter& w, Integer value) {
  w.integer(value);
}

template <class Item>
void write_json(JsonWriter& w, const std::vector<Item>& items) {
  w.begin_array();
  for (const auto& item : items) write_json(w, item);
  w.end_array();
}

template <class Item, std::size_t N>
void write_json(JsonWriter& w, const std::array<Item, N>& items) {
  w.begin_array();
  for (const auto& item : items) write_json(w, item);
  w.end_array();
}

// An absent value is null.
template <class Value>
void write_json(JsonWriter& w, const std::optional<Value>& value) {
  if (value) write_json(w, *value);
  else w.null();
}

// A pair is a two-element array.
template <class First, class Second>
void write_json(JsonWriter& w, const std::pair<First, Second>& pair) {
  w.begin_array();
  write_json(w, pair.first);
  write_json(w, pair.second);
  w.end_array();
}

}  // namespace ravoline
