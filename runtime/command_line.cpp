// command_line: parses zar's options into the run settings.
#include "command_line.h"

#include <cctype>

#include "messages.h"

// The value is built unsigned and cut to its low 16 bits only at the end, so 70000 gives 4464 and
// 40000 gives -25536.
int16_t option_number(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  unsigned long n = 0;
  // The mask keeps n within 32 bits where unsigned long is wider; the low 16 bits come out the
  // same.
  while (std::isdigit(static_cast<unsigned char>(*text)))
    n = (n * 10 + static_cast<unsigned long>(*text++ - '0')) & 0xFFFFFFFFul;
  uint32_t low = static_cast<uint32_t>(n);
  // Negating in unsigned arithmetic cannot overflow: 3 becomes 0xFFFFFFFD, whose low 16 bits read
  // as -3.
  if (negative) low = ~low + 1u;
  return static_cast<int16_t>(static_cast<uint16_t>(low & 0xFFFFu));
}

CommandLine parse_command_line(int argc, char** argv, RunSettings& settings) {
  CommandLine result;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* arg = argv[i];
    const char* number = arg + 2;
    switch (arg[1]) {
      case 'd': settings.trace = 1; break;
      case 'l':
        settings.page_length = option_number(number);
        // -l also moves the last line, so order matters: -b50 -l60 leaves 57, -l60 -b50 leaves 50.
        settings.last_line = static_cast<int16_t>(settings.page_length - 3);
        break;
      case 'w': settings.page_width = option_number(number); break;
      case 't': settings.first_line = option_number(number); break;
      case 'b': settings.last_line = option_number(number); break;
      case 'P': settings.max_pages = option_number(number); break;
      case 'S': settings.skip_pages = option_number(number); break;
      case 'c': settings.sort_choice = settings.sort_choice ? 0 : 1; break;
      case 'v': settings.verbose = 1; break;
      case 's':
        if (i + 1 >= argc) {  // -s needs the name of a file after it
          result.usage_error = true;
          return result;
        }
        // The name is stepped over here, so one beginning with "-" is not read as an option.
        settings.stdin_selection = argv[++i];
        break;
      default: command_line_message("unknown option %s\n", arg); break;
    }
  }
  // With argc 0 this is -1, which counts as a usage error too.
  int remaining = argc - i;
  if (remaining < 1 || remaining > 2) {
    result.usage_error = true;
    return result;
  }
  result.ifile = argv[i];
  if (remaining == 2) result.pfile = argv[i + 1];
  return result;
}
