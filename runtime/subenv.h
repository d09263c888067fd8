// subenv: environment references in names. "$NAME" and "${NAME}" are replaced
// by the value of the environment variable NAME (letters and digits only;
// an unset variable gives nothing). The result holds at most 198 characters.
#pragma once

#include <string>

constexpr int kSubenvLimit = 198;

std::string subenv(const char* text);
