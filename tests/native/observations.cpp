// The page's harness (web/observer.cpp) in a native program, for the
// tests: what the page's JavaScript is given of its reports
// (io-library.js), written here as text to the file that the environment
// variable KYSELY_OBSERVATIONS names, a line a report: its kind's number,
// the byte and std::cin's state. A report of bytes taken one after
// another is written as a report of each byte taken, as the page reads it.
#include <cstdio>
#include <cstdlib>

namespace {

// The kinds of web/observer.cpp, in its order.
constexpr int took = 1;
constexpr int took_bytes = 6;

int* reports = nullptr;
unsigned char* taken_bytes = nullptr;
std::FILE* out = nullptr;

void hand_over()
{
    if (reports == nullptr || out == nullptr)
        return;
    const int count = reports[0];
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        const int* const report = &reports[2 + 3 * i];
        if (report[0] == took_bytes) {
            for (int n = 0; n < report[1]; ++n)
                std::fprintf(out, "%d %d %d\n", took, taken_bytes[taken++], report[2]);
        } else {
            std::fprintf(out, "%d %d %d\n", report[0], report[1], report[2]);
        }
    }
    reports[0] = 0;
    reports[1] = 0;
}

// What is left after main, as the page reads it then.
void at_exit()
{
    hand_over();
    if (out != nullptr)
        std::fclose(out);
}

}  // namespace

extern "C" void kysely_observations_at(int* reports_at, unsigned char* taken_at)
{
    reports = reports_at;
    taken_bytes = taken_at;
    const char* const path = std::getenv("KYSELY_OBSERVATIONS");
    out = path != nullptr ? std::fopen(path, "w") : nullptr;
    std::atexit(at_exit);
}

extern "C" void kysely_observations_full()
{
    hand_over();
}
