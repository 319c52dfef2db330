// The keyboard's type-ahead buffer: keys typed and not yet read, as the PC delivers them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace pc {

// One key as the program reads it: one code page 437 character, or two for an extended key
// (code 0, then the key's scan code).
struct Key {
  std::uint8_t code = 0;      // character code; 0 for an extended key
  std::uint8_t scanCode = 0;  // extended keys only
  bool extended = false;

  static Key Character(std::uint8_t code) { return Key{code, 0, false}; }
  static Key Extended(std::uint8_t scanCode) { return Key{0, scanCode, true}; }
  // What a poll of the keyboard returns for this key: one or two characters.
  std::string Text() const;
  bool operator==(const Key&) const = default;
};

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
}  // namespace scan

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;  // keys the buffer holds; one more is dropped

  // Adds a typed key; returns false (and drops the key) when the buffer is full.
  bool Type(const Key& key);
  bool HasRoom() const { return keys_.size() < kCapacity; }
  bool IsEmpty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // Takes the oldest key: its one or two characters, or an empty text when none is waiting.
  std::string Take();
  // Discards every key typed and not yet read.
  void Flush() { keys_.clear(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace pc
