// file_chain: the walk over a data file's fields, from the FILE entry's Var
// Link through each field's Link (the loader checked that chains end).
#pragma once

#include "runtime.h"

template <class F>
void for_each_field(Runtime& rt, int file, F f) {
  if (file < 0 || file >= rt.image.file_count) return;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count; i = rt.image.vars[i].link)
    f(rt.image.vars[i]);
}
