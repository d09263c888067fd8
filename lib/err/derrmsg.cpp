// derrmsg: the text of the recorded error, built from the message table.
// Returns a static buffer that the next call overwrites; never fails.
#include "err/derror.h"
#include "err/derrrecord.h"

#include <array>
#include <charconv>
#include <new>
#include <string>
#include <string_view>
#include <string.h>  // strerrordesc_np

namespace {

// What a message inserts into its format, in order.
enum class Args { None, Name, Number, Reason, NameReason, NameNumber };

struct Message {
  int code;
  const char* format;
  Args args;
};

constexpr std::array<Message, 45> kMessages = {{
    {1001, "no available file control blocks", Args::None},
    {1002, "can't open `%s' [%s]", Args::NameReason},
    {1003, "can't find dictionary for `%s'", Args::Name},
    {1004, "can't create `%s' [%s]", Args::NameReason},
    {1005, "invalid file access mode `%s'", Args::Name},
    {1006, "invalid dictionary format", Args::None},
    {1007, "no memory for key lists", Args::None},
    {1008, "file not open", Args::None},
    {1009, "record not found", Args::None},
    {1010, "`%s' not opened for reading", Args::Name},
    {1011, "eof encountered", Args::None},
    {1012, "file full", Args::None},
    {1013, "`%s' not opened for writing", Args::Name},
    {1014, "no current record", Args::None},
    {1015, "key change not allowed", Args::None},
    {1016, "record `%ld' not active", Args::Number},
    {1017, "invalid record number", Args::None},
    {1018, "i/o error on `%s' [%s]", Args::NameReason},
    {1019, "no space for field list", Args::None},
    {1020, "file busy", Args::None},
    {1021, "can't make index for `%s' [%s]", Args::NameReason},
    {1022, "can't find index for `%s'", Args::Name},
    {1023, "field `%s' is not in dictionary", Args::Name},
    {1024, "not enough memory to open file `%s'", Args::Name},
    {1025, "primary key not indexed", Args::None},
    {1026, "invalid index number", Args::None},
    {1027, "file `%s' is not indexed", Args::Name},
    {1028, "file %s, index #%ld is inconsistent", Args::NameNumber},
    {1029, "empty field list specified", Args::None},
    {1030, "no field list specified", Args::None},
    {1031, "no memory for record buffer", Args::None},
    {1032, "beginning of file reached", Args::None},
    {1033, "previous call cancelled sequence", Args::None},
    {1034, "dictionary write not allowed", Args::None},
    {1035, "not enough memory to open dictionary", Args::None},
    {1036, "dictionary read error [%s]", Args::Reason},
    {1037, "data base name not defined", Args::None},
    {1038, "logical file name %s not found", Args::Name},
    {1039, "multiple log files not allowed", Args::None},
    {1040, "transaction log file write error [%s]", Args::Reason},
    {1041, "transaction log file seek error [%s]", Args::Reason},
    {1042, "data base %s not found", Args::Name},
    {1043, "logical file name %s has invalid format", Args::Name},
    {1044, "name conflict with local file %s and logical file", Args::Name},
    {1045, "lock on file %s failed [%s]", Args::NameReason},
}};

constexpr bool codes_ascend_from_first() {
  for (size_t i = 0; i < kMessages.size(); ++i)
    if (kMessages[i].code != derr::kFirstCode + static_cast<int>(i)) return false;
  return true;
}
static_assert(kMessages.size() == 45, "one message per library error code");
static_assert(codes_ascend_from_first(), "message codes ascend 1001..1045 without gaps");
static_assert(kMessages.back().code == derr::kLastCode);

// The platform's text for a system error number; "reason unknown" when the
// number is not a failure the platform knows. 0 is no failure: its text
// ("Success") would read as if the failed call had worked.
const char* system_reason(long number) {
  if (number <= 0) return "reason unknown";
  const char* text = strerrordesc_np(static_cast<int>(number));
  return text != nullptr ? text : "reason unknown";
}

}  // namespace

const char* derrmsg() {
  // Every message fits in this much; reserving it once means building a
  // message normally allocates nothing. The buffer grows if one ever needs more.
  static std::string buffer = [] {
    std::string b;
    b.reserve(256);
    return b;
  }();
  const ErrorRecord& r = error_record();

  const Message* m = nullptr;
  for (const Message& e : kMessages)
    if (e.code == r.code) {
      m = &e;
      break;
    }
  if (m == nullptr) return "unknown";

  // The name text holds at most 40 characters and is always terminated.
  std::string_view name(r.name, strnlen(r.name, derr::kNameChars));
  char digits[16];
  auto [digits_end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<long>(r.detail));
  std::string_view number(digits, static_cast<size_t>(digits_end - digits));
  std::string_view reason = system_reason(r.detail);

  // The texts to insert, in the order their directives appear.
  std::string_view texts[2];
  switch (m->args) {
    case Args::None: break;
    case Args::Name: texts[0] = name; break;
    case Args::Number: texts[0] = number; break;
    case Args::Reason: texts[0] = reason; break;
    case Args::NameReason: texts[0] = name; texts[1] = reason; break;
    case Args::NameNumber: texts[0] = name; texts[1] = number; break;
  }

  try {
    buffer.clear();
    int next = 0;
    for (const char* p = m->format; *p != '\0'; ++p) {
      if (p[0] == '%' && p[1] == 's') {
        buffer += texts[next++];
        p += 1;
      } else if (p[0] == '%' && p[1] == 'l' && p[2] == 'd') {
        buffer += texts[next++];
        p += 2;
      } else {
        buffer += *p;
      }
    }
  } catch (const std::bad_alloc&) {
    return m->format;  // no memory to grow: the bare message
  }
  return buffer.c_str();
}
