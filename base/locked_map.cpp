#include "base/locked_map.hpp"

#include <openssl/rand.h>

#include <bit>
#include <random>

namespace qv {
namespace {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) noexcept {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

HashKeys HashKeys::fresh() {
  std::uint64_t words[2] = {0, 0};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(words), sizeof words) != 1) {
    std::random_device device;
    for (auto& w : words) w = (std::uint64_t{device()} << 32) ^ device();
  }
  return HashKeys{words[0], words[1]};
}

SipHasher::SipHasher(HashKeys keys) noexcept
    : v0_(keys.k0 ^ 0x736f6d6570736575ULL),
      v1_(keys.k1 ^ 0x646f72616e646f6dULL),
      v2_(keys.k0 ^ 0x6c7967656e657261ULL),
      v3_(keys.k1 ^ 0x7465646279746573ULL) {}

void SipHasher::compress(std::uint64_t m) noexcept {
  v3_ ^= m;
  sip_round(v0_, v1_, v2_, v3_);
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

void SipHasher::write(const void* data, std::size_t size) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(data);
  length_ += size;
  for (std::size_t i = 0; i < size; ++i) {
    tail_ |= std::uint64_t{bytes[i]} << (8 * tail_size_);
    if (++tail_size_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_size_ = 0;
    }
  }
}

std::uint64_t SipHasher::finish() const noexcept {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const std::uint64_t last = tail_ | (length_ << 56);
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace qv
