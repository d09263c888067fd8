// dt_open: reads and checks the dictionary N.d of the data file N. Returns a
// Dictionary owned by the caller (free with dtclose), or nullptr with the
// error recorded; after a failure nothing stays open or allocated.
//
// A dictionary is untrusted input. Besides the version word, every record
// length, count, offset and number is checked before it is used; a
// dictionary that breaks any of these is refused with 1006:
//   D1  a length word is no larger than the record that receives it
//       (header 108, field 32, index 16 bytes);
//   D2  the access method is 1, 3 or 5; a hashed file has probe method 1 or
//       2 and at least one record slot;
//   D3  the data offset is at least 1 (the status byte) and at most the
//       record length;
//   D4  the highest index number is -1 to 126 (an index file holds 127);
//   D5  every field's number is its position; its length, element count and
//       element size are at least 1, the elements fit in the length, and the
//       field lies inside the record's data part;
//   D6  every index has one to eight parts, each naming an existing field;
//   D7  nothing follows the last index record.
// A file that ends before a record its length word announces gives 1036
// ("reason unknown" when the read failed only because the file ended).
#include "dt/dt.h"
#include "dt/dtformat.h"
#include "err/derror.h"
#include "sys/sysfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int kHighestIndexMax = 126;

// Reads the records of one dictionary file in order, through a buffer
// that one read fills: a dictionary of a few fields is read with one
// system call instead of two for each record.
class RecordReader {
 public:
  explicit RecordReader(int fd) : fd_(fd) {}

  // Reads exactly n bytes at the current position; on failure records 1036.
  bool read_exact(uint8_t* buf, size_t n) {
    while (n > 0) {
      if (at_ == held_ && !refill()) return false;
      const size_t take = std::min(n, held_ - at_);
      std::memcpy(buf, buffer_ + at_, take);
      at_ += take;
      pos_ += static_cast<int64_t>(take);
      buf += take;
      n -= take;
    }
    return true;
  }

  // Reads one length word and the record behind it into buf (capacity bytes,
  // zero-filled first). A length beyond capacity is refused (D1).
  bool read_record(uint8_t* buf, size_t capacity) {
    uint8_t word[2];
    if (!read_exact(word, sizeof word)) return false;
    size_t n = get_u16(word);
    if (n > capacity) {
      dseterr(derr::kBadDictionary);
      return false;
    }
    std::memset(buf, 0, capacity);
    return read_exact(buf, n);
  }

  // Reads the version word; false when it is missing or not ours.
  bool read_version() {
    if (!fill_at(0) || held_ < 2) return false;
    at_ = 2;
    pos_ = 2;
    return get_u16(buffer_) == dtformat::kDictionaryVersion;
  }

  int64_t position() const { return pos_; }

 private:
  // The buffer holds the bytes from offset on; false when the read failed.
  bool fill_at(int64_t offset) {
    errno = 0;
    const long got = sys::file_read_at(fd_, buffer_, sizeof buffer_, offset);
    if (got < 0) return false;
    held_ = static_cast<size_t>(got);
    at_ = 0;
    return true;
  }

  // The next bytes from the current position; on failure records 1036.
  bool refill() {
    if (!fill_at(pos_)) {
      dseterr(derr::kDictionaryReadError, nullptr, errno);
      return false;
    }
    if (held_ == 0) {
      dseterr(derr::kDictionaryReadError, nullptr, -1);  // the file ended early
      return false;
    }
    return true;
  }

  int fd_;
  int64_t pos_ = 0;      // of the next byte the records take
  uint8_t buffer_[4096];
  size_t held_ = 0;      // bytes in buffer_
  size_t at_ = 0;        // the next of them
};

bool header_is_sound(const DictionaryHeader& h) {
  const int m = h.access_method;
  if (m != kSequential && m != kHashed && m != kIndexed) return false;               // D2
  if (m == kHashed && (h.probe_method < kProbeLinear || h.probe_method > kProbeQuadratic))
    return false;                                                                    // D2
  if (m == kHashed && h.record_count < 1) return false;                              // D2
  if (h.data_offset < 1 || h.data_offset > h.record_length) return false;            // D3
  if (h.highest_index < -1 || h.highest_index > kHighestIndexMax) return false;      // D4
  return true;
}

bool field_is_sound(const FieldEntry& f, int position, const DictionaryHeader& h) {
  if (f.number != position) return false;
  if (f.length < 1 || f.element_count < 1 || f.element_size < 1) return false;
  if (static_cast<long>(f.element_count) * f.element_size > f.length) return false;
  long data_bytes = h.record_length - h.data_offset;
  return static_cast<long>(f.offset) + f.length <= data_bytes;
}

bool index_is_sound(const IndexRecord& r, int field_count) {
  int parts = 0;
  for (int16_t number : r) {
    if (number < 1) break;
    if (number > field_count) return false;
    ++parts;
  }
  return parts >= 1;
}

// Reads the dictionary behind fd into dict; false with the error recorded.
bool read_dictionary(int fd, Dictionary& dict) {
  RecordReader in(fd);

  if (!in.read_version()) {
    dseterr(derr::kBadDictionary);
    return false;
  }

  uint8_t header[dtformat::kHeaderMax];
  if (!in.read_record(header, sizeof header)) return false;
  dict.header = dtformat::decode_header(header);
  if (!header_is_sound(dict.header)) {
    dseterr(derr::kBadDictionary);
    return false;
  }

  dict.fields.reserve(dict.header.field_count);
  for (int i = 1; i <= dict.header.field_count; ++i) {
    uint8_t record[dtformat::kFieldRecord];
    if (!in.read_record(record, sizeof record)) return false;
    FieldEntry f = dtformat::decode_field(record);
    if (!field_is_sound(f, i, dict.header)) {
      dseterr(derr::kBadDictionary);
      return false;
    }
    dict.fields.push_back(f);
  }

  dict.indexes.reserve(static_cast<size_t>(dict.header.highest_index + 1));
  for (int i = 0; i <= dict.header.highest_index; ++i) {
    uint8_t record[dtformat::kIndexRecord];
    if (!in.read_record(record, sizeof record)) return false;
    IndexRecord r = dtformat::decode_index(record);
    if (!index_is_sound(r, dict.header.field_count)) {
      dseterr(derr::kBadDictionary);
      return false;
    }
    dict.indexes.push_back(r);
  }

  int64_t size = sys::file_size(fd);
  if (size < 0) {
    dseterr(derr::kDictionaryReadError, nullptr, errno);
    return false;
  }
  if (size != in.position()) {  // D7: more records than the header announces
    dseterr(derr::kBadDictionary);
    return false;
  }
  return true;
}

}  // namespace

namespace {

Dictionary* open_dictionary(const char* name, const char* mode) {
  if (name == nullptr) {
    dseterr(derr::kCantOpen, nullptr, EINVAL);
    return nullptr;
  }
  size_t name_length = std::strlen(name);
  if (name_length + 2 >= 256) {
    dseterr(derr::kNoDictionaryMemory);
    return nullptr;
  }
  std::string path = std::string(name) + ".d";
  int fd = sys::file_open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    dseterr(derr::kCantOpen, name, errno);
    return nullptr;
  }

  std::unique_ptr<Dictionary> dict;
  if (mode == nullptr || mode[0] != 'r') {
    dseterr(derr::kDictionaryWrite);
  } else {
    dict.reset(new (std::nothrow) Dictionary);
    if (dict == nullptr) {
      dseterr(derr::kNoDictionaryMemory);
    } else {
      try {
        if (!read_dictionary(fd, *dict)) dict.reset();
      } catch (const std::bad_alloc&) {
        dseterr(derr::kNoDictionaryMemory);
        dict.reset();
      }
    }
  }
  sys::file_close(fd);
  return dict.release();
}

}  // namespace

Dictionary* dt_open(const char* name, const char* mode) {
  try {
    return open_dictionary(name, mode);
  } catch (const std::bad_alloc&) {  // before the file was opened
    dseterr(derr::kNoDictionaryMemory);
    return nullptr;
  }
}
