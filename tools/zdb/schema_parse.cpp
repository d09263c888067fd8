// schema_parse: reads the schema text form into a dictionary, placing fields,
// resolving key names to field numbers and checking everything the library
// will check when it opens the file.
#include "schema.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "d/d.h"

namespace zdb {
namespace {

// Each line of the text goes to a Parser, which writes header values and places fields at once but
// only stores the key and index lines. Once all lines are through, finish() fills in defaults,
// checks the record length and turns the stored names into field numbers, so a key line may stand
// above the fields it names. Checks that need several header statements wait for finish() too,
// which leaves their order free. The first error ends the parse, with the dictionary partly
// filled.
constexpr int kMaxSecondaryIndexes = 126;
// add_index() writes one slot of the IndexRecord per name without checking again, so the test in
// line() is what keeps it within this bound.
constexpr int kMaxKeyParts = 8;
constexpr size_t kMaxNameChars = 15;
// Longest key of an index kept in the index file: two entries of
// 4 + key bytes (plus a child number each) must fit in a 506-byte node.
constexpr long kMaxIndexedKey = 506 / 2 - 8;

// The words are views into the line, not copies, so they live only as long as the schema text. A
// carriage return counts as a blank, which lets lines ending in CR LF read the same.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word must be a number: "12x", an empty word, a leading plus and a value too large for
// long all give nullopt. A minus is accepted, so callers check the lower bound themselves.
std::optional<long> number(std::string_view text) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits a trailing "[N]" off a word: "money[5]" gives "money" and 5.
bool split_count(std::string_view& word, long& count, std::string& error) {
  size_t open = word.find('[');
  // Without a bracket the count keeps the value the caller gave it.
  if (open == std::string_view::npos) return true;
  if (word.back() != ']') {
    error = "bad array count in `" + std::string(word) + "'";
    return false;
  }
  // For "money[5]" open is 5 and the size 8, so this takes 1 character from position 6. "money[]"
  // gives an empty text, which number() refuses.
  std::optional<long> n = number(word.substr(open + 1, word.size() - open - 2));
  if (!n || *n < 1 || *n > 65535) {
    error = "bad array count in `" + std::string(word) + "'";
    return false;
  }
  count = *n;
  word = word.substr(0, open);
  return true;
}

// Names are tried first, then a plain number, since print_schema writes the number of a type that
// has no name.
std::optional<int> type_code(std::string_view word) {
  for (int t = 1; t <= 9; ++t)
    if (word == type_name(t)) return t;
  std::optional<long> n = number(word);
  if (n && *n >= 0 && *n <= 65535) return static_cast<int>(*n);
  return std::nullopt;
}

// A key or index statement kept until finish(). The line number goes with it so that an error
// found that late still points at the right line.
struct KeyLine {
  int line;
  std::vector<std::string_view> names;
};

// Call line() for the lines in order, stop at the first false, then call finish() once. The schema
// text must outlive the parser, because the stored key lines point into it.
class Parser {
 public:
  explicit Parser(Schema& out) : out_(out) {}

  bool line(int line_number, std::string_view text, std::string& error) {
    line_ = line_number;
    // A # starts a comment anywhere in the line, even inside a word; without one, find gives npos
    // and substr keeps the whole line.
    size_t hash = text.find('#');
    std::vector<std::string_view> w = split_words(text.substr(0, hash));
    if (w.empty()) return true;
    std::string_view keyword = w[0];
    if (keyword == "field") return field(w, error);
    if (keyword == "key" || keyword == "index") {
      if (w.size() < 2 || w.size() > 1 + kMaxKeyParts)
        return fail(error, std::string(keyword) + " takes 1 to 8 field names");
      if (keyword == "key") {
        // The key statement returns before once() is reached, so it needs its own test for a
        // second one.
        if (primary_) return fail(error, "key given twice");
        primary_ = KeyLine{line_number, {w.begin() + 1, w.end()}};
      } else {
        if (secondary_.size() >= kMaxSecondaryIndexes)
          return fail(error, "more than 126 secondary indexes");
        secondary_.push_back(KeyLine{line_number, {w.begin() + 1, w.end()}});
      }
      return true;
    }
    if (keyword == "reuse") {
      if (w.size() != 1) return fail(error, "reuse takes no value");
      // Set with OR, as the flags statement does, so the two can come in either order without
      // undoing each other.
      h().flags |= kFlagReuse;
      return true;
    }
    if (w.size() != 2) return fail(error, "`" + std::string(keyword) + "' takes one value");
    // The statements from here on may each appear once; key, index, field and reuse have returned
    // already.
    if (!once(keyword, error)) return false;
    std::string_view v = w[1];
    if (keyword == "file") {
      out_.file = std::string(v);
      return true;
    }
    if (keyword == "access") {
      if (v == "sequential") h().access_method = kSequential;
      else if (v == "hashed") h().access_method = kHashed;
      else if (v == "indexed") h().access_method = kIndexed;
      else return fail(error, "access is sequential, hashed or indexed");
      return true;
    }
    if (keyword == "hash") {
      if (v == "shift-add") h().hash_function = 0;
      else if (v == "rotate-xor") h().hash_function = 2;
      else if (!word_value(v, 0, 65535, h().hash_function))
        return fail(error, "hash is shift-add, rotate-xor or a number");
      return true;
    }
    if (keyword == "probe") {
      if (v == "linear") h().probe_method = kProbeLinear;
      else if (v == "quadratic") h().probe_method = kProbeQuadratic;
      else if (!word_value(v, 0, 65535, h().probe_method))
        return fail(error, "probe is linear or quadratic");
      return true;
    }
    if (keyword == "records") {
      std::optional<long> n = number(v);
      if (!n || *n < 0 || *n > INT32_MAX) return fail(error, "records needs a count");
      h().record_count = static_cast<int32_t>(*n);
      return true;
    }
    if (keyword == "data-offset") {
      if (!word_value(v, 1, 65535, h().data_offset))
        return fail(error, "data-offset is a number from 1");
      data_offset_given_ = true;
      return true;
    }
    // Zero is refused here, which leaves 0 free to mean "not given" in finish().
    if (keyword == "record-length") {
      if (!word_value(v, 1, 65535, record_length_)) return fail(error, "record-length is a number from 1");
      return true;
    }
    if (keyword == "flags") {
      uint16_t flags;
      if (!word_value(v, 0, 65535, flags)) return fail(error, "flags is a number");
      h().flags |= flags;
      return true;
    }
    return fail(error, "unknown statement `" + std::string(keyword) + "'");
  }

  bool finish(std::string& error) {
    // Errors about the schema as a whole carry no line number; add_index() sets the line again for
    // key errors.
    line_ = 0;
    Dictionary& d = out_.dict;
    if (d.fields.empty()) return fail(error, "no fields");
    if (h().access_method == 0) h().access_method = kSequential;
    // Offset 1 leaves byte 0 of the record for the status, which the stat command reads from
    // there.
    if (!data_offset_given_) h().data_offset = 1;
    // Field offsets count from the start of the data, not of the record: with data offset 1 and
    // fields ending at 60, the record needs 61 bytes.
    uint32_t needed = h().data_offset + layout_.end();
    if (needed > 65535) return fail(error, "records longer than 65535 bytes");
    if (record_length_ == 0) record_length_ = static_cast<uint16_t>(needed);
    // A longer record-length is accepted and leaves spare bytes after the last field.
    if (record_length_ < needed)
      return fail(error, "record-length " + std::to_string(record_length_) +
                             " is shorter than the fields need (" + std::to_string(needed) + ")");
    h().record_length = record_length_;
    if (h().access_method == kHashed) {
      if (h().record_count < 1) return fail(error, "a hashed file needs `records N' (its slots)");
      if (h().probe_method == 0) h().probe_method = kProbeLinear;
      if (h().probe_method != kProbeLinear && h().probe_method != kProbeQuadratic)
        return fail(error, "probe is linear or quadratic");
    }
    if (!secondary_.empty() && !primary_)
      return fail(error, "secondary indexes need a primary key (a `key' line)");

    // The primary key must be added first, because an index's number is its position in d.indexes
    // and 0 is the primary.
    if (primary_ && !add_index(*primary_, 0, error)) return false;
    for (size_t i = 0; i < secondary_.size(); ++i)
      if (!add_index(secondary_[i], static_cast<int>(i) + 1, error)) return false;
    // The result is -1 without a key, and 2 with a key and two secondary indexes.
    h().highest_index = static_cast<int16_t>(static_cast<int>(d.indexes.size()) - 1);
    h().field_count = static_cast<uint16_t>(d.fields.size());
    return true;
  }

 private:
  DictionaryHeader& h() { return out_.dict.header; }

  // Returns false in every case, so that callers can report and leave in one statement.
  bool fail(std::string& error, const std::string& message) {
    error = line_ > 0 ? "line " + std::to_string(line_) + ": " + message : message;
    return false;
  }

  bool once(std::string_view keyword, std::string& error) {
    for (const std::string& seen : seen_)
      if (seen == keyword) return fail(error, std::string(keyword) + " given twice");
    seen_.emplace_back(keyword);
    return true;
  }

  // On failure the target keeps its old value. Callers pass a high bound of at most 65535, so the
  // cast loses nothing.
  static bool word_value(std::string_view v, long lo, long hi, uint16_t& out) {
    std::optional<long> n = number(v);
    if (!n || *n < lo || *n > hi) return false;
    out = static_cast<uint16_t>(*n);
    return true;
  }

  // field NAME TYPE [SIZE] [at OFFSET] [sub] [length LENGTH]; an array
  // count [N] follows the type or the size.
  bool field(const std::vector<std::string_view>& w, std::string& error) {
    if (w.size() < 3) return fail(error, "field needs a name and a type");
    std::string_view name = w[1];
    if (name.size() > kMaxNameChars) return fail(error, "field name `" + std::string(name) + "' is longer than 15 characters");
    for (char c : name) {
      // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
      // unsigned they pass, so UTF-8 names are allowed.
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) return fail(error, "field name contains a control character");
    }
    if (name.find_first_of("[]") != std::string_view::npos)
      return fail(error, "field name `" + std::string(name) + "' contains a bracket");
    for (const FieldEntry& f : out_.dict.fields)
      if (name == f.name) return fail(error, "field `" + std::string(name) + "' defined twice");
    // The new field's number is the size plus one and must fit in 16 bits.
    if (out_.dict.fields.size() >= 65535) return fail(error, "too many fields");

    long count = 1;
    std::string_view type_word = w[1 + 1];
    std::string message;
    if (!split_count(type_word, count, message)) return fail(error, message);
    std::optional<int> type = type_code(type_word);
    if (!type) return fail(error, "unknown type `" + std::string(type_word) + "'");

    size_t i = 3;
    long size = dsizeof(*type);
    bool size_needed = *type == kTypeChar || *type == kTypeString || size == 0;
    // A size is looked for only while the count is 1, so an array of sized elements is written
    // "20[3]", with the count after the size and not after the type.
    if (i < w.size() && count == 1) {
      std::string_view size_word = w[i];
      // A leading digit tells a size from the words at, sub and length, which may follow the type
      // directly.
      if (!size_word.empty() && size_word[0] >= '0' && size_word[0] <= '9') {
        if (!split_count(size_word, count, message)) return fail(error, message);
        std::optional<long> n = number(size_word);
        if (!n || *n < 1 || *n > 65535) return fail(error, "bad size `" + std::string(w[i]) + "'");
        size = *n;
        size_needed = false;
        ++i;
      }
    }
    if (size_needed) return fail(error, "type " + std::string(type_word) + " needs a size");

    std::optional<long> at;
    std::optional<long> length;
    bool sub = false;
    // The options come in any order, and a repeated one overrides the earlier. An at or length
    // that ends the line has no number and falls through to "unexpected".
    for (; i < w.size(); ++i) {
      if (w[i] == "sub") {
        sub = true;
      } else if ((w[i] == "at" || w[i] == "length") && i + 1 < w.size()) {
        std::optional<long> n = number(w[i + 1]);
        if (!n || *n < 0 || *n > 65535) return fail(error, "bad number after " + std::string(w[i]));
        (w[i] == "at" ? at : length) = *n;
        ++i;
      } else {
        return fail(error, "unexpected `" + std::string(w[i]) + "'");
      }
    }

    long elements = size * count;
    if (elements > 65535) return fail(error, "field `" + std::string(name) + "' is longer than 65535 bytes");
    // Length may exceed the elements: three of 20 bytes with length 64 leave 4 spare bytes in the
    // field.
    if (length && *length < elements)
      return fail(error, "length of `" + std::string(name) + "' is shorter than its elements");
    if (sub && !parent_) return fail(error, "sub-field `" + std::string(name) + "' has no field before it");

    FieldEntry f;
    std::memcpy(f.name, name.data(), name.size());
    f.type = static_cast<uint16_t>(*type);
    f.element_size = static_cast<uint16_t>(size);
    f.element_count = static_cast<uint16_t>(count);
    f.length = static_cast<uint16_t>(length ? *length : elements);
    // The automatic offset depends on the fields placed so far, so it must be asked for before
    // place() below.
    long offset = at ? *at : static_cast<long>(layout_.automatic_offset(sub));
    if (offset + f.length > 65535) return fail(error, "field `" + std::string(name) + "' ends beyond 65535 bytes");
    f.offset = static_cast<uint16_t>(offset);
    f.subfield_flag = sub;
    f.number = static_cast<uint16_t>(out_.dict.fields.size() + 1);
    if (sub) {
      const FieldEntry& p = out_.dict.fields[*parent_];
      // A parent at 10 with length 20 ends at 30; a sub-field at 25 with length 6 ends at 31 and
      // is refused.
      if (f.offset < p.offset || f.offset + f.length > p.offset + p.length)
        return fail(error, "sub-field `" + std::string(name) + "' lies outside `" + p.name + "'");
    } else {
      // Taken before the push_back, the size is the index this field will get. An index stays
      // valid when the vector grows, where a pointer would not.
      parent_ = out_.dict.fields.size();
    }
    layout_.place(f);
    out_.dict.fields.push_back(f);
    return true;
  }

  bool add_index(const KeyLine& k, int index, std::string& error) {
    line_ = k.line;
    // Slots left at zero end the list of key fields: readers of the record stop at the first
    // number below 1.
    IndexRecord r{};
    long key_length = 0;
    for (size_t i = 0; i < k.names.size(); ++i) {
      FieldEntry* found = nullptr;
      for (FieldEntry& f : out_.dict.fields)
        if (k.names[i] == f.name) found = &f;
      if (found == nullptr) return fail(error, "field `" + std::string(k.names[i]) + "' is not defined");
      r[i] = static_cast<int16_t>(found->number);
      if (index == 0) found->key_flag = 1;
      else found->indexed_flag = 1;
      // The full field length counts, including array elements and spare bytes.
      key_length += found->length;
    }
    // The primary key of a sequential or hashed file is not held to the limit. Otherwise 253 - 8 =
    // 245 bytes is the most, so fields of 200 and 46 bytes together are refused.
    bool in_index_file = index > 0 || h().access_method == kIndexed;
    if (in_index_file && key_length > kMaxIndexedKey)
      return fail(error, "key of " + (index == 0 ? std::string("the primary index") : "index " + std::to_string(index)) +
                             " is " + std::to_string(key_length) + " bytes long; an index holds at most " +
                             std::to_string(kMaxIndexedKey));
    out_.dict.indexes.push_back(r);
    return true;
  }

  Schema& out_;
  int line_ = 0;
  Layout layout_;
  std::optional<size_t> parent_;  // the last field that is not a sub-field
  std::optional<KeyLine> primary_;
  std::vector<KeyLine> secondary_;
  std::vector<std::string> seen_;
  uint16_t record_length_ = 0;
  // Needed beside the header value, so that finish() puts in the default only when no data-offset
  // statement was read.
  bool data_offset_given_ = false;
};

}  // namespace

bool parse_schema(std::string_view text, Schema& out, std::string& error) {
  out = Schema{};
  Parser parser(out);
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed, while a newline at the very end starts no
    // further line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!parser.line(++number, line, error)) return false;
  }
  return parser.finish(error);
}

}  // namespace zdb
