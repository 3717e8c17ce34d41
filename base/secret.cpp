#include "base/secret.hpp"

#include <openssl/crypto.h>

#include <ostream>

namespace qv {

void zeroize_string(std::string& s) {
  // Bytes between size() and capacity() may hold an earlier, longer value:
  // widen to the capacity (no reallocation) so that they are wiped too.
  s.resize(s.capacity());
  OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

SecretString::SecretString(std::string&& text) : text_(std::move(text)) {
  // A short string's bytes are copied out of its inline buffer, not moved.
  zeroize_string(text);
}

SecretString::SecretString(std::string_view text) : text_(text) {}

SecretString::SecretString(const SecretString& other) : text_(other.text_) {}

SecretString::SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {
  zeroize_string(other.text_);
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    // Build the copy first: assigning into text_ could reallocate and leave
    // the old buffer unwiped.
    SecretString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    zeroize_string(text_);
    text_.shrink_to_fit();  // drop the wiped buffer (a no-op for short strings)
    text_ = std::move(other.text_);
    zeroize_string(other.text_);
  }
  return *this;
}

SecretString::~SecretString() { zeroize_string(text_); }

void SecretString::clear() noexcept { zeroize_string(text_); }

bool operator==(const SecretString& a, const SecretString& b) noexcept {
  return a.text_.size() == b.text_.size() &&
         CRYPTO_memcmp(a.text_.data(), b.text_.data(), a.text_.size()) == 0;
}

std::ostream& operator<<(std::ostream& out, const SecretString& secret) { return out << "[redacted]"; }

}  // namespace qv
