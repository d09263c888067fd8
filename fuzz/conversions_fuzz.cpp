// conversions_fuzz: every text conversion and picture routine with a fuzzed
// pattern (or picture, or words) and fuzzed text or value. Input: a routine
// selector, a country selector, an output size, then the pattern and the
// text, each ended by a zero byte. Output buffers are exactly as large as
// the routine's size convention allows, on the heap, so that a byte written
// past them is caught.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "conv/conv.h"
#include "fuzz_support.h"

namespace {

// A heap copy of text, exactly its length plus the terminator.
std::unique_ptr<char[]> exact(const std::string& s) {
  std::unique_ptr<char[]> p(new char[s.size() + 1]);
  std::memcpy(p.get(), s.data(), s.size());
  p[s.size()] = 0;
  return p;
}

double number_from(const std::string& s) {
  double d = 0;
  if (s.size() >= sizeof d) {
    std::memcpy(&d, s.data(), sizeof d);
  } else {
    for (char c : s) d = d * 31 + static_cast<unsigned char>(c);
  }
  return d;
}

int32_t long_from(const std::string& s) {
  uint32_t v = 0;
  for (size_t i = 0; i < s.size() && i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// Checks a routine's promise on its result: a length that fits the buffer
// and matches the text in it, or one of the negative codes.
void check_length(int n, const char* buf, int capacity) {
  if (n < 0) {
    if (n < -7) fuzz::finding("result code below -7");
    return;
  }
  if (n >= capacity) fuzz::finding("result longer than its buffer");
  if (static_cast<int>(strnlen(buf, capacity)) != n) fuzz::finding("result length differs from the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int routine = in.byte() % 24;
  const int country = in.byte();
  const int out_size = in.byte() % 80;  // 0 is a size too
  std::string pattern_s = in.text();
  std::string text_s = in.text();
  auto pattern = exact(pattern_s);
  auto text = exact(text_s);

  conv::fcountry((country & 1) ? "39" : "01");

  // Value outputs of the text-as-value forms: exactly the size asked.
  auto value_out = [&](int n) { return std::unique_ptr<unsigned char[]>(new unsigned char[n]); };
  // Text outputs: `size` counts the terminator (sized forms) or not (+1).
  const int capacity = out_size;
  std::unique_ptr<char[]> buf(new char[capacity + 1]);

  switch (routine) {
    case 0: { auto o = value_out(4); conv::atodate(text.get(), pattern.get(), o.get(), 4); break; }
    case 1: { auto o = value_out(4); conv::atotime(text.get(), pattern.get(), o.get(), 4); break; }
    case 2: { auto o = value_out(4); conv::atolong(text.get(), pattern.get(), o.get(), 4); break; }
    case 3: { auto o = value_out(2); conv::atolong(text.get(), pattern.get(), o.get(), 2); break; }
    case 4: { auto o = value_out(8); conv::atomoney(text.get(), pattern.get(), o.get(), 8); break; }
    case 5: { auto o = value_out(8); conv::atoreal(text.get(), pattern.get(), o.get(), 8); break; }
    case 6: { auto o = value_out(1); conv::atobool(text.get(), pattern.get(), o.get(), 1); break; }
    case 7: {
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      int negative = 0;
      int n = conv::fscannum(text.get(), pattern.get(), o.get(), capacity, &negative, country & 2);
      if (n > static_cast<int>(text_s.size())) fuzz::finding("fscannum used more text than there is");
      break;
    }
    case 8: {
      const char* f = conv::fmtfield(text.get(), out_size % 6);
      if (f != nullptr && std::strlen(f) > 51) fuzz::finding("fmtfield sub-field longer than 51");
      break;
    }
    case 9: {
      int n = conv::fmtmatch(text.get(), pattern.get());
      if (n < 0 || n > static_cast<int>(std::min(text_s.size(), pattern_s.size()))) fuzz::finding("fmtmatch out of range");
      break;
    }
    case 10: {
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      std::string digits;
      for (char c : text_s) digits += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
      auto d = exact(digits);
      int n = conv::fmtnum(pattern.get(), o.get(), capacity, d.get(), static_cast<int8_t>(country), country & 0x10,
                           (country >> 5) - 1);
      check_length(n, o.get(), capacity);
      break;
    }
    case 11: {
      int n = conv::datetoa(long_from(text_s), pattern.get(), buf.get(), capacity);
      check_length(n, buf.get(), capacity + 1);
      break;
    }
    case 12: {
      int n = conv::timetoa(long_from(text_s), pattern.get(), buf.get(), capacity);
      check_length(n, buf.get(), capacity + 1);
      break;
    }
    case 13: {
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      check_length(conv::longtoa(long_from(text_s), pattern.get(), o.get(), capacity), o.get(), capacity);
      break;
    }
    case 14: {
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      check_length(conv::moneytoa(number_from(text_s), pattern.get(), o.get(), capacity, (country >> 4) - 1), o.get(),
                   capacity);
      break;
    }
    case 15: {
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      check_length(conv::realtoa(number_from(text_s), pattern.get(), o.get(), capacity, (country >> 4) - 1), o.get(),
                   capacity);
      break;
    }
    case 16: {
      int n = conv::booltoa(long_from(text_s), pattern.get(), buf.get(), capacity);
      check_length(n, buf.get(), capacity + 1);
      break;
    }
    case 17: {
      conv::CountryFormat cf;
      std::string record = pattern_s + '\0' + text_s;
      conv::fcdecode(reinterpret_cast<const unsigned char*>(record.data()), record.size(), &cf);
      break;
    }
    case 18: conv::atodate(text.get()); conv::atotime(text.get()); break;
    case 19: conv::atolong(text.get()); conv::atomoney(text.get()); conv::atoreal(text.get()); conv::atobool(text.get()); break;
    case 20: conv::datetoa(long_from(text_s)); conv::timetoa(long_from(text_s)); conv::longtoa(long_from(text_s)); break;
    case 21: conv::moneytoa(number_from(text_s)); conv::realtoa(number_from(text_s)); conv::booltoa(long_from(text_s)); break;
    case 22: {
      // The small formatter with a fuzzed format over fixed arguments of
      // every kind it reads.
      if (capacity == 0) break;
      std::unique_ptr<char[]> o(new char[capacity]);
      // One conversion at most; its letter decides the argument passed (a
      // character argument is never NUL, which would end the text early).
      size_t pct = pattern_s.find('%');
      if (pct != std::string::npos && pattern_s.find('%', pct + 1) != std::string::npos) break;
      char kind = 0;
      if (pct != std::string::npos) {
        size_t i = pct + 1;
        while (i < pattern_s.size() && (pattern_s[i] == '-' || pattern_s[i] == '0')) ++i;
        while (i < pattern_s.size() && pattern_s[i] >= '0' && pattern_s[i] <= '9') ++i;
        if (i < pattern_s.size()) kind = pattern_s[i];
        if (kind == 'l' && i + 1 < pattern_s.size() && pattern_s[i + 1] == 'd') kind = 'L';
      }
      int n;
      if (kind == 's') n = conv::ftnirps(o.get(), capacity, pattern.get(), text.get());
      else if (kind == 'L') n = conv::ftnirps(o.get(), capacity, pattern.get(), static_cast<long>(long_from(text_s)));
      else if (kind == 'c') n = conv::ftnirps(o.get(), capacity, pattern.get(), 'A' + (long_from(text_s) & 15));
      else n = conv::ftnirps(o.get(), capacity, pattern.get(), static_cast<int>(long_from(text_s)));
      if (n != -3) check_length(n, o.get(), capacity);
      break;
    }
    case 23: {
      int m = 0, d = 0, y = 0;
      int32_t date = long_from(text_s);
      // Date numbers exist for the years 1800 to 2099; inside them the
      // calendar must give the same number back.
      if (conv::dttomdy(date, &m, &d, &y) == 1 && y >= 1800 && y <= 2099 && conv::mdytodt(m, d, y) != date)
        fuzz::finding("date round trip differs");
      break;
    }
  }
  return 0;
}
