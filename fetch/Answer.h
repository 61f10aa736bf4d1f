#pragma once

#include <cstdio>
#include <string>

// The one answer on stdout, which the main program reads strictly:
//   tarnwick-fetch 1\n
//   status <HTTP status, 0 when none arrived>\n
// then either
//   body <length>\n<length bytes>
// or
//   error <text on one line>\n
struct Answer {
    long status = 0;
    bool hasBody = false;
    std::string body;
    std::string error;
};

// False when the answer could not be written whole.
bool writeAnswer(std::FILE* out, const Answer& answer);
