#include "net/ws/connect_tunnel.hpp"

#include <gtest/gtest.h>

#include "net/ws/socks5.hpp"

namespace qv::net {
namespace {

TEST(ConnectRequest, ExactBytes) {
  EXPECT_EQ(build_connect_request("2001:db8::1", 443, std::nullopt).expose(),
            "CONNECT [2001:db8::1]:443 HTTP/1.1\r\nHost: [2001:db8::1]:443\r\nProxy-Connection: keep-alive\r\n\r\n");
  EXPECT_EQ(build_connect_request("h", 80, SecretString("Basic eA==")).expose(),
            "CONNECT h:80 HTTP/1.1\r\nHost: h:80\r\nProxy-Connection: keep-alive\r\n"
            "Proxy-Authorization: Basic eA==\r\n\r\n");
}

std::string answer(std::string_view head) {
  ConnectResponseReader r;
  auto p = r.feed(head);
  if (p != ConnectResponseReader::Progress::Complete) return "incomplete";
  auto result = r.result();
  return result ? "ok" : result.error();
}

TEST(ConnectResponse, StatusLines) {
  struct Case {
    std::string_view head, expected;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 Connection established\r\n\r\n", "ok"},
      {"HTTP/1.0 200 OK\r\n\r\nextra bytes", "ok"},
      {"HTTP/1.1 +200 OK\r\n\r\n", "ok"},
      {"HTTP/1.1 201 Created\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1 201 Created (status=201)"},
      {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
       "Proxy CONNECT failed: HTTP/1.1 407 Proxy Authentication Required (proxy auth required)"},
      {"HTTP/1.1\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1"},
      {"HTTP/1.1 abc\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1 abc"},
      {"HTTP/1.1 70000 Big\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1 70000 Big"},
      {"HTTP/1.1 -200 x\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1 -200 x"},
      {"\r\n\r\n", "Proxy CONNECT failed: "},
      {"HTTP/1.1\xc2\xa0" "503\xff Busy\r\n\r\n", "Proxy CONNECT failed: HTTP/1.1\xc2\xa0" "503\xef\xbf\xbd Busy"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.head), c.expected) << c.head;
}

TEST(ConnectResponse, ReadsPieceByPieceAndCapsTheHead) {
  ConnectResponseReader one_byte;
  std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  for (std::size_t i = 0; i < head.size(); ++i) {
    auto p = one_byte.feed(head.substr(i, 1));
    EXPECT_EQ(p == ConnectResponseReader::Progress::Complete, i + 1 == head.size()) << i;
  }

  // 16384 bytes without the empty line ask for one more read; the empty line
  // in that read is still accepted, anything else is too large.
  std::string big = "HTTP/1.1 200 OK\r\nX: " + std::string(16384 - 20, 'a');
  ASSERT_EQ(big.size(), 16384u);
  ConnectResponseReader accepted;
  EXPECT_EQ(accepted.feed(big), ConnectResponseReader::Progress::NeedMore);
  EXPECT_EQ(accepted.feed("\r\n\r\n"), ConnectResponseReader::Progress::Complete);
  ConnectResponseReader refused;
  EXPECT_EQ(refused.feed(big), ConnectResponseReader::Progress::NeedMore);
  EXPECT_EQ(refused.feed("b"), ConnectResponseReader::Progress::TooLarge);
}

TEST(Socks5Bytes, RequestsAndReplies) {
  EXPECT_EQ(socks5::greeting(false), std::string("\x05\x01\x00", 3));
  EXPECT_EQ(socks5::auth_request("", "p").error(), "invalid auth username");
  EXPECT_EQ(socks5::auth_request("u", std::string(256, 'p')).error(), "invalid auth password");
  EXPECT_EQ(*socks5::connect_request(std::string("ex.com"), 443), std::string("\x05\x01\x00\x03\x06" "ex.com\x01\xbb", 13));
  EXPECT_EQ(*socks5::connect_request(socks5::Ipv4{{127, 0, 0, 1}}, 80), std::string("\x05\x01\x00\x01\x7f\x00\x00\x01\x00\x50", 10));
  EXPECT_EQ(socks5::check_reply_head({5, 5, 0, 1}).error(), "connection refused");
  EXPECT_EQ(*socks5::check_reply_head({5, 0, 0, 4}), 18u);
  EXPECT_EQ(socks5::check_method({5, 0xFF}, true).error(), "no acceptable auth methods");
}

}  // namespace
}  // namespace qv::net
