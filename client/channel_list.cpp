#include "client/channel_list.h"

#include "platform/shown_text.h"

namespace {

// Splits off the first word of text (blanks before it skipped); text is left after the word and
// the one blank that ended it.
QStringView next_word(QStringView& text) {
  while (text.startsWith(u' ')) text = text.sliced(1);
  const qsizetype blank = text.indexOf(u' ');
  const QStringView word = blank < 0 ? text : text.first(blank);
  text = blank < 0 ? QStringView() : text.sliced(blank + 1);
  return word;
}

// The trailing text of a reply ("me LIST :Output too large" -> "Output too large"), or its last
// word when it has none.
QStringView reason_of(QStringView rest) {
  const qsizetype colon = rest.indexOf(QStringLiteral(" :"));
  if (colon >= 0) return rest.sliced(colon + 2);
  const qsizetype blank = rest.lastIndexOf(u' ');
  return blank < 0 ? rest : rest.sliced(blank + 1);
}

// The command a reply is about: its word after the own nick ("me LIST :..." -> "LIST").
bool is_about_list(QStringView rest) {
  next_word(rest);
  return next_word(rest).compare(u"LIST", Qt::CaseInsensitive) == 0;
}

enum class Reply { None, Start, Entry, End, CutShort, Refusal };

Reply reply_of(QLatin1StringView command, QStringView rest) {
  if (command == "321") return Reply::Start;
  if (command == "322") return Reply::Entry;
  if (command == "323") return Reply::End;
  if (command == "416") return Reply::CutShort;
  if (command == "481") return Reply::Refusal;
  if ((command == "263" || command == "421") && is_about_list(rest)) return Reply::Refusal;
  return Reply::None;
}

}  // namespace

void ChannelListing::ask() {
  drop();
  not_kept_ = 0;
  ++answers_awaited_;
  finished_ = false;
  keeping_ = true;
  emit started();
}

void ChannelListing::drop() {
  channels_.clear();
  channels_.shrink_to_fit();
  keeping_ = false;
}

void ChannelListing::abandon() {
  if (!pending()) return;
  answers_awaited_ = 0;
  end();
}

void ChannelListing::answer_ended() {
  if (--answers_awaited_ == 0) {
    end();
    return;
  }
  // The channels so far answered an earlier LIST; the next answer is the one asked for last.
  const bool keeping = keeping_;
  drop();
  not_kept_ = 0;
  keeping_ = keeping;
  emit started();
}

void ChannelListing::end() {
  finished_ = true;
  emit ended();
}

// me #channel 12 :topic   (the rest of a 322)
void ChannelListing::add(QStringView rest) {
  next_word(rest);
  const QStringView name = next_word(rest);
  const QStringView users = next_word(rest);
  if (name.isEmpty() || !keeping_) return;
  if (channels_.size() >= kMostListedChannels) {
    ++not_kept_;
    return;
  }
  while (rest.startsWith(u' ')) rest = rest.sliced(1);
  if (rest.startsWith(u':')) rest = rest.sliced(1);
  ListedChannel channel;
  channel.name = name.toString();
  channel.shown_name = shown_outside_text(channel.name);
  channel.users = users.toInt();
  channel.topic = shown_outside_text(rest.toString());
  channels_.push_back(std::move(channel));
  emit arrived();
}

bool ChannelListing::take(const IncomingMessage& message) {
  if (!pending()) return false;
  const QStringView rest = message.wide[message.count - 1];
  switch (reply_of(QLatin1StringView(message.command), rest)) {
    case Reply::None: return false;
    case Reply::Start: break;
    case Reply::Entry: add(rest); break;
    case Reply::End: answer_ended(); break;
    // The 323 that follows ends the list.
    case Reply::CutShort: emit cut_short(reason_of(rest).toString()); break;
    case Reply::Refusal:
      emit refused(reason_of(rest).toString());
      answer_ended();
      break;
  }
  return true;
}

ChannelListing& channel_listing() {
  static ChannelListing listing;
  return listing;
}
