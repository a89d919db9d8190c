// The string table.
#include "resources/resources.h"

#include <array>

#include "resources/table_lookup.h"

namespace {

struct StringEntry {
  int id;
  const char* text;
};

constexpr std::array kStrings{
    StringEntry{IDS_APP_NAME, "Tarnwick"}, StringEntry{IDS_CLASS_NAME, "tarnwick"},
    StringEntry{IDS_DISCONNECT, "Disconnect"}, StringEntry{IDS_OPTIONS, "Options"},
    StringEntry{IDS_OK, "OK"},             StringEntry{IDS_CANCEL, "Cancel"},
    StringEntry{IDS_CONNECT, "Connect"},   StringEntry{IDS_NEW, "New"},
    StringEntry{IDS_REMOVE, "Remove"},     StringEntry{IDS_EXIT, "Exit"},
    StringEntry{IDS_LAUNCH, "Launch"},     StringEntry{IDS_EDIT, "Edit"},
};

}  // namespace

const char* resource_string(int id) {
  const auto* found = find_by_id(kStrings, id);
  return found ? found->text : nullptr;
}
