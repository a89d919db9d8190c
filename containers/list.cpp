/*
 * Keeps an ordered list of fixed-size records as an array of pointers, each to a heap copy owned
 * by the list. Inserting and removing shift the pointers and not the records, so an element's
 * address stays valid until it is removed or the list is destroyed, even when the slot array is
 * reallocated. The array doubles when full and halves when sparse. No function takes a lock, so
 * threads that share a list must take turns.
 */
#include "containers/list.h"

#include <cstdlib>
#include <cstring>

namespace {

// The slot array starts at, and never shrinks below, this many slots.
constexpr int32_t kMinSlots = 1024;
// Doubling stops here: one more doubling would need a slot array of more than 2 GiB.
constexpr int32_t kMaxSlots = 268435456;

// The old array is freed after the new one is filled, so a failure leaves the list as it was.
// slot_count must be at least count, which both callers ensure.
int list_resize_slots(list_t *list, int32_t slot_count) {
  auto *slots = static_cast<void **>(std::malloc(sizeof(void *) * static_cast<size_t>(slot_count)));
  if (slots == nullptr) return -1;
  if (list->count > 0) std::memcpy(slots, list->slots, sizeof(void *) * static_cast<size_t>(list->count));
  std::free(static_cast<void *>(list->slots));
  list->slots = slots;
  list->capacity = slot_count;
  return 0;
}

bool index_in_use(const list_t *list, int index) { return index >= 0 && index < list->count; }

// A null or too small out is skipped without an error; list_get_index still returns the element.
void copy_out(const list_t *list, const void *element, void *out, int out_size) {
  if (out != nullptr && out_size >= list->element_size) std::memcpy(out, element, static_cast<size_t>(list->element_size));
}

// Keeps at least kMinSlots free after halving, so add/remove at a boundary does not thrash.
void shrink_if_sparse(list_t *list) {
  // With 4096 slots this halves at 1024 elements or fewer (2048 >= 1024 + 1024); with 2048 slots,
  // just when the list is empty.
  if (list->capacity > kMinSlots && list->capacity / 2 >= list->count + kMinSlots) {
    list_resize_slots(list, list->capacity / 2);  // on failure the larger array simply stays
  }
}

}  // namespace

extern "C" {

int list_init(list_t *list, int element_size) {
  // Zeroing before the checks makes list_destroy harmless after a failed init.
  std::memset(list, 0, sizeof *list);
  if (element_size <= 0) return -1;
  list->slots = static_cast<void **>(std::malloc(sizeof(void *) * kMinSlots));
  if (list->slots == nullptr) return -1;
  list->capacity = kMinSlots;
  list->element_size = element_size;
  return 0;
}

void list_destroy(list_t *list) {
  for (int32_t i = 0; i < list->count; ++i) std::free(list->slots[i]);
  std::free(static_cast<void *>(list->slots));
  std::memset(list, 0, sizeof *list);
}

void *list_add_index(list_t *list, int index, const void *element) {
  // An index equal to count appends. The slots test refuses a list that was destroyed or whose
  // init failed.
  if (index < 0 || index > list->count || element == nullptr || list->slots == nullptr) return nullptr;
  if (list->count == list->capacity && list->capacity >= kMaxSlots) return nullptr;
  // The copy is allocated before the array grows and the count changes last, so a failure on the
  // way leaves the elements unchanged.
  void *copy = std::malloc(static_cast<size_t>(list->element_size));
  if (copy == nullptr) return nullptr;
  if (list->count == list->capacity && list_resize_slots(list, list->capacity * 2) != 0) {
    std::free(copy);
    return nullptr;
  }
  std::memcpy(copy, element, static_cast<size_t>(list->element_size));
  // Inserting at index 1 of 3 moves the pointers in slots 1 and 2 to slots 2 and 3; appending
  // moves none.
  std::memmove(list->slots + index + 1, list->slots + index,
               sizeof(void *) * static_cast<size_t>(list->count - index));
  list->slots[index] = copy;
  ++list->count;
  return copy;
}

void *list_add(list_t *list, const void *element) { return list_add_index(list, list->count, element); }

// Finds the first element whose bytes all match. Padding inside a struct counts too, so such
// records should be zeroed before they are filled.
int list_get(const list_t *list, const void *key) {
  if (key == nullptr) return -1;
  for (int32_t i = 0; i < list->count; ++i) {
    if (std::memcmp(list->slots[i], key, static_cast<size_t>(list->element_size)) == 0) return i;
  }
  return -1;
}

void *list_get_index(const list_t *list, int index, void *out, int out_size) {
  if (!index_in_use(list, index)) return nullptr;
  copy_out(list, list->slots[index], out, out_size);
  return list->slots[index];
}

int list_remove_index(list_t *list, int index, void *out, int out_size) {
  // The bytes are copied to out before the element is freed; pointers to it obtained earlier
  // dangle afterwards.
  void *element = list_get_index(list, index, out, out_size);
  if (element == nullptr) return -1;
  std::free(element);
  std::memmove(list->slots + index, list->slots + index + 1,
               sizeof(void *) * static_cast<size_t>(list->count - index - 1));
  --list->count;
  shrink_if_sparse(list);
  return 0;
}

int list_remove(list_t *list, const void *key) {
  int index = list_get(list, key);
  return index < 0 ? -1 : list_remove_index(list, index, nullptr, 0);
}

int list_size(const list_t *list) { return list->count; }

int list_array_data(const list_t *list, void **out) {
  const size_t element_size = static_cast<size_t>(list->element_size);
  // One byte at least, so an empty list still yields a block the caller can free.
  auto *block = static_cast<char *>(std::malloc(element_size * static_cast<size_t>(list->count) + 1));
  if (block == nullptr) return -1;
  // Element i lands at element_size * i, so the block stays valid whatever later happens to the
  // list.
  for (int32_t i = 0; i < list->count; ++i) std::memcpy(block + element_size * i, list->slots[i], element_size);
  *out = block;
  return list->count;
}

// The block is the caller's, but the elements it points to still belong to the list: free the
// block alone, and drop a pointer once its element is removed.
int list_array_references(const list_t *list, void **out) {
  auto *block = static_cast<void **>(std::malloc(sizeof(void *) * (static_cast<size_t>(list->count) + 1)));
  if (block == nullptr) return -1;
  if (list->count > 0) std::memcpy(block, list->slots, sizeof(void *) * static_cast<size_t>(list->count));
  *out = block;
  return list->count;
}

void list_array_destroy(void *block) { std::free(block); }

}  // extern "C"
