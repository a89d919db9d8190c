/*
 * Drops repeated conversation lines and keeps, per lowercased conversation name, the newest mark
 * from which missed history can be asked for. take does both for an incoming line: it checks the
 * line's hash against the recent ones, then moves the mark and saves when enough time has passed.
 * after_reference turns the mark into the words of a history request. seen_history hands out the
 * one shared object and swaps its contents when the profile's path changes.
 */
#include "client/seen_history.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "client/client_state.h"
#include "config/profile.h"

namespace {

constexpr char16_t kFileSuffix[] = u".history";

QStringView tag_value(const ChatEvent& event, QStringView key) {
  for (const EventTag& tag : event.tags)
    if (tag.first == key) return tag.second;
  return {};
}

// A msgid the file can hold on its line: one with a tab or a line break (which an escaped tag
// value may carry) is not kept, and the time stands in for it.
bool storable(QStringView msgid) {
  return std::none_of(msgid.begin(), msgid.end(), [](QChar c) { return c.unicode() < 0x20; });
}

std::int64_t ms_of(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// What tells the line from any other of its conversation, 0 for a line that has nothing sound
// to be told by (no msgid, no server time).
std::size_t key_of(const ChatEvent& event, QStringView msgid) {
  // The seeds keep the hashes of different fields apart. A result of 0 means "cannot be told
  // apart", so take lets such a line through without remembering it.
  if (!msgid.isEmpty()) return qHash(msgid, 1);
  if (!event.has(EVENT_SERVER_TIME)) return 0;
  const std::size_t said = qHash(event.source.nick, 2) ^ (qHash(event.text, 3) * 31);
  return said ^ qHash(static_cast<qint64>(ms_of(event.time)), 4) ^ static_cast<std::size_t>(event.kind);
}

QString profile_history_path() {
  const QString file = QString::fromUtf16(client_state().profile_file) + QString::fromUtf16(kFileSuffix);
  char16_t path[kProfilePathSize];
  const std::u16string name = file.toStdU16String();
  // With no profile file the name is the suffix alone, 8 characters, and the empty path returned
  // makes load and save do nothing on disk.
  if (file.size() <= static_cast<qsizetype>(std::size(kFileSuffix) - 1) || program_dir_path(name.c_str(), path) != 0) return {};
  return QString::fromUtf16(path);
}

}  // namespace

SeenHistory::Conversation* SeenHistory::conversation_of(QStringView name) {
  const QString key = name.toString().toLower();
  auto found = conversations_.find(key);
  // Elements of an unordered_map stay in place when it grows, so the pointer holds until the map
  // is cleared.
  if (found != conversations_.end()) return &found->second;
  if (conversations_.size() >= kMostConversationsKept) return nullptr;
  return &conversations_[key];
}

void SeenHistory::load(const QString& path) {
  conversations_.clear();
  // Set before the file is opened, so that a profile without a history file yet still gets one at
  // the next save.
  path_ = path;
  changed_ = false;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&file);
  // conversation TAB msgid TAB milliseconds; a line that reads otherwise is passed over.
  for (QString line; in.readLineInto(&line) && conversations_.size() < kMostConversationsKept;) {
    // split keeps empty fields: a mark without a msgid, "#c", tab, tab, "5000", still gives three.
    const QStringList fields = line.split(u'\t');
    bool number = false;
    const std::int64_t ms = fields.size() == 3 ? fields[2].toLongLong(&number) : 0;
    if (!number || fields[0].isEmpty()) continue;
    conversations_[fields[0].toLower()].mark = Mark{fields[1], ms};
  }
}

bool SeenHistory::save() {
  if (!changed_ || path_.isEmpty()) return true;
  // QSaveFile replaces the old file only in commit, so a failed write leaves the previous marks on
  // disk. changed_ then stays set and a later save tries again.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QTextStream out(&file);
  for (const auto& [name, conversation] : conversations_)
    if (conversation.mark.ms != 0 || !conversation.mark.msgid.isEmpty())
      out << name << u'\t' << conversation.mark.msgid << u'\t' << conversation.mark.ms << u'\n';
  // The stream buffers its text; what is not flushed before commit would be missing from the file.
  out.flush();
  changed_ = !file.commit();
  return !changed_;
}

void SeenHistory::save_when_due() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_saved_ < kSaveInterval) return;
  // Advanced even when the save fails, so a file that cannot be written is tried once an interval,
  // not at each line.
  last_saved_ = now;
  save();
}

void SeenHistory::close() {
  save();
  conversations_.clear();
  path_.clear();
  changed_ = false;
}

bool SeenHistory::take(const ChatEvent& event) {
  QStringView msgid = tag_value(event, u"msgid");
  const std::size_t key = key_of(event, msgid);
  if (key == 0) return true;
  Conversation* conversation = conversation_of(event.conversation);
  if (conversation == nullptr) return true;
  if (!conversation->keys.insert(key).second) return false;
  conversation->order.push_back(key);
  // order and keys hold the same hashes: the 513th line pushes out the oldest from both.
  if (conversation->order.size() > kRecentLinesKept) {
    conversation->keys.erase(conversation->order.front());
    conversation->order.pop_front();
  }
  const std::int64_t ms = ms_of(event.time);
  // Older lines, as a history answer brings them, leave the mark alone. At an equal time the later
  // arrival takes it.
  if (ms < conversation->mark.ms) return true;
  if (!storable(msgid)) msgid = {};
  conversation->mark = Mark{msgid.toString(), ms};
  changed_ = true;
  save_when_due();
  return true;
}

QString SeenHistory::after_reference(QStringView name) const {
  const auto found = conversations_.find(name.toString().toLower());
  if (found == conversations_.end()) return {};
  const Mark& mark = found->second.mark;
  // The msgid comes first as the exact reference. Without one, a mark of 1500 ms gives
  // "timestamp=1970-01-01T00:00:01.500Z".
  if (!mark.msgid.isEmpty()) return QStringLiteral("msgid=") + mark.msgid;
  if (mark.ms == 0) return {};
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(mark.ms, Qt::UTC);
  return QStringLiteral("timestamp=") + time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

SeenHistory& seen_history() {
  static SeenHistory history;
  const QString path = profile_history_path();
  if (path != history.path()) {
    // save still writes to the old path; load then clears the marks and takes the new path, so the
    // order matters.
    history.save();
    history.load(path);
  }
  return history;
}
