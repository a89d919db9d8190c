// Look-up of a table row by its id field; the tables are small, so a linear search serves.
#pragma once

#include <algorithm>
#include <iterator>

template <typename Table>
auto find_by_id(const Table& table, int id) -> decltype(&*std::begin(table)) {
  const auto found = std::find_if(std::begin(table), std::end(table),
                                  [id](const auto& row) { return row.id == id; });
  return found == std::end(table) ? nullptr : &*found;
}
