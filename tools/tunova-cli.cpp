// tunova-cli COMMAND 'JSON-ARGS'
//
// Runs one command through the same command table the page uses. Prints the
// JSON result on stdout and exits 0, or prints the error text alone on stderr
// and exits 1. Used by tests and benchmarks.

#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/dispatch.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: tunova-cli COMMAND 'JSON-ARGS'\n");
        return 2;
    }
    const std::string args = argc == 3 ? argv[2] : "{}";
    const auto outcome = tunova::bridge::dispatch(argv[1], args);
    std::FILE* out = outcome.ok ? stdout : stderr;
    std::fwrite(outcome.text.data(), 1, outcome.text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
    return outcome.ok ? 0 : 1;
}
