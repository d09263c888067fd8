// make_sample: writes the sample database's records as CSV for `zdb load`:
// customers.csv (number, name, city, phone, balance, since) and
// invoices.csv (invoice, customer, issued, amount), from a seeded generator
// of its own, so the same seed gives the same files everywhere.
//
//   make_sample [-n CUSTOMERS] [-s SEED] [-o city|random] [--no-invoices] DIR
//
// With -o city (the default) the customers come in city order, numbered in
// that order, so a report that reads the file front to back meets each
// city's customers together; -o random leaves them in no particular order.
// Each customer has 0 to 5 invoices.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// xorshift64*: small, fast and the same on every platform.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (state == 0) state = 1;
  }
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  int below(int n) { return static_cast<int>((next() >> 33) % static_cast<uint64_t>(n)); }
};

const char* const kFirst[] = {"Anna",  "Ben",   "Carla", "David", "Emma",  "Felix", "Grace", "Hugo",
                              "Ines",  "Jonas", "Karin", "Lucas", "Maria", "Noah",  "Olga",  "Paul",
                              "Rosa",  "Simon", "Tanja", "Uwe",   "Vera",  "Walter", "Yara", "Zoe"};
const char* const kLast[] = {"Adler",  "Berger", "Costa",  "Dubois",   "Engel",  "Fischer", "Garcia",
                             "Hansen", "Ivanov", "Jansen", "Keller",   "Lang",   "Moreau",  "Novak",
                             "Olsen",  "Peters", "Quinn",  "Rossi",    "Schmid", "Torres",  "Ulrich",
                             "Vogel",  "Weber",  "Young",  "Zimmermann"};
const char* const kCities[] = {"Amsterdam", "Boston",  "Chicago", "Denver",  "Edinburgh", "Frankfurt",
                               "Geneva",    "Houston", "Lisbon",  "Madrid",  "Nairobi",   "Oslo",
                               "Portland",  "Quebec",  "Rome",    "Seattle", "Toronto",   "Vienna"};

template <class T, size_t N>
int count(const T (&)[N]) {
  return static_cast<int>(N);
}

struct Customer {
  std::string name, city, phone;
  long cents = 0;  // balance
  int since = 0;   // yyyymmdd
};

// A date between the years first and last as yyyymmdd (days 1 to 28).
int random_date(Random& r, int first, int last) {
  int year = first + r.below(last - first + 1);
  int month = 1 + r.below(12);
  int day = 1 + r.below(28);
  return year * 10000 + month * 100 + day;
}

std::string date_text(int d) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", d / 100 % 100, d % 100, d / 10000);
  return b;
}

std::string money_text(long cents) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%ld.%02ld", cents < 0 ? "-" : "", std::labs(cents) / 100, std::labs(cents) % 100);
  return b;
}

Customer make_customer(Random& r) {
  Customer c;
  // Each draw is a statement of its own, so that the data does not hang on
  // the order in which a compiler evaluates operands.
  const char* last = kLast[r.below(count(kLast))];
  c.name = std::string(kFirst[r.below(count(kFirst))]) + " " + last;
  c.city = kCities[r.below(count(kCities))];
  char phone[24];
  int line = r.below(10000);
  int exchange = r.below(1000);
  std::snprintf(phone, sizeof phone, "+1 555 %03d %04d", exchange, line);
  c.phone = phone;
  int kind = r.below(100);
  if (kind < 3) c.cents = 0;                                 // nothing owed
  else if (kind < 10) c.cents = -static_cast<long>(r.below(50000));  // in credit
  else c.cents = static_cast<long>(r.below(1000000));         // up to 9999.99
  c.since = random_date(r, 1995, 2025);
  return c;
}

bool write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

int usage() {
  std::fputs("usage: make_sample [-n CUSTOMERS] [-s SEED] [-o city|random] [--no-invoices] DIR\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  long customers = 2000;
  unsigned long seed = 1;
  bool city_order = true, invoices = true;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::puts("usage: make_sample [-n CUSTOMERS] [-s SEED] [-o city|random] [--no-invoices] DIR\n"
                "writes DIR/customers.csv and DIR/invoices.csv for zdb load");
      return 0;
    }
    if ((a == "-n" || a == "-s" || a == "-o") && i + 1 < argc) {
      std::string v = argv[++i];
      char* end = nullptr;
      errno = 0;
      if (a == "-o") {
        if (v != "city" && v != "random") return usage();
        city_order = v == "city";
        continue;
      }
      unsigned long n = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || errno != 0 || v[0] == '-' || (a == "-n" && (n < 1 || n > 99000000)))
        return usage();
      if (a == "-n") customers = static_cast<long>(n);
      else seed = n;
    } else if (a == "--no-invoices") {
      invoices = false;
    } else if (a[0] != '-' && dir == nullptr) {
      dir = argv[i];
    } else {
      return usage();
    }
  }
  if (dir == nullptr) return usage();

  Random r(seed);
  std::vector<Customer> all;
  all.reserve(static_cast<size_t>(customers));
  for (long i = 0; i < customers; ++i) all.push_back(make_customer(r));
  if (city_order)
    std::stable_sort(all.begin(), all.end(), [](const Customer& a, const Customer& b) {
      return a.city != b.city ? a.city < b.city : a.name < b.name;
    });

  std::string csv = "custno,name,city,phone,balance,since\n";
  std::string inv = "invoice,customer,issued,amount\n";
  long invoice = 500001;
  for (size_t i = 0; i < all.size(); ++i) {
    const Customer& c = all[i];
    long number = 1001 + static_cast<long>(i);
    csv += std::to_string(number) + "," + c.name + "," + c.city + "," + c.phone + "," + money_text(c.cents) + "," +
           date_text(c.since) + "\n";
    if (!invoices) continue;
    for (int k = r.below(6); k > 0; --k) {
      long amount = 1000 + r.below(200000);
      int issued = random_date(r, 2025, 2026);
      inv += std::to_string(invoice++) + "," + std::to_string(number) + "," + date_text(issued) + "," +
             money_text(amount) + "\n";
    }
  }
  std::string base = std::string(dir) + "/";
  if (!write_file(base + "customers.csv", csv) || (invoices && !write_file(base + "invoices.csv", inv))) {
    std::fprintf(stderr, "make_sample: can't write in %s: %s\n", dir, std::strerror(errno));
    return 1;
  }
  return 0;
}
