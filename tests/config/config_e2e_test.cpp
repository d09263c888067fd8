// The configuration file and the country data file in whole runs of zar:
// zarconf's first record changes the page layout of the whole output and
// the command-line options still win; COUNTRY=<letter code> formats dates,
// times, money, reals, booleans and names from the country file's record;
// every fault falls back to the built-in settings without a message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "support/zar_run.h"

namespace {

using configtest::PageSettings;

// Twelve numbered lines of 15 characters: enough for pages to break, lines
// to wrap at narrow widths and pages to be skipped.
std::string numbered_lines_report() {
  std::string text = "file _parmf\nfile _varf\nmain:\n";
  for (int i = 1; i <= 12; ++i) {
    text += "    print @" + std::to_string(i) + " value ( str \"line " + (i < 10 ? "0" : "") +
            std::to_string(i) + " of twelve\" )\n";
    text += "    print @" + std::to_string(i) + " nl\n";
  }
  return text + "    end @13\n";
}

constexpr char kNothingReport[] = "file _parmf\nfile _varf\nmain:\n    end @2\n";

std::string tesra(const ZarSandbox& box) { return box.path("../tesra"); }

void write_zarconf(const ZarSandbox& box, const std::vector<std::vector<uint8_t>>& records) {
  ASSERT_TRUE(configtest::make_file(tesra(box) + "/zarconf",
                                    configtest::dictionary_of(configtest::example("zarconf.schema")), records));
}

// The options that set the same page layout as a configuration record.
std::vector<std::string> as_options(const PageSettings& p) {
  return {"-l" + std::to_string(p.length), "-w" + std::to_string(p.width), "-t" + std::to_string(p.first),
          "-b" + std::to_string(p.last),   "-P" + std::to_string(p.max_pages), "-S" + std::to_string(p.skip_pages)};
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

RunResult run_report(const std::string& report, const std::vector<std::string>& args,
                     void (*prepare)(const ZarSandbox&) = nullptr, const char* country = "01") {
  ZarSandbox box;
  box.set_env("COUNTRY", country);
  box.assemble("r.rpt", report);
  if (prepare != nullptr) prepare(box);
  return box.run(plus(args, {"r.rpt"}));
}

const PageSettings kSmallPages{9, 12, 2, 7, 3, 1, 0};

TEST(ConfigE2e, ZarconfSetsThePageLayoutOfTheWholeOutput) {
  // Pages of 9 lines, body on lines 2 to 7, 12 columns (the 15-character
  // lines wrap), page 1 skipped and nothing after page 3.
  RunResult r = run_report(numbered_lines_report(), {},
                           [](const ZarSandbox& box) { write_zarconf(box, {configtest::config_record(kSmallPages)}); });
  std::string page2 = "\nline 04 of t\nwelve\nline 05 of t\nwelve\nline 06 of t\nwelve\n\n\n";
  std::string page3 = "\nline 07 of t\nwelve\nline 08 of t\nwelve\nline 09 of t\nwelve\n\n\n";
  EXPECT_EQ(r.out, page2 + page3);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The same layout given as options, without a configuration file.
  RunResult same = run_report(numbered_lines_report(), as_options(kSmallPages));
  EXPECT_EQ(same.out, r.out);
}

TEST(ConfigE2e, CommandLineOptionsWinOverZarconf) {
  struct Case {
    std::vector<std::string> options;
  } cases[] = {{{"-l14"}}, {{"-w40", "-P-1"}}, {{"-S0", "-t1"}}, {{"-b5", "-P2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    RunResult with_file = run_report(numbered_lines_report(), c.options, [](const ZarSandbox& box) {
      write_zarconf(box, {configtest::config_record(kSmallPages)});
    });
    RunResult with_options = run_report(numbered_lines_report(), plus(as_options(kSmallPages), c.options));
    EXPECT_EQ(with_file.out, with_options.out);
    EXPECT_EQ(with_file.err, "");
    EXPECT_EQ(with_file.status, 0);
  }
}

TEST(ConfigE2e, NoOutputFromZarconf) {
  RunResult plain = run_report(kNothingReport, {"-l6"});
  EXPECT_EQ(plain.out, "\n\n\nNo data printed for this report.\n\n\n");
  RunResult silent = run_report(kNothingReport, {"-l6"}, [](const ZarSandbox& box) {
    write_zarconf(box, {configtest::config_record({66, 80, 4, 63, -1, 0, 1})});
  });
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  EXPECT_EQ(silent.status, 0);
}

TEST(ConfigE2e, FaultyZarconfGivesTheDefaultsSilently) {
  // One 66-line page: three lines of top margin, the twelve lines, then
  // the rest of the page.
  std::string defaults = "\n\n\n";
  for (int i = 1; i <= 12; ++i) defaults += std::string("line ") + (i < 10 ? "0" : "") + std::to_string(i) + " of twelve\n";
  defaults += std::string(66 - 3 - 12, '\n');
  struct Case {
    const char* title;
    void (*prepare)(const ZarSandbox&);
  } cases[] = {
      {"no file", [](const ZarSandbox&) {}},
      {"empty file", [](const ZarSandbox& box) { write_zarconf(box, {}); }},
      {"damaged dictionary",
       [](const ZarSandbox& box) {
         configtest::write_bytes(tesra(box) + "/zarconf.d", {'n', 'o', 't', ' ', 'a', ' ', 'd'});
         configtest::write_bytes(tesra(box) + "/zarconf", configtest::config_record(kSmallPages));
       }},
      {"mis-sized record",
       [](const ZarSandbox& box) {
         Dictionary d = configtest::dictionary_of(
             configtest::without_field(configtest::example("zarconf.schema"), "nooutput"));
         ASSERT_TRUE(configtest::make_file(tesra(box) + "/zarconf", d, {{9, 0, 12, 0, 2, 0, 7, 0, 3, 0, 1, 0}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RunResult r = run_report(numbered_lines_report(), {}, c.prepare);
    EXPECT_EQ(r.out, defaults);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Dates, times, money, reals, integers, booleans and names, one per line.
constexpr char kFormatsReport[] = R"(file _parmf
file _varf
var m type=money len=8 esize=8
var r type=real len=8 esize=8
main:
    assign @2 m ( var m const 1234567.891 add )
    assign @3 r ( const 9876543.25 )
    print @4 value ( const 3 const 15 const 1990 date )
    print @4 nl
    print @5 value ( const 13 const 30 const 5 time )
    print @5 nl
    print @6 value ( var m )
    print @6 nl
    print @7 value ( var r )
    print @7 nl
    print @8 value ( const 1 const 1 eq )
    print @8 value ( str "/" )
    print @8 value ( const 1 const 2 eq )
    print @8 nl
    print @9 using ( const 3 const 15 const 1990 date ) ( str "dddd d mmmm yy" )
    print @9 nl
    print @10 value ( const -42 )
    end @11
)";

// The body lines of kFormatsReport on a 14-line page (-l14: body on lines 4
// to 11).
std::string formats_page(const std::string& body) { return "\n\n\n" + body + "\n\n\n\n"; }

const char kSetOneBody[] =
    "03/15/90\n13:30:05\n1,234,567.891\n9,876,543.25\nyes/no\nThursday 15 March 90\n-42\n";

// Makes the country file from the example schema and data with the real
// zdb, as docs/config.md tells.
void example_country_file(const ZarSandbox& box) {
  const std::string path = configtest::country_path(tesra(box));
  const std::string zdb = ZDB_EXECUTABLE;
  const std::string examples = CONFIG_EXAMPLES_DIR;
  const std::string cmd = "COUNTRY=01 '" + zdb + "' create '" + examples + "/country.schema' '" + path +
                          "' && COUNTRY=01 '" + zdb + "' load '" + path + "' '" + examples + "/country.csv'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
}

TEST(ConfigE2e, LetterCodeFormatsFromTheCountryFile) {
  struct Case {
    const char* country;
    std::string body;
  } cases[] = {
      {"DE",
       "Do 15.03.1990\n13.30 Uhr\n1.234.567,891 EUR\n9.876.543,25\nja/nein\nDonnerstag 15 M\xc3\xa4rz 90\n-42\n"},
      {"FR",
       "jeudi 15 mars 1990\n13h30\n1 234 567,891 \xe2\x82\xac\n9 876 543,25\noui/non\njeudi 15 mars 90\n-42\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    RunResult r = run_report(kFormatsReport, {"-l14"}, example_country_file, c.country);
    EXPECT_EQ(r.out, formats_page(c.body));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(ConfigE2e, CountryFileFaultsFallBackToSetOneSilently) {
  struct Case {
    const char* title;
    const char* country;
    void (*prepare)(const ZarSandbox&);
  } cases[] = {
      {"built-in set 1 itself", "01", example_country_file},
      {"letter code not in the file", "ES", example_country_file},
      {"no country file", "DE", nullptr},
      {"damaged record",
       "DE",
       [](const ZarSandbox& box) {
         configtest::CountryTexts de = configtest::german();
         de.date = std::string(45, 'd');  // fills its field: no terminator
         ASSERT_TRUE(configtest::make_file(configtest::country_path(tesra(box)),
                                           configtest::dictionary_of(configtest::example("country.schema")),
                                           {configtest::country_record(de)}));
       }},
      {"digit code that only the file has",
       "44",
       [](const ZarSandbox& box) {
         configtest::CountryTexts uk = configtest::german();
         uk.code = "44";
         ASSERT_TRUE(configtest::make_file(configtest::country_path(tesra(box)),
                                           configtest::dictionary_of(configtest::example("country.schema")),
                                           {configtest::country_record(uk)}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RunResult r = run_report(kFormatsReport, {"-l14"}, c.prepare, c.country);
    EXPECT_EQ(r.out, formats_page(kSetOneBody));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
