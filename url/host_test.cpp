/*
 * Table-driven checks of parse_host for IPv4 number forms, IPv6 compression with embedded IPv4,
 * and opaque hosts, plus direct checks of domain_to_ascii. Each table pairs an input with its
 * expected serialisation, and an empty expectation marks a case that must fail. The helper reports
 * an unexpected success with the produced host and an unexpected failure with describe() of the
 * error. The last test compares the ASCII fast path against the ICU path for the same domains.
 */
#include <gtest/gtest.h>

#include <string>

#include "url/url.h"

namespace url {
namespace {

// Both views point at string literals in the test tables, so they stay valid for the whole test.
struct HostCase {
  std::string_view input;
  std::string_view expected;  // empty: failure
};

// Walks the half-open range [begin, end) and parses each input with the given opaque flag.
void expect_hosts(const HostCase* begin, const HostCase* end, bool is_opaque) {
  for (const HostCase* c = begin; c != end; ++c) {
    auto host = parse_host(c->input, is_opaque);
    if (c->expected.empty()) {
      // gtest evaluates the streamed message only when the expectation fails, so *host is read
      // only when host.ok() is true.
      EXPECT_FALSE(host.ok()) << c->input << " gave " << *host;
    } else if (!host.ok()) {
      ADD_FAILURE() << c->input << " failed with " << describe(host.error());
    } else {
      EXPECT_EQ(*host, c->expected) << c->input;
    }
  }
}

TEST(HostParserTest, Ipv4NumberForms) {
  const HostCase cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"0300.0250.0.1", "192.168.0.1"},
      {"0X7F.0.0.0X1", "127.0.0.1"},
      {"4294967295", "255.255.255.255"},
      {"1.2.65535", "1.2.255.255"},
      {"1.2.3.4.", "1.2.3.4"},
      {"0x", "0.0.0.0"},
      {"00", "0.0.0.0"},
      {"999999999999999999999999", ""},  // saturates, then fails
      {"4294967296", ""},
      {"1.2.65536", ""},
      {"256.0.0.1", ""},
      {"1.2.3.09", ""},
      {"1.2.3.4.5", ""},
      {"foo.1", ""},
      {"foo.0x1", ""},
      {"1..2", ""},
      {"0x1g", "0x1g"},  // not a number, so a domain
      {"1.2.3.4.x", "1.2.3.4.x"},
  };
  expect_hosts(std::begin(cases), std::end(cases), false);
}

TEST(HostParserTest, Ipv6CompressionAndEmbeddedIpv4) {
  const HostCase cases[] = {
      {"[::]", "[::]"},
      {"[::1]", "[::1]"},
      {"[1::]", "[1::]"},
      {"[0:0:1:0:0:0:0:0]", "[0:0:1::]"},
      {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},       // the longest run
      {"[1:0:0:2:0:0:3:4]", "[1::2:0:0:3:4]"},     // the first of equal runs
      {"[1:0:2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},  // a single zero stays
      {"[ABCD::EF]", "[abcd::ef]"},
      {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
      {"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]"},
      {"[1:2:3:4:5:6:7:1.2.3.4]", ""},
      {"[1:2:3:4:5:6:7:8:9]", ""},
      {"[1:2:3:4:5:6:7]", ""},
      {"[1::2::3]", ""},
      {"[:1]", ""},
      {"[1:]", ""},
      {"[12345::]", ""},
      {"[::1.2.3]", ""},
      {"[::01.2.3.4]", ""},
      {"[::1.2.3.256]", ""},
      {"[::1", ""},
      {"[]", ""},
  };
  expect_hosts(std::begin(cases), std::end(cases), false);
}

// "[::1]" still parses as IPv6, because the bracket check comes before the opaque branch. '%' is
// not forbidden in opaque hosts, so "a%20b" survives unchanged.
TEST(HostParserTest, OpaqueHostsKeepCaseAndEncodeOnlyControlsAndNonAscii) {
  const HostCase cases[] = {
      {"ExAmple", "ExAmple"},
      {"a%20b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
      {"a\x7F", "a%7F"},
      {"1.2.3.256", "1.2.3.256"},
      {"[::1]", "[::1]"},
      {"a b", ""},
      {"a^b", ""},
      {"a|b", ""},
  };
  expect_hosts(std::begin(cases), std::end(cases), true);
}

// "a_b.-x-.ab--c" passes non-strict because hyphen errors are masked and no STD3 rules apply.
// Strict mode rejects the underscore.
TEST(DomainToAsciiTest, MapsValidatesAndFallsBackForAscii) {
  struct Case {
    std::string_view input;
    bool be_strict;
    std::string_view expected;  // empty: failure
  };
  const Case cases[] = {
      {"EXAMPLE.com", false, "example.com"},
      {"xn--zca", false, "xn--zca"},
      {"XN--ZCA.de", false, "xn--zca.de"},
      {"xn--a", false, "xn--a"},  // invalid Punycode, kept as ASCII
      {"fa\xC3\x9F.de", false, "xn--fa-hia.de"},
      {"FA\xC3\x9F.de", false, "xn--fa-hia.de"},
      {"\xE2\x80\x8D.example", false, ""},  // CheckJoiners
      {"a_b.-x-.ab--c", false, "a_b.-x-.ab--c"},
      {"a_b", true, ""},  // STD3 rules when strict
      {"a.b", true, "a.b"},
      {"", false, ""},
      {"a<b", false, ""},
      {"xn--zca.\xC3\xA9<", false, ""},
  };
  for (const Case& c : cases) {
    auto ascii = domain_to_ascii(c.input, c.be_strict);
    if (c.expected.empty()) {
      EXPECT_FALSE(ascii.ok()) << c.input << " gave " << *ascii;
    } else if (!ascii.ok()) {
      ADD_FAILURE() << c.input << " failed with " << describe(ascii.error());
    } else {
      EXPECT_EQ(*ascii, c.expected) << c.input;
    }
  }
}

// Plain ASCII domains skip ICU; a soft hyphen (ignored by UTS #46) forces the ICU path for the
// same domain, and both must agree.
TEST(DomainToAsciiTest, AsciiFastPathAgreesWithUts46) {
  // The last domain has a 66-byte first label, above the DNS limit of 63, so it tests that length
  // errors are masked on both paths in non-strict mode. "x..y" likewise has an empty label, and
  // "-lead.trail-" leading and trailing hyphens.
  const std::string_view domains[] = {
      "Example.COM",
      "a-b.c",
      "-lead.trail-",
      "ab--cd",
      "x..y",
      "trailing.",
      "under_score",
      "0day.1x",
      "a.b.c.d.e.f.g.h",
      std::string_view("L123456789012345678901234567890123456789"
                       "01234567890123456789012345.com"),
  };
  for (std::string_view domain : domains) {
    auto fast = domain_to_ascii(domain, false);
    auto through_icu = domain_to_ascii("\xC2\xAD" + std::string(domain), false);
    // ASSERT stops the test at the first domain where either path fails, before the results are
    // compared.
    ASSERT_TRUE(fast.ok()) << domain;
    ASSERT_TRUE(through_icu.ok()) << domain;
    EXPECT_EQ(*fast, *through_icu) << domain;
  }
}

}  // namespace
}  // namespace url
