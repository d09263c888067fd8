// scratch_text: ScratchText, the 1024-byte bump area for texts that live
// only until the end of the current statement.
#pragma once

#include <cstddef>

inline constexpr std::size_t kScratchTextSize = 1024;

// n bytes of ScratchText, or null after writing "String space exhausted.\n"
// (at most 1023 bytes are granted between two resets).
char* scratch_alloc(std::size_t n);

// Empties ScratchText; every text handed out before is dead afterwards.
void scratch_reset();

// Copies at most max_len bytes of text (stopping at a NUL) into ScratchText,
// terminated; with strip_blanks, trailing blanks are removed. Returns the
// copy, or "" (a static empty text) when ScratchText is exhausted.
const char* scratch_copy(const char* text, std::size_t max_len, bool strip_blanks);

// Bytes handed out since the last reset (for tests).
std::size_t scratch_used();

