// dict_encode: the bytes of a dictionary file, written record by record in
// the order the library reads them.
#include "schema.h"

#include "d/dcoding.h"
#include "dt/dtformat.h"

namespace zdb {
namespace {

void put_record(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n) {
  uint8_t word[2];
  put_u16(word, static_cast<uint16_t>(n));
  out.insert(out.end(), word, word + 2);
  out.insert(out.end(), bytes, bytes + n);
}

}  // namespace

std::vector<uint8_t> encode_dictionary(const Dictionary& dict) {
  std::vector<uint8_t> out;
  uint8_t word[2];
  put_u16(word, dtformat::kDictionaryVersion);
  out.insert(out.end(), word, word + 2);

  uint8_t header[dtformat::kHeaderValues];
  dtformat::encode_header(dict.header, header);
  put_record(out, header, sizeof header);

  for (const FieldEntry& f : dict.fields) {
    uint8_t record[dtformat::kFieldRecord];
    dtformat::encode_field(f, record);
    put_record(out, record, sizeof record);
  }
  for (const IndexRecord& r : dict.indexes) {
    uint8_t record[dtformat::kIndexRecord];
    dtformat::encode_index(r, record);
    put_record(out, record, sizeof record);
  }
  return out;
}

}  // namespace zdb
