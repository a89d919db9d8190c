// Formatting codes of outside text: the visible text and its style spans, stripping, and the
// isolation of pieces that could reorder their neighbours.
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "fuzz/findings.h"
#include "platform/irc_format.h"
#include "platform/readable_colour.h"
#include "platform/text_isolation.h"

namespace tarnwick::fuzz {

namespace {

constexpr Colour kViewBackground = 0xFFFFFF;
constexpr TextStyle kBase{0x000080, kNoBackground, 0};

// A byte below 0x80 is that character, so a captured line reads as itself; a byte from 0x80 up
// joins the next byte into any UTF-16 code unit (separators, direction controls, surrogates).
std::u16string text_of(Input input) {
  std::u16string text;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::uint8_t byte = input[i];
    if (byte < 0x80 || i + 1 == input.size()) {
      text.push_back(byte);
      continue;
    }
    text.push_back(static_cast<char16_t>((byte & 0x7F) << 8 | input[++i]));
  }
  return text;
}

bool shows_as_itself(char16_t c) {
  const bool control = (c < 0x20 && c != u'\t') || c == 0x7F || c == 0x85;
  return !control && c != 0x2028 && c != 0x2029;
}

void check_spans(const FormattedText &parsed, Findings &findings) {
  if (!findings.expect(parsed.text.empty() == parsed.spans.empty(), "spans without text")) return;
  if (parsed.spans.empty()) return;
  findings.expect(parsed.spans.front().start == 0, "the first span does not start at 0");
  for (std::size_t i = 0; i < parsed.spans.size(); ++i) {
    const StyleSpan &span = parsed.spans[i];
    findings.expect(span.start < parsed.text.size(), "a span starts past the text");
    if (i > 0) {
      findings.expect(span.start > parsed.spans[i - 1].start, "spans out of order or empty");
      findings.expect(span.style != parsed.spans[i - 1].style, "neighbouring spans alike");
    }
    if (span.style.background == kNoBackground)
      findings.expect(contrast_ratio(span.style.colour, kViewBackground) >= kNearlyBackgroundRatio,
                      "a foreground that cannot be seen on the view");
  }
}

void check_isolation(std::u16string_view text, Findings &findings) {
  const std::u16string isolated = isolate_outside_text(text);
  if (!may_reorder(text)) {
    findings.expect(isolated == text, "text that cannot reorder was changed");
    return;
  }
  int open = 0;
  for (std::size_t i = 0; i < isolated.size(); ++i) {
    if (isolated[i] >= 0x2066 && isolated[i] <= 0x2068) ++open;
    if (isolated[i] != 0x2069) continue;
    --open;
    // The wrapper opens first and must close last: nothing inside may close it.
    if (!findings.expect(open > 0 || i + 1 == isolated.size(), "the wrapper closes early")) return;
  }
  findings.expect(open == 0, "an isolate is left open");
}

}  // namespace

std::string check_irc_format(Input input) {
  Findings findings;
  const std::u16string text = text_of(input);
  const FormattedText parsed = parse_irc_formatting(text, kBase, kViewBackground);
  findings.expect(parsed.text == strip_irc_formatting(text), "stripping and parsing disagree");
  findings.expect(parsed.text.size() <= text.size(), "the visible text grew");
  for (char16_t c : parsed.text)
    if (!findings.expect(shows_as_itself(c), "a code, control or separator is visible")) break;
  if (is_plain_text(text)) {
    findings.expect(parsed.text == text, "plain text was changed");
    findings.expect(parsed.spans.size() == (text.empty() ? 0u : 1u) &&
                        (text.empty() || parsed.spans[0].style == kBase),
                    "plain text is not one span in the base style");
  }
  check_spans(parsed, findings);
  check_isolation(parsed.text, findings);
  return findings.fault();
}

}  // namespace tarnwick::fuzz
