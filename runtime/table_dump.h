// table_dump: the listing of the report's tables that opens a traced run.
#pragma once

struct Runtime;

void table_dump(const Runtime& rt);

// The flag letters of a VAR Flags word, in dump order (b w u k i t r c a m);
// out must hold 11 characters.
void flag_letters(unsigned flags, char* out);

// The printed name of a type code ("" for codes outside 1 to 9).
const char* type_name(int type);
