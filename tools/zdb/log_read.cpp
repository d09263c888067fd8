// log_read: parses, prints and encodes transaction log files. Every length
// read from the file is checked against what is left before it is used.
#include "log_read.h"

#include <cstdio>
#include <ctime>

#include "tl/tl.h"
#include "tl/tlformat.h"

namespace zdb {
namespace {

// A view into the log bytes handed to parse_log, not a copy. It is good only while that buffer
// lives, so parse_record copies whatever a LogRecord keeps.
struct Item {
  const uint8_t* bytes;
  size_t size;
};

// Reads items off the front of the log bytes.
class ItemReader {
 public:
  ItemReader(const uint8_t* bytes, size_t size, size_t at) : bytes_(bytes), size_(size), at_(at) {}
  bool done() const { return at_ >= size_; }
  size_t at() const { return at_; }
  // The next item, or false with the reason.
  bool next(Item& item, std::string& error) {
    // The test subtracts instead of adding to at_. This can't wrap, because at_ never passes
    // size_: parse_log checks for the magic bytes before it starts the reader behind them, and
    // next() moves only past bytes it has checked.
    if (size_ - at_ < tlf::kLengthBytes) {
      error = "item at byte " + std::to_string(at_) + ": length word cut short";
      return false;
    }
    size_t n = tlf::get16(bytes_ + at_);
    // The check above makes this subtraction fit. An item may end exactly at the end of the file:
    // with 10 bytes left after the length word, a length of 10 passes and 11 is refused. A length
    // of 0 is a valid, empty item.
    if (size_ - at_ - tlf::kLengthBytes < n) {
      error = "item at byte " + std::to_string(at_) + ": length " + std::to_string(n) + " runs past the end of the file";
      return false;
    }
    item = {bytes_ + at_ + tlf::kLengthBytes, n};
    // Moves only on success, so after a failure at() still gives the start of the bad item.
    at_ += tlf::kLengthBytes + n;
    return true;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
};

// True for n == 0 as well, so print_log shows no block for an empty run_block.
bool all_zero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// A zero-padded name field without its padding.
std::string unpad(const uint8_t* p, size_t n) {
  while (n > 0 && p[n - 1] == 0) --n;
  // Only zeros at the end are dropped; one inside the name stays and is listed as \x00. The length
  // is passed because a name that fills its field has no zero after it.
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Also the test for a known type: parse_record refuses a record when this gives nullptr. print_log
// appends the result unchecked, so a type added to the log must be added here too.
const char* type_name(int type) {
  switch (type) {
    case kLogRunStart: return "run-start";
    case kLogFileOpened: return "file-opened";
    case kLogBeforeImage: return "before";
    case kLogAfterImage: return "after";
    case kLogFileClosed: return "file-closed";
  }
  return nullptr;
}

// Unlike a record type, an unknown operation is no error: the parser keeps the byte and the
// listing shows its number.
std::string operation_name(int op) {
  switch (op) {
    case kLogOpClose: return "close";
    case kLogOpDelete: return "delete";
    case kLogOpInsert: return "insert";
    case kLogOpUpdate: return "update";
  }
  return std::to_string(op);
}

// Printable ASCII as it is, except " and \, which are escaped; every other
// byte as \xHH.
std::string escaped(const uint8_t* p, size_t n) {
  // For example, the bytes 41 22 0A come out as "A\"\x0a", quotes included. As a newline is always
  // escaped, data and names can't break the one line per record.
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}
std::string escaped(const std::string& s) { return escaped(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Seconds since 1970, unsigned: 86400 gives 1970-01-02T00:00:00Z. tm_year counts from 1900 and
// tm_mon from 0, hence the additions.
std::string utc(uint32_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char b[64];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return b;
}

// Parses the record whose header starts at reader.at().
bool parse_record(ItemReader& reader, LogRecord& rec, std::string& error) {
  // Built before the reader moves, so these messages name the start of the record, while errors
  // from next() name the item.
  const std::string where = "record at byte " + std::to_string(reader.at()) + ": ";
  Item header{}, block{}, last{};
  if (!reader.next(header, error)) return false;
  if (header.size != tlf::kHeaderBytes) {
    error = where + "header item of " + std::to_string(header.size) + " bytes, not " + std::to_string(tlf::kHeaderBytes);
    return false;
  }
  rec.type = header.bytes[tlf::kHeaderType];
  if (type_name(rec.type) == nullptr) {
    error = where + "unknown record type " + std::to_string(rec.type);
    return false;
  }
  // LogRecord has no field for these bytes and encode_log writes them as zero, so other values
  // would be lost without notice if they were let through.
  if (header.bytes[1] != 0 || header.bytes[6] != 0 || header.bytes[7] != 0) {
    error = where + "reserved header bytes not zero";
    return false;
  }
  rec.time = tlf::get32(header.bytes + tlf::kHeaderTime);
  // A file that ends between two items is reported here with the record's type; one that ends
  // inside an item is reported by next().
  for (Item* item : {&block, &last}) {
    if (reader.done()) {
      error = where + type_name(rec.type) + " record cut short";
      return false;
    }
    if (!reader.next(*item, error)) return false;
  }
  rec.data.assign(last.bytes, last.bytes + last.size);
  // Always returns false, so that a case can set the error and leave in one statement.
  auto wrong_size = [&](const char* what, size_t want) {
    error = where + what + " of " + std::to_string(block.size) + " bytes, not " + std::to_string(want);
    return false;
  };
  switch (rec.type) {
    case kLogRunStart:
      if (block.size != tlf::kRunStartBytes) return wrong_size("run-start block", tlf::kRunStartBytes);
      rec.run_block.assign(block.bytes, block.bytes + block.size);
      return true;
    case kLogFileOpened:
      if (block.size != tlf::kFileBlockBytes) return wrong_size("file block", tlf::kFileBlockBytes);
      if (!all_zero(block.bytes + tlf::kFileReserved, 4)) {
        error = where + "reserved file block bytes not zero";
        return false;
      }
      rec.base = unpad(block.bytes + tlf::kFileBase, tlf::kNameBytes);
      rec.logical = unpad(block.bytes + tlf::kFileLogical, tlf::kNameBytes);
      rec.identity = tlf::get32(block.bytes + tlf::kFileIdentity);
      return true;
    // Before, after and file-closed records share the image block. No other type gets here, since
    // type_name has refused unknown ones above.
    default:
      if (block.size != tlf::kImageBytes) return wrong_size("image block", tlf::kImageBytes);
      if (block.bytes[1] != 0) {
        error = where + "reserved image block byte not zero";
        return false;
      }
      rec.operation = block.bytes[tlf::kImageOperation];
      rec.identity = tlf::get32(block.bytes + tlf::kImageFile);
      // The stored word is read as signed: FFFFFFFF becomes -1, and encode_log casts it back.
      rec.record = static_cast<int32_t>(tlf::get32(block.bytes + tlf::kImageRecord));
      return true;
  }
}

// The length word has 16 bits, so n must not exceed 65535: 65536 would be stored as 0 and the
// bytes after it read as further items.
void put_item(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n) {
  uint8_t w[tlf::kLengthBytes];
  tlf::put16(w, static_cast<uint16_t>(n));
  out.insert(out.end(), w, w + sizeof w);
  out.insert(out.end(), bytes, bytes + n);
}

}  // namespace

// An empty file is a valid log with magic false, which encode_log turns back into no bytes; the
// magic words alone are valid too. On failure, out keeps the records parsed before the bad one.
bool parse_log(const uint8_t* bytes, size_t size, Log& out, std::string& error) {
  out = Log{};
  if (size == 0) return true;
  if (size < tlf::kMagicBytes || tlf::get16(bytes) != kLogMagic1 || tlf::get16(bytes + 2) != kLogMagic2) {
    error = "not a transaction log: wrong first words";
    return false;
  }
  out.magic = true;
  ItemReader reader(bytes, size, tlf::kMagicBytes);
  while (!reader.done()) {
    size_t at = reader.at();
    LogRecord rec;
    if (!parse_record(reader, rec, error)) return false;
    // Tested after parsing, so a damaged first record gets its own error rather than this one.
    if (out.records.empty() && rec.type != kLogRunStart) {
      error = "record at byte " + std::to_string(at) + ": the first record is not a run-start record";
      return false;
    }
    out.records.push_back(std::move(rec));
  }
  return true;
}

std::vector<uint8_t> encode_log(const Log& log) {
  std::vector<uint8_t> out;
  if (log.magic) {
    uint8_t m[tlf::kMagicBytes];
    tlf::put16(m, kLogMagic1);
    tlf::put16(m + 2, kLogMagic2);
    out.insert(out.end(), m, m + sizeof m);
  }
  for (const LogRecord& r : log.records) {
    uint8_t h[tlf::kHeaderBytes] = {};
    h[tlf::kHeaderType] = static_cast<uint8_t>(r.type);
    tlf::put32(h + tlf::kHeaderTime, r.time);
    put_item(out, h, sizeof h);
    if (r.type == kLogRunStart) {
      std::vector<uint8_t> b = r.run_block;
      // Pads a short or empty block with zeros and cuts a long one, as parse_record accepts only
      // this exact size.
      b.resize(tlf::kRunStartBytes);
      put_item(out, b.data(), b.size());
    } else if (r.type == kLogFileOpened) {
      uint8_t b[tlf::kFileBlockBytes] = {};
      // copy takes at most kNameBytes characters and adds no terminator; the zeroed array supplies
      // the padding that unpad removes.
      r.base.copy(reinterpret_cast<char*>(b + tlf::kFileBase), tlf::kNameBytes);
      r.logical.copy(reinterpret_cast<char*>(b + tlf::kFileLogical), tlf::kNameBytes);
      tlf::put32(b + tlf::kFileIdentity, r.identity);
      put_item(out, b, sizeof b);
    } else {
      uint8_t b[tlf::kImageBytes] = {};
      b[tlf::kImageOperation] = static_cast<uint8_t>(r.operation);
      tlf::put32(b + tlf::kImageFile, r.identity);
      tlf::put32(b + tlf::kImageRecord, static_cast<uint32_t>(r.record));
      put_item(out, b, sizeof b);
    }
    put_item(out, r.data.data(), r.data.size());
  }
  return out;
}

std::string print_log(const Log& log) {
  std::string out;
  for (const LogRecord& r : log.records) {
    // True for file-closed records too, so they also show an operation and a record number.
    const bool image = r.type != kLogRunStart && r.type != kLogFileOpened;
    out += type_name(r.type);
    out += " " + utc(r.time);
    out += " op=" + (image ? operation_name(r.operation) : std::string("-"));
    out += " file=" + (r.type == kLogRunStart ? std::string("-") : std::to_string(r.identity));
    out += " rec=" + (image ? std::to_string(r.record) : std::string("-"));
    out += " len=" + std::to_string(r.data.size());
    out += " data=" + escaped(r.data.data(), r.data.size());
    if (r.type == kLogFileOpened) out += " base=" + escaped(r.base) + " logical=" + escaped(r.logical);
    // A line without block= therefore means that the block was empty or all zero.
    if (r.type == kLogRunStart && !all_zero(r.run_block.data(), r.run_block.size())) {
      out += " block=";
      for (uint8_t b : r.run_block) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace zdb
