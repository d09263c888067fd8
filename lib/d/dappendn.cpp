// dappendn: adds count records as dinsertn does, the same numbers and the
// same bytes in the data file, but makes no index entries for the records
// written at the end of the file: for a bulk load whose index is built
// afterwards from the data file (dxrebuild). Until then the index does not
// name them, which `zdb reindex' mends. A record that cannot go at the end
// (a chain of deleted records to take from, a missing control record, a
// logged or hashed file) goes through dinsert, with its entries.
#include "d/dbatch.h"
#include "d/drec.h"

int32_t dappendn(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file) {
  return dinsertn_batch(buffers, stride, count, file, false);
}
