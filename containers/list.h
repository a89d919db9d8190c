/* Ordered list of fixed-size elements, each kept as its own heap copy behind a growable slot
 * array. The list owns the copies; pointers it hands out stay valid until that element is
 * removed or the list is destroyed (moving slots never moves elements).
 * Results: 0 or a count on success, -1 (or NULL) on failure; a failed call changes nothing. */
#ifndef TARNWICK_CONTAINERS_LIST_H
#define TARNWICK_CONTAINERS_LIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Qt defines "slots" as a macro; keep it away from the field of that name for callers that include
 * Qt headers first. */
#ifdef slots
#pragma push_macro("slots")
#undef slots
#define TARNWICK_LIST_RESTORE_SLOTS
#endif

typedef struct list_t {
  int32_t count;        /* elements in use */
  int32_t element_size; /* bytes per element, fixed by list_init */
  int32_t capacity;     /* slots allocated: 1024 * 2^k */
  void **slots;         /* slot i points to element i */
} list_t;

#ifdef TARNWICK_LIST_RESTORE_SLOTS
#pragma pop_macro("slots")
#undef TARNWICK_LIST_RESTORE_SLOTS
#endif

/* Zeroes the record and allocates 1024 slots. 0, or -1 when element_size is not positive or the
 * slots cannot be allocated (the record is left zeroed). */
int list_init(list_t *list, int element_size);
/* Frees every element and the slot array, then zeroes the record. */
void list_destroy(list_t *list);
/* Inserts a copy of element at index (0..count). Returns the stored copy, or NULL when the index
 * is out of range, the list is full at its 268435456-element limit, or memory runs out. */
void *list_add_index(list_t *list, int index, const void *element);
/* Appends a copy of element; as list_add_index at index count. */
void *list_add(list_t *list, const void *element);
/* Index of the first element whose bytes equal key's, else -1. */
int list_get(const list_t *list, const void *key);
/* The stored element at index, or NULL when out of range. Copies it to out when out is not NULL
 * and out_size >= element_size (a smaller out is ignored without error). */
void *list_get_index(const list_t *list, int index, void *out, int out_size);
/* Copies out as list_get_index, then removes and frees the element. 0, or -1 when out of range. */
int list_remove_index(list_t *list, int index, void *out, int out_size);
/* Removes the first element equal to key. 0, or -1 when there is none. */
int list_remove(list_t *list, const void *key);
/* Number of elements. */
int list_size(const list_t *list);
/* Stores in *out a new block with copies of all elements in order; returns count, or -1 on
 * allocation failure. The block belongs to the caller: free it with list_array_destroy. */
int list_array_data(const list_t *list, void **out);
/* Stores in *out a new block of count pointers to the stored elements (no copies); returns count,
 * or -1 on allocation failure. Free it with list_array_destroy. */
int list_array_references(const list_t *list, void **out);
/* Frees a block made by list_array_data or list_array_references. */
void list_array_destroy(void *block);

#ifdef __cplusplus
}
#endif

#endif
