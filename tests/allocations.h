#pragma once

// This test program replaces the global operator new and delete so that a
// test can count the blocks in use and make an allocation fail.
namespace allocations {

// Blocks allocated and not yet freed.
long live();
// Makes the next allocation fail, as when memory has run out.
void failNext();

}  // namespace allocations
