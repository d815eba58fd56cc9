#pragma once

#include <cstddef>

// The unit tests are linked with malloc, calloc, realloc and free wrapped
// (ld's --wrap) in the code under test, so that a test can count the blocks
// that code holds and make one of its allocations fail.
namespace allocations {

// Blocks allocated and not yet freed.
long live();
// Bytes asked for by every allocation granted so far.
unsigned long long requested();
// Makes an allocation fail, as when memory has run out: the next one, or
// the one after `allowed` more have been granted.
void failNext(int allowed = 0);
// From here on, until called with an empty arena, hands out each block that
// malloc is asked for from the end of `arena` downward, right below the one
// before and with no header, as some allocators place them; free leaves them.
void placeDownward(char* arena, std::size_t size);
// Limits this process's address space to what it holds now and `spare` bytes
// more, so that the system refuses any larger array; for a death test's child.
void leaveLittleAddressSpace(std::size_t spare);

}  // namespace allocations
