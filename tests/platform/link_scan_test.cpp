/*
 * Checks that the link scan returns exactly the web and mail addresses in a text, as half-open
 * ranges of UTF-16 units. A table of texts runs through one parameterized test, which turns the
 * ranges back into text and compares them in order. Separate tests ask for the link at a single
 * offset, tell links with a scheme from those that start with www, and fill a text with long runs
 * of near-addresses.
 */
#include "platform/link_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LinkCase {
  const char* name;
  std::u16string text;
  std::vector<std::u16string> links;
};

std::vector<std::u16string> link_texts(const std::u16string& text) {
  std::vector<std::u16string> found;
  // Since substr takes a length and not an end, the range is turned into end - start: {2, 9}
  // yields seven units.
  for (LinkRange link : find_links(text))
    found.push_back(text.substr(link.start, link.end - link.start));
  return found;
}

class LinkScanCases : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkScanCases, FindsExactlyTheWebAndMailAddresses) {
  EXPECT_EQ(link_texts(GetParam().text), GetParam().links);
}

const LinkCase link_cases[] = {
    {"http", u"see http://example.org/a?b=c now", {u"http://example.org/a?b=c"}},
    {"https_upper_case", u"HTTPS://Example.org", {u"HTTPS://Example.org"}},
    {"ftp", u"ftp://files.example.org/x.tgz", {u"ftp://files.example.org/x.tgz"}},
    {"mailto", u"write mailto:bob@example.org.", {u"mailto:bob@example.org"}},
    {"www", u"go to www.example.org, then", {u"www.example.org"}},
    {"two_links", u"http://a.b www.c.d", {u"http://a.b", u"www.c.d"}},
    {"sentence_punctuation_trimmed", u"(see http://a.b/c)!", {u"http://a.b/c"}},
    {"balanced_parentheses_kept", u"http://w.org/A_(b)", {u"http://w.org/A_(b)"}},
    {"angle_brackets_end", u"<http://a.b/c>", {u"http://a.b/c"}},
    {"quotes_end", u"\"www.a.b\"", {u"www.a.b"}},
    {"after_colon", u"link:http://a.b", {u"http://a.b"}},
    {"scheme_alone_is_no_link", u"http:// and www. and mailto:", {}},
    {"bare_mail_address", u"bob@example.org", {}},
    {"bare_host_name", u"example.org a.b", {}},
    {"file_scheme", u"file:///etc/passwd", {}},
    {"custom_scheme", u"irc://x.y javascript:alert(1)", {}},
    {"inside_a_word", u"xhttp://a.b mywww.a.b", {}},
    {"www_inside_link_once", u"http://www.a.b", {u"http://www.a.b"}},
    {"stops_at_line_break", u"www.a.b\r\nnext", {u"www.a.b"}},
    {"non_ascii_path", u"http://a.b/\u00e9t\u00e9 x", {u"http://a.b/\u00e9t\u00e9"}},
    {"stops_at_ideographic_space", u"www.a.b\u3000x", {u"www.a.b"}},
    {"empty", u"", {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LinkScanCases, ::testing::ValuesIn(link_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkScan, FindLinkAtCoversOnlyTheLinkOnItsLine) {
  std::u16string text = u"a www.x.y b\r\nhttp://q.r";
  EXPECT_EQ(find_link_at(text, 2), (LinkRange{2, 9}));
  EXPECT_EQ(find_link_at(text, 8), (LinkRange{2, 9}));
  EXPECT_EQ(find_link_at(text, 9), (LinkRange{}));
  EXPECT_EQ(find_link_at(text, 11), (LinkRange{}));  // the '\r'
  EXPECT_EQ(find_link_at(text, 13), (LinkRange{13, 23}));
  EXPECT_EQ(find_link_at(text, 99), (LinkRange{}));
}

TEST(LinkScan, SchemeTellsWebAddressFromWww) {
  EXPECT_TRUE(link_has_scheme(u"HTTP://a.b"));
  EXPECT_TRUE(link_has_scheme(u"mailto:a@b.c"));
  EXPECT_FALSE(link_has_scheme(u"www.a.b"));
}

// Near-addresses in bulk, the text a hostile line fills a view with: none is a link, and a real
// link after them is still found. (The scan's linear cost is measured by bench/view.)
TEST(LinkScan, HostileNearAddressesAreNoLinks) {
  for (std::u16string_view piece : {std::u16string_view(u"a@b.c"), std::u16string_view(u"a.b"),
                                    std::u16string_view(u"wwww."), std::u16string_view(u"http:/")}) {
    std::u16string text;
    while (text.size() < 64 * 1024)
      text += piece;
    EXPECT_TRUE(find_links(text).empty());
    text += u" www.end.org";
    // Asserted, because front() on an empty vector is undefined.
    ASSERT_EQ(find_links(text).size(), 1u);
    EXPECT_EQ(find_links(text).front().end, text.size());
  }
}

} // namespace
