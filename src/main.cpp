// A console dialogue that shows how C++ formatted stream input behaves:
// it asks for an int, a float and a char, echoes them in one sentence
// and waits for one more Enter.
#include <cerrno>
#include <cstring>
#include <iostream>

int main()
{
    // A read skipped because an earlier one failed leaves its answer as it
    // was, so each answer starts printable: 0 for the numbers, '?' for the
    // character. A failed number read stores what the library stores there
    // (0 when there is no number, a limit or infinity when out of range).
    int integer_answer = 0;
    float float_answer = 0.0f;
    char char_answer = '?';

    // The reads are never checked, but output that never reached anyone is
    // reported at the end. The reason is errno as the first failed write or
    // flush left it, taken at once: a later read may change errno.
    bool output_lost = false;
    int output_error = 0;
    const auto note_lost_output = [&output_lost, &output_error] {
        if (!std::cout && !output_lost) {
            output_lost = true;
            output_error = errno;
        }
    };

    // std::endl writes the newline and flushes, so each prompt is on the
    // screen before the read after it waits for input.
    std::cout << " Anna luku (int):  " << std::endl;
    note_lost_output();
    std::cin >> integer_answer;

    std::cout << " Anna luku (float):  " << std::endl;
    note_lost_output();
    std::cin >> float_answer;

    std::cout << " Anna kirjain tai merkki (char): " << std::endl;
    note_lost_output();
    std::cin >> char_answer;

    std::cout << "\nLuvut olivat " << integer_answer << " ja " << float_answer
              << ", annettu merkki  " << char_answer << std::endl;
    note_lost_output();

    // The first get() takes the newline that ended the last answer, the
    // second waits for Enter. Once a read has failed, both return at once.
    // A failed write does not cut the run short: the waits stay the same.
    std::cin.get();
    std::cin.get();

    // Every line was flushed, so the runtime's flush at exit has nothing
    // left to write.
    if (output_lost) {
        std::cerr << "kysely: write error";
        if (output_error != 0)
            std::cerr << ": " << std::strerror(output_error);
        std::cerr << std::endl;
        return 1;
    }
    return 0;
}
