// Secret texts (keys, tokens, passphrases). A SecretString wipes its buffer
// when it is destroyed or given a new value, never converts to std::string on
// its own, and formats as "[redacted]" so that a secret cannot reach a log
// line, an error text or a test failure message by accident.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qv {

// Overwrites every byte of `s`'s buffer (its whole capacity) with zeros, in a
// way the compiler cannot drop, and leaves `s` empty.
void zeroize_string(std::string& s);

class SecretString {
 public:
  SecretString() = default;
  // Takes the text over and wipes what the moved-from string still holds.
  explicit SecretString(std::string&& text);
  explicit SecretString(std::string_view text);
  explicit SecretString(const char* text) : SecretString(std::string_view(text)) {}
  SecretString(const SecretString& other);
  SecretString(SecretString&& other) noexcept;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString();

  // The text itself, for the one place that has to use it.
  std::string_view expose() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }
  std::size_t size() const noexcept { return text_.size(); }
  // Wipes the text.
  void clear() noexcept;

  // Compares in time that depends only on the lengths.
  friend bool operator==(const SecretString& a, const SecretString& b) noexcept;

 private:
  std::string text_;
};

// Writes "[redacted]" (also what test frameworks print).
std::ostream& operator<<(std::ostream& out, const SecretString& secret);

}  // namespace qv

template <>
struct fmt::formatter<qv::SecretString> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const qv::SecretString&, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format("[redacted]", ctx);
  }
};
