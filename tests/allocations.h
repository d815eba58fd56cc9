#pragma once

#include <cstddef>

// This test program replaces the global operator new and delete so that a
// test can count the blocks in use and make an allocation fail.
namespace allocations {

// Blocks allocated and not yet freed.
long live();
// Makes the next allocation fail, as when memory has run out.
void failNext();
// Limits this process's address space to what it holds now and `spare` bytes
// more, so that the system refuses any larger array; for a death test's child.
void leaveLittleAddressSpace(std::size_t spare);

}  // namespace allocations
